/*
 * Hashes bytes with OpenSSL's EVP MD5 and hex-encodes the digest.
 */
#include "datastore/MD5HexString.h"

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

QString MD5HexString(const QByteArray &data)
{
    // The context is freed by EVP_MD_CTX_free on every path, including the throw.
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                          &EVP_MD_CTX_free);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // The whole data is digested, whatever its size (the update takes a size_t).
    if (!context || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1
        || EVP_DigestUpdate(context.get(), data.constData(), std::size_t(data.size())) != 1
        || EVP_DigestFinal_ex(context.get(), digest, &length) != 1)
        throw std::runtime_error("MD5 digest unavailable");
    // toHex writes two lower-case digits per byte of the 16-byte digest.
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex());
}
