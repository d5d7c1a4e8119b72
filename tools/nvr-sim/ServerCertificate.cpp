#include "ServerCertificate.h"

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <stdexcept>

namespace {

struct BioFree { void operator()(BIO *p) const { BIO_free(p); } };
struct ExtensionFree { void operator()(X509_EXTENSION *p) const { X509_EXTENSION_free(p); } };
struct BignumFree { void operator()(BIGNUM *p) const { BN_free(p); } };

void require(bool ok, const char *what)
{
    if (!ok)
        throw std::runtime_error(std::string("certificate: ") + what);
}

void addExtension(X509 *certificate, int nid, const char *value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // Issuer and subject are the same certificate, because it signs itself.
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    std::unique_ptr<X509_EXTENSION, ExtensionFree> extension(
        X509V3_EXT_conf_nid(nullptr, &context, nid, value));
    // An index of -1 appends the extension to the end of the certificate's extension list.
    require(extension && X509_add_ext(certificate, extension.get(), -1) == 1, "extension");
}

} // namespace

ServerCertificate ServerCertificate::generateSelfSigned()
{
    ServerCertificate out;
    out.mKey.reset(EVP_EC_gen("P-256"));
    require(out.mKey != nullptr, "key generation");
    out.mCertificate.reset(X509_new());
    X509 *certificate = out.mCertificate.get();
    require(certificate != nullptr, "allocation");
    // The version field is zero-based, so 2 means X.509 v3, which the extensions added below
    // require.
    require(X509_set_version(certificate, 2) == 1, "version");

    std::unique_ptr<BIGNUM, BignumFree> serial(BN_new());
    // 63 random bits keep the serial positive and within eight bytes.
    require(serial && BN_rand(serial.get(), 63, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) == 1
                && BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(certificate)),
            "serial");
    // Valid from one day ago, so a client clock running behind still accepts it, until one year
    // ahead.
    require(X509_gmtime_adj(X509_getm_notBefore(certificate), -24L * 3600) != nullptr
                && X509_gmtime_adj(X509_getm_notAfter(certificate), 365L * 24 * 3600) != nullptr,
            "validity");

    X509_NAME *name = X509_get_subject_name(certificate);
    require(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                       reinterpret_cast<const unsigned char *>("127.0.0.1"), -1,
                                       -1, 0)
                == 1,
            "subject");
    // Issuer equals subject because the certificate signs itself.
    require(X509_set_issuer_name(certificate, name) == 1, "issuer");
    require(X509_set_pubkey(certificate, out.mKey.get()) == 1, "public key");
    addExtension(certificate, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    addExtension(certificate, NID_basic_constraints, "critical,CA:FALSE");
    addExtension(certificate, NID_ext_key_usage, "serverAuth");
    // Signed last, because the signature covers every field and extension set above.
    require(X509_sign(certificate, out.mKey.get(), EVP_sha256()) > 0, "signature");
    return out;
}

ServerCertificate ServerCertificate::loadPem(const std::string &certificatePath,
                                             const std::string &keyPath)
{
    ServerCertificate out;
    std::unique_ptr<BIO, BioFree> certificateFile(BIO_new_file(certificatePath.c_str(), "r"));
    require(certificateFile != nullptr, "cannot open the certificate file");
    out.mCertificate.reset(PEM_read_bio_X509(certificateFile.get(), nullptr, nullptr, nullptr));
    require(out.mCertificate != nullptr, "the certificate file holds no PEM certificate");
    std::unique_ptr<BIO, BioFree> keyFile(BIO_new_file(keyPath.c_str(), "r"));
    require(keyFile != nullptr, "cannot open the key file");
    out.mKey.reset(PEM_read_bio_PrivateKey(keyFile.get(), nullptr, nullptr, nullptr));
    require(out.mKey != nullptr, "the key file holds no PEM private key");
    // A key and certificate that do not belong together fail here at load, not later at the
    // handshake.
    require(X509_check_private_key(out.mCertificate.get(), out.mKey.get()) == 1,
            "the key does not match the certificate");
    return out;
}

std::string ServerCertificate::fingerprint() const
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // The digest is taken over the certificate's DER encoding.
    require(X509_digest(mCertificate.get(), EVP_sha256(), digest, &size) == 1, "digest");
    std::string out;
    for (unsigned int i = 0; i < size; ++i) {
        char pair[4];
        // Four bytes hold two hex digits and the terminator; for example, bytes 0x0A and 0xFF
        // become "0A:FF".
        std::snprintf(pair, sizeof pair, "%02X", digest[i]);
        if (i != 0)
            out.push_back(':');
        out += pair;
    }
    return out;
}
