#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <string>

// The HTTPS listener's certificate and key: generated in memory (self-signed
// for 127.0.0.1 and localhost) or read from PEM files.
class ServerCertificate {
public:
    static ServerCertificate generateSelfSigned();
    // Throws std::runtime_error when either file cannot be read.
    static ServerCertificate loadPem(const std::string &certificatePath, const std::string &keyPath);

    X509 *certificate() const { return mCertificate.get(); }
    EVP_PKEY *key() const { return mKey.get(); }
    // SHA-256 of the DER form, upper-case hex pairs joined by ':'.
    std::string fingerprint() const;

private:
    struct X509Free { void operator()(X509 *p) const { X509_free(p); } };
    struct KeyFree { void operator()(EVP_PKEY *p) const { EVP_PKEY_free(p); } };

    std::unique_ptr<X509, X509Free> mCertificate;
    std::unique_ptr<EVP_PKEY, KeyFree> mKey;
};
