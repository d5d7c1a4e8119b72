/*
 * Turns the server's fixed-width date texts and separate calendar numbers into QDateTime values,
 * and formats dates for playback control. Texts are first read digit by digit against a pattern
 * into plain fields. Every field set then goes through QDate and QTime validation before a zone is
 * attached, so bad input yields an invalid QDateTime rather than a shifted one. Event timestamps
 * and getDateWithoutTimeZoneOfYear use the system zone; recording file names and getDateOfYear use
 * UTC.
 */
#include "service/util/KLNVRDateExtensions.h"

#include <QTimeZone>

#include <array>
#include <climits>

namespace {

struct Fields {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// Reads a text that must match the pattern exactly: each of the pattern's
// letters stands for one ASCII digit of the field it names (y M d H m s), every
// other character must be present as it is. The server's texts are fixed-width.
bool readFixedWidth(const QString &text, QLatin1String pattern, Fields &out)
{
    // A length mismatch fails first, so every index below is in range for both texts.
    if (text.size() != pattern.size())
        return false;
    Fields f;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const char p = pattern[i].toLatin1();
        const QChar c = text[i];
        int *field = nullptr;
        switch (p) {
        case 'y': field = &f.year; break;
        case 'M': field = &f.month; break;
        case 'd': field = &f.day; break;
        case 'H': field = &f.hour; break;
        case 'm': field = &f.minute; break;
        case 's': field = &f.second; break;
        default:
            if (c != QLatin1Char(p))
                return false;
            continue;
        }
        // Each digit shifts the field: the text 07 under M builds 0, then 7.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        *field = *field * 10 + (c.unicode() - '0');
    }
    // `out` is written only on success; a failed read leaves it as it was.
    out = f;
    return true;
}

QDateTime dateFromFields(const Fields &f, const QTimeZone &zone)
{
    const QDate date(f.year, f.month, f.day);
    const QTime time(f.hour, f.minute, f.second);
    // Month 13 or hour 24 fail here and give an invalid QDateTime.
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time, zone);
}

QDateTime dateFromCalendarFields(qint64 year, qint64 month, qint64 day, qint64 hour, qint64 minute, qint64 second,
                                 const QTimeZone &zone)
{
    // Values outside int would wrap when narrowed and could land on a valid but different date, so
    // they are refused.
    auto fits = [](qint64 v) { return v >= INT_MIN && v <= INT_MAX; };
    if (!fits(year) || !fits(month) || !fits(day) || !fits(hour) || !fits(minute) || !fits(second))
        return {};
    return dateFromFields(Fields{int(year), int(month), int(day), int(hour), int(minute), int(second)}, zone);
}

const QLatin1String kEventTimestamp("yyyy-MM-dd HH:mm:ss");
const QLatin1String kRecfileName("yyyy-MM-dd HH-mm-ss");

} // namespace

QDateTime KLNVRDateExtensions::dateFromEventTimestamp(const QString &text)
{
    Fields f;
    if (!readFixedWidth(text, kEventTimestamp, f))
        return {};
    return dateFromFields(f, QTimeZone::systemTimeZone());
}

QString KLNVRDateExtensions::playbackControlTimeString(const QDateTime &date)
{
    if (!date.isValid())
        return {};
    // The text is in local time, whatever zone the date carries.
    return date.toLocalTime().toString(QStringLiteral("yyyyMMddHHmmss"));
}

QDateTime KLNVRDateExtensions::getDateOfYear(qint64 year, qint64 month, qint64 dayOfMonth, qint64 hour,
                                             qint64 minute, qint64 second)
{
    return dateFromCalendarFields(year, month, dayOfMonth, hour, minute, second, QTimeZone::utc());
}

QDateTime KLNVRDateExtensions::getDateWithoutTimeZoneOfYear(qint64 year, qint64 month, qint64 dayOfMonth,
                                                            qint64 hour, qint64 minute, qint64 second)
{
    return dateFromCalendarFields(year, month, dayOfMonth, hour, minute, second, QTimeZone::systemTimeZone());
}

QDateTime KLNVRDateExtensions::dateFromRecfileNameString(const QString &text)
{
    Fields f;
    if (!readFixedWidth(text, kRecfileName, f))
        return {};
    return dateFromFields(f, QTimeZone::utc());
}
