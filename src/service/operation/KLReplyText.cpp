/*
 * Parsers for reply text that never fail. Integers saturate instead of wrapping, flags read their
 * first significant character, lines split at every break character, and channel-name lines are
 * matched character by character.
 */
#include "service/operation/KLReplyText.h"

#include <algorithm>
#include <limits>

qint64 KLReplyText::integerValue(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    // limit is 2^63, one past the qint64 maximum, so the magnitude of the minimum fits:
    // "-9223372036854775808" gives the minimum, while the same digits without a sign clamp to the
    // maximum.
    constexpr quint64 limit = quint64(std::numeric_limits<qint64>::max()) + 1;
    quint64 value = 0;
    for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
        // Tested before the step: twenty digits and more would wrap around.
        const quint64 digit = quint64(text[i].unicode() - u'0');
        // Once value reaches limit, it stays there for every further digit.
        value = value > (limit - digit) / 10 ? limit : value * 10 + digit;
    }
    if (negative)
        return value == limit ? std::numeric_limits<qint64>::min() : -qint64(value);
    return value >= limit ? std::numeric_limits<qint64>::max() : qint64(value);
}

int KLReplyText::intValue(const QString &text)
{
    return int(std::clamp<qint64>(integerValue(text), std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

bool KLReplyText::boolValue(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        ++i;
    // Leading zeros are skipped: "007" is true, "0" and "-0" are false, and an empty or blank text
    // is false.
    while (i < text.size() && text[i] == QLatin1Char('0'))
        ++i;
    return i < text.size() && truthValue(text[i]);
}

bool KLReplyText::truthValue(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'1' && u <= u'9') || u == u'Y' || u == u'y' || u == u'T' || u == u't';
}

bool KLReplyText::isDecimal(QStringView text)
{
    const auto digit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), digit);
}

QStringList KLReplyText::lines(const QString &text)
{
    QStringList result;
    qsizetype begin = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        // Besides CR and LF, NEL and the Unicode line and paragraph separators split too.
        if (u == u'\n' || u == u'\r' || u == 0x0085 || u == 0x2028 || u == 0x2029) {
            result.append(text.mid(begin, i - begin));
            begin = i + 1;
        }
    }
    // The tail is always appended, so a text that ends in a break yields a final empty line, and
    // an empty text yields one empty line.
    result.append(text.mid(begin));
    return result;
}

std::optional<std::pair<qint64, QString>> KLReplyText::channelNameLine(const QString &line, qint64 channelCount)
{
    static const QLatin1String prefix("ch"), suffix(".name=");
    if (!line.startsWith(prefix))
        return std::nullopt;
    qsizetype end = prefix.size();
    while (end < line.size() && line[end] >= QLatin1Char('0') && line[end] <= QLatin1Char('9'))
        ++end;
    const QStringView digits = QStringView(line).mid(prefix.size(), end - prefix.size());
    // Rejected: no digits; more than nine digits, a limit under which the value always fits; a
    // leading zero as in "ch01"; or anything but ".name=" right after the digits.
    if (digits.isEmpty() || digits.size() > 9 || (digits.size() > 1 && digits[0] == QLatin1Char('0')) ||
        !QStringView(line).mid(end).startsWith(suffix))
        return std::nullopt;
    const qint64 index = digits.toLongLong();
    // With channelCount 0, every line is rejected.
    if (index >= channelCount)
        return std::nullopt;
    QString name = line.mid(end + suffix.size());
    // An empty name on the "ch2" line becomes "Camera 3".
    if (name.isEmpty())
        name = QStringLiteral("Camera %1").arg(index + 1);
    return std::make_pair(index, name);
}
