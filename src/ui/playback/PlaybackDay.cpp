/*
 * Converts between a playback day and its date label, its session window from one local midnight
 * to the next, picture stamps and recording file names. Picture stamps are read as UTC and shown
 * in the user's zone. Recording names are matched by their date prefix and by the time span that
 * starts at character 11.
 */
#include "ui/playback/PlaybackDay.h"

#include <QTimeZone>

namespace wp::ui {

namespace {

constexpr qsizetype kStampLength = 19; // "yyyy-MM-dd HH:mm:ss"

} // namespace

QString PlaybackDay::label(const QDate &day)
{
    // %4i pads a year below 1000 with spaces, which fromLabel's trimming removes again.
    return QString::asprintf("%4i.%02i.%02i", day.year(), day.month(), day.day());
}

QDate PlaybackDay::fromLabel(const QString &label)
{
    const QStringList parts = label.trimmed().split(QLatin1Char('.'));
    if (parts.size() != 3)
        return {};
    bool okYear = false, okMonth = false, okDay = false;
    const int year = parts[0].trimmed().toInt(&okYear);
    const int month = parts[1].toInt(&okMonth);
    const int day = parts[2].toInt(&okDay);
    // Any unparsable part gives an invalid date; so does a parsable but impossible one, since
    // QDate rejects it.
    if (!okYear || !okMonth || !okDay)
        return {};
    return QDate(year, month, day);
}

PlaybackDay::Window PlaybackDay::window(const QDate &day)
{
    // Two local midnights, so the window lasts 23 or 25 hours on a daylight-saving day.
    return {day.startOfDay(), day.addDays(1).startOfDay()};
}

namespace {

std::optional<QString> localTimeOfPicture(const QString &timeStamp, const QString &format)
{
    // Stamps shorter than 19 characters are refused; longer ones are cut to their first 19, so
    // anything after that is ignored.
    if (timeStamp.size() < kStampLength)
        return std::nullopt;
    QDateTime time = QDateTime::fromString(timeStamp.left(kStampLength), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!time.isValid())
        return std::nullopt;
    // The parsed fields are read again as UTC before the conversion: in a zone two hours ahead,
    // 10:00:00 becomes 12:00:00.
    time.setTimeZone(QTimeZone::utc());
    return time.toLocalTime().toString(format);
}

} // namespace

std::optional<QString> PlaybackDay::timeOfPicture(const QString &timeStamp)
{
    return localTimeOfPicture(timeStamp, QStringLiteral("HH:mm:ss"));
}

std::optional<QString> PlaybackDay::seekTimeOfPicture(const QString &timeStamp)
{
    return localTimeOfPicture(timeStamp, QStringLiteral("yyyyMMddHHmmss"));
}

QStringList PlaybackDay::recordingsOfDay(const QStringList &entries, const QDate &day)
{
    const QString date = day.toString(QStringLiteral("yyyy-MM-dd"));
    QStringList kept;
    for (const QString &entry : entries) {
        // With no '/', lastIndexOf gives -1 and the whole entry is the name.
        const QString name = entry.mid(entry.lastIndexOf(QLatin1Char('/')) + 1);
        if (name.startsWith(date))
            kept.append(entry);
    }
    return kept;
}

std::optional<QTime> PlaybackDay::recordedFrom(const QStringList &entries, const QTime &time)
{
    std::optional<QTime> landing;
    for (const QString &entry : entries) {
        // "yyyy-MM-dd HH-mm-ss~HH-mm-ss.ext": the span from character 11.
        const QString name = entry.mid(entry.lastIndexOf(QLatin1Char('/')) + 1);
        // 17 characters: two 8-character times and the '~' between them.
        const QStringList span = name.mid(11, 17).split(QLatin1Char('~'));
        if (span.size() != 2)
            continue;
        const QTime start = QTime::fromString(span[0], QStringLiteral("HH-mm-ss"));
        QTime end = QTime::fromString(span[1], QStringLiteral("HH-mm-ss"));
        if (!start.isValid() || !end.isValid())
            continue;
        // A file that runs to midnight ends at 23:59:59 and holds that second too.
        const bool toMidnight = end == QTime(23, 59, 59);
        // Ends are exclusive: with entries 08-00-00~09-00-00 and 10-00-00~11-00-00, a time of
        // 09:00:00 is not recorded and lands on 10:00:00.
        if (start <= time && (time < end || toMidnight))
            return time;
        // Keeps the earliest start after the time, so the entries need not be sorted.
        if (start > time && (!landing || start < *landing))
            landing = start;
    }
    return landing;
}

} // namespace wp::ui
