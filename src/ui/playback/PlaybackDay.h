#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace wp::ui {

// The day the playback panel shows, as the time panel's date label writes it
// and as sessions and recording lists ask for it. Days are calendar days of
// the user's time zone: a day runs from its local midnight to the next one,
// 23 or 25 hours on a daylight-saving day, so stepping a day never skips or
// repeats one. Qt-free apart from its date types; any thread.
class PlaybackDay {
public:
    // The date label, "yyyy.MM.dd"; the date-range panel's own text is kept
    // as it comes.
    static QString label(const QDate &day);
    // The day a date label shows; an invalid date for any other text.
    static QDate fromLabel(const QString &label);

    // The session window of a day: its local midnight to the next one.
    struct Window {
        QDateTime start;
        QDateTime end;
    };
    static Window window(const QDate &day);

    // The time of day, "HH:mm:ss" in the user's zone, of a picture stamped
    // "yyyy-MM-dd HH:mm:ss" in UTC; nothing for a stamp that is not one.
    static std::optional<QString> timeOfPicture(const QString &timeStamp);
    // The same picture's time as a session's seek time, "yyyyMMddHHmmss" in
    // the user's zone.
    static std::optional<QString> seekTimeOfPicture(const QString &timeStamp);

    // The recording-file entries ("<dir>/yyyy-MM-dd HH-mm-ss~HH-mm-ss.ext")
    // whose file name carries the day's date: the server files its
    // recordings by that date, and the channel's index also holds the days
    // around the shown one.
    static QStringList recordingsOfDay(const QStringList &entries, const QDate &day);
    // Where a recorder that is sent to `time` of a day lands, by that day's
    // recording entries: `time` itself when it is recorded, else the start
    // of the first recording after it (the recorder skips a gap forward);
    // nothing when no entry records anything at or after it.
    static std::optional<QTime> recordedFrom(const QStringList &entries, const QTime &time);
};

} // namespace wp::ui
