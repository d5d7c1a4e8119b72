#pragma once

#include <QString>

// Text encodings used when a password or user name goes into a login URL.
class NSStringUtil {
public:
    // Base64 (standard alphabet, "=" padding) of the text's UTF-8 bytes.
    static QString toBase64String(const QString &text);
    static QString base64StringFromData(const char *bytes, qsizetype length);
    // Form URL-encoding of the text's UTF-8 bytes up to the first zero byte:
    // space as "+", letters, digits and "-._~" kept, every other byte as "%XX".
    static QString urlEncode(const QString &text);
};
