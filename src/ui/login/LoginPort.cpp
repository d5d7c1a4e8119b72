/*
 * Reads and checks the login window's port text. leadingInteger reads loosely, as the SSL switch
 * needs; portNumber reads strictly, as a login needs.
 */
#include "ui/login/LoginPort.h"

#include <algorithm>
#include <limits>

qint32 LoginPort::leadingInteger(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    // The cap is one above the largest qint32, so "-99999999999" ends as the smallest qint32 while
    // a positive overflow is held to the largest.
    constexpr qint64 limit = qint64(std::numeric_limits<qint32>::max()) + 1;
    qint64 value = 0;
    for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i)
        value = std::min(limit, value * 10 + (text[i].unicode() - '0'));
    if (negative)
        return qint32(-value);
    return qint32(std::min<qint64>(value, std::numeric_limits<qint32>::max()));
}

std::optional<qint32> LoginPort::portNumber(const QString &text)
{
    const QString digits = text.trimmed();
    // Signs are rejected here, so "+80" and "-1" fail, although toInt would read them. Leading
    // zeros pass: "0080" is 80.
    for (const QChar c : digits)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    bool number = false;
    const qint32 port = digits.toInt(&number);
    if (!number || port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

std::optional<QString> LoginPort::afterSslSwitch(bool sslOn, const QString &portText)
{
    // Only the leading number matters, so "8080x" counts as 8080 and switches to 443.
    const qint32 port = leadingInteger(portText);
    if (sslOn && (port == 8080 || port == 80))
        return QStringLiteral("443");
    if (!sslOn && port == 443)
        return QStringLiteral("80");
    return std::nullopt;
}
