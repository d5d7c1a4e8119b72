// wp-probe recordings: a channel's recording files and camera-edge spans of a day.
#include "ProbeCommand.h"
#include "ProbeSession.h"

#include "service/dataservice/KLDataService.h"
#include "service/records/KLEdgeRecordingTimeData.h"
#include "service/records/KLNVRChannel.h"
#include "service/records/KLNVRServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <cstdio>

namespace {

// Each day's list is sorted, so repeated runs print the same order; QJsonObject also orders the
// day keys.
QJsonObject filesJson(const KLNVRChannel::RecFileIndex &index)
{
    QJsonObject days;
    for (auto day = index.cbegin(); day != index.cend(); ++day) {
        QStringList entries = day.value();
        entries.sort();
        days.insert(day.key(), QJsonArray::fromStringList(entries));
    }
    return days;
}

// Spans keep the record's order. Start times are converted to UTC and durations are written as
// plain numbers.
QJsonArray spansJson(const QList<std::shared_ptr<KLEdgeRecordingTimeData>> &spans)
{
    QJsonArray array;
    for (const auto &span : spans)
        array.append(QJsonObject{{QStringLiteral("start"), span->startTime().toUTC().toString(Qt::ISODate)},
                                 {QStringLiteral("duration"), double(span->timeDuration())}});
    return array;
}

int runRecordings(const ProbeOptions &options)
{
    bool ok = false;
    // A missing --channel gives an empty string, which fails toInt and exits 64.
    const int channel = options.value(QStringLiteral("channel")).toInt(&ok);
    if (!ok || channel < 0) {
        ProbeSession::printError(QStringLiteral("wp-probe recordings: --channel must be a channel index from 0"));
        return 64;
    }
    QDate day;
    // Without --date, day stays invalid and the query takes the form without a date.
    if (options.has(QStringLiteral("date"))) {
        day = QDate::fromString(options.value(QStringLiteral("date")), Qt::ISODate);
        if (!day.isValid()) {
            ProbeSession::printError(QStringLiteral("wp-probe recordings: --date must be YYYY-MM-DD"));
            return 64;
        }
    }
    const bool alarm = options.flag(QStringLiteral("alarm"));

    ProbeSession session(options);
    if (const int status = session.login())
        return status;
    const std::shared_ptr<KLNVRChannel> record = session.server()->channelAt(channel);
    if (!record) {
        ProbeSession::printError(QStringLiteral("wp-probe recordings: the server has no channel %1").arg(channel));
        return 64;
    }
    KLDataService &service = KLDataService::sharedInstance();
    // The service takes channels from 1 while the command counts from 0, so --channel 0 queries
    // channel 1. A given day is passed as noon of that day in the system time zone.
    if (day.isValid())
        service.qurey24hourRecFilesOfChannelIdx(channel + 1, session.server(),
                                                QDateTime(day, QTime(12, 0), QTimeZone::systemTimeZone()), alarm);
    else
        service.qurey24hourRecFilesOfChannelIdx(channel + 1, session.server(), alarm);
    // Passing true also waits until no recording-file listing is pending.
    if (!session.waitUntilQuiet(true)) {
        ProbeSession::printError(QStringLiteral("wp-probe recordings: no answer within %1 s").arg(options.timeoutSeconds));
        return 2;
    }

    // --alarm chooses the alarm file map instead of the normal one. The edge spans are written
    // either way.
    const QJsonObject result{
        {QStringLiteral("channel"), channel},
        {QStringLiteral("alarm"), alarm},
        {QStringLiteral("files"), filesJson(alarm ? record->mDictionaryAlarmRecFiles() : record->mDictionaryRecFiles())},
        {QStringLiteral("edgeSpans"), spansJson(record->mArrayEdgeRecodingData())},
    };
    std::fputs(QJsonDocument(result).toJson(QJsonDocument::Indented).constData(), stdout);
    return 0;
}

const ProbeCommandRegistrar recordingsRegistrar({QStringLiteral("recordings"),
                                       QStringLiteral(R"(recordings --channel C [--date YYYY-MM-DD] [--alarm]
  Lists the recording files of channel C (from 0) and the spans its camera
  recorded itself: of today, or of the given day and the day before (days of
  the local calendar). --alarm lists the alarm recordings instead of the
  normal ones.

  Output:
  {"channel", "alarm",
   "files": {"yyyy-MM-dd": ["<directory>/<file name>", ... sorted]},
   "edgeSpans": [{"start" (ISO 8601, UTC), "duration" (seconds)}, ... by start]})"),
                                       runRecordings});

} // namespace
