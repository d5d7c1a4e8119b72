/*
 * Turns a PTZ reply's hex-digit text into a string: each digit pair becomes one byte, bytes stop
 * at the first zero, and the result is their UTF-8 decoding, or null when they do not decode.
 */
#include "service/util/KLNVRPTZControlExtensions.h"

#include <QByteArray>
#include <QStringDecoder>

namespace {

int nibble(QChar c)
{
    const char16_t upper = c.toUpper().unicode();
    if (upper >= u'0' && upper <= u'9')
        return upper - u'0';
    // Any other character, letters included: 'A' (65) gives (65 + 9) % 16 = 10, and 'F' gives 15.
    return (upper + 9) % 16;
}

} // namespace

QString KLNVRPTZControlExtensions::decodedHexString(const QString &hex)
{
    if (hex.isEmpty())
        return {};
    QByteArray bytes;
    bytes.reserve(hex.size() / 2);
    for (qsizetype i = 0; i + 1 < hex.size(); i += 2) {
        const char byte = char((nibble(hex[i]) << 4) | nibble(hex[i + 1]));
        if (byte == '\0')
            break;
        bytes.append(byte);
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return {};
    // An empty but present result is a text, not "none".
    if (text.isNull())
        text = QStringLiteral("");
    return text;
}
