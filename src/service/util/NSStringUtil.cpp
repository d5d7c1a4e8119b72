/*
 * Encodes text for login URLs: Base64 of its UTF-8 bytes through QByteArray, and a form
 * URL-encoding that walks those bytes one at a time.
 */
#include "service/util/NSStringUtil.h"

#include <QByteArray>

QString NSStringUtil::toBase64String(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    return base64StringFromData(bytes.constData(), bytes.size());
}

QString NSStringUtil::base64StringFromData(const char *bytes, qsizetype length)
{
    // Null or non-positive input gives an empty string, not a null one.
    if (!bytes || length <= 0)
        return QString::fromLatin1("");
    return QString::fromLatin1(QByteArray::fromRawData(bytes, length).toBase64());
}

QString NSStringUtil::urlEncode(const QString &text)
{
    static const char kHex[] = "0123456789ABCDEF";
    const QByteArray bytes = text.toUtf8();
    QString out = QString::fromLatin1("");
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // A zero byte ends the text; nothing after it is encoded.
        if (byte == 0)
            break;
        if (byte == ' ') {
            out += QLatin1Char('+');
        } else if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
                   byte == '-' || byte == '.' || byte == '_' || byte == '~') {
            out += QLatin1Char(char(byte));
        } else {
            out += QLatin1Char('%');
            // High nibble first, then low, so '&' (0x26) becomes "%26".
            out += QLatin1Char(kHex[byte >> 4]);
            out += QLatin1Char(kHex[byte & 0x0F]);
        }
    }
    return out;
}
