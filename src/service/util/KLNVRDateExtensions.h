#pragma once

#include <QDateTime>
#include <QString>

// The date texts of the server's event, playback and recording-file APIs and
// dates built from calendar fields. An unreadable text gives an invalid QDateTime.
class KLNVRDateExtensions {
public:
    // "yyyy-MM-dd HH:mm:ss" in the local time zone.
    static QDateTime dateFromEventTimestamp(const QString &text);
    // "yyyyMMddHHmmss" in the local time zone, as the playback commands send it.
    static QString playbackControlTimeString(const QDateTime &date);

    // The date with these Gregorian calendar fields in GMT.
    static QDateTime getDateOfYear(qint64 year, qint64 month, qint64 dayOfMonth, qint64 hour, qint64 minute,
                                   qint64 second);
    // The same in the local time zone.
    static QDateTime getDateWithoutTimeZoneOfYear(qint64 year, qint64 month, qint64 dayOfMonth, qint64 hour,
                                                  qint64 minute, qint64 second);
    // "yyyy-MM-dd HH-mm-ss" (as in recording-file names) in GMT.
    static QDateTime dateFromRecfileNameString(const QString &text);
};
