/*
 * Helpers for the recording operation tests. RecordingReports turns each delegate call into a text
 * in arrival order, guarded by a mutex so calls may come from several threads. ShortMrecDelay
 * changes one global timing for a scope and restores it afterwards. utc, spanTexts and
 * serverWithCameras build inputs and render outputs the same way in any local zone.
 */
#pragma once

#include "service/dataservice/KLOperationDelegate.h"
#include "service/operation/KLTimings.h"
#include "service/records/GuardedProperty.h"
#include "service/records/KLEdgeRecordingTimeData.h"
#include "service/records/KLNVRChannel.h"
#include "service/records/KLNVRServer.h"

#include <QDateTime>
#include <QStringList>
#include <QTimeZone>

#include <memory>
#include <mutex>

namespace wp::test {

// What the recording operations report, as texts in report order.
class RecordingReports : public KLOperationDelegate {
public:
    void notifyRecFileHourDirs(const QStringList &hourDirs, const QString &pathParams,
                               const std::shared_ptr<KLNVRServer> &, bool isAlarmOnly) override
    {
        // E.g. 'dirs path=/x [08|09] alarm'. The suffix is empty when isAlarmOnly is false.
        record(QStringLiteral("dirs %1 [%2]%3").arg(pathParams, hourDirs.join(QLatin1Char('|')), alarm(isAlarmOnly)));
    }
    void notifyRecFiles(const QStringList &fileNames, const QString &inPath, qint64 channelIdx,
                        const std::shared_ptr<KLNVRServer> &, bool isAlarmOnly) override
    {
        record(QStringLiteral("files %1 ch%2 [%3]%4")
                   .arg(inPath)
                   .arg(channelIdx)
                   .arg(fileNames.join(QLatin1Char('|')), alarm(isAlarmOnly)));
    }
    void notifyEdgeRecordingDataOfNVR(const std::shared_ptr<KLNVRServer> &, qint64 chIdx,
                                      const QList<std::shared_ptr<KLEdgeRecordingTimeData>> &data,
                                      quint64 generation) override
    {
        // Only the number of spans is kept, together with their channel and request generation.
        record(QStringLiteral("edge ch%1 gen%2 spans%3").arg(chIdx).arg(generation).arg(data.size()));
    }
    void notifyStatus(const std::shared_ptr<KLNVRServer> &) override { record(QStringLiteral("notifyStatus")); }
    void notifyStatusAfterManualRecording(const std::shared_ptr<KLNVRServer> &, qint64 channelId) override
    {
        record(QStringLiteral("status read after ch%1").arg(channelId));
    }
    void manualRecordingCommandEnded(const std::shared_ptr<KLNVRServer> &, qint64 channelId) override
    {
        record(QStringLiteral("ended ch%1").arg(channelId));
    }

    QStringList reports() const
    {
        std::lock_guard guard(mLock);
        // Taken under the same lock as record, so a report arriving meanwhile is either wholly in
        // the result or absent.
        return kl_record::ownCopy(mReports);
    }

private:
    static QString alarm(bool isAlarmOnly) { return isAlarmOnly ? QStringLiteral(" alarm") : QString(); }
    void record(const QString &text)
    {
        std::lock_guard guard(mLock);
        mReports << text;
    }
    mutable std::mutex mLock;
    QStringList mReports;
};

// Shortens the wait before the status is read again after a manual-recording
// command, for the object's life.
class ShortMrecDelay {
public:
    // Starts from the current timings so that only mrecStatusDelay differs. The destructor puts
    // the saved set back.
    explicit ShortMrecDelay(double seconds)
        : mSaved(KLTimings::current())
    {
        KLTimings timings = mSaved;
        timings.mrecStatusDelay = seconds;
        KLTimings::setCurrent(timings);
    }
    ~ShortMrecDelay() { KLTimings::setCurrent(mSaved); }
    // Not copyable, so exactly one object restores the saved timings.
    ShortMrecDelay(const ShortMrecDelay &) = delete;
    ShortMrecDelay &operator=(const ShortMrecDelay &) = delete;

private:
    const KLTimings mSaved;
};

inline QDateTime utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    // Omitted parts default to 0, so utc(2015, 3, 1) is midnight UTC on 1 March.
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), QTimeZone::utc());
}

// "<start ISO> <duration>" per span.
inline QStringList spanTexts(const QList<std::shared_ptr<KLEdgeRecordingTimeData>> &spans)
{
    QStringList texts;
    // Converting to UTC keeps the text the same in any zone, e.g. '2015-03-01T08:00:00Z 3600'.
    for (const auto &span : spans)
        texts << QStringLiteral("%1 %2").arg(span->startTime().toUTC().toString(Qt::ISODate)).arg(span->timeDuration());
    return texts;
}

inline std::shared_ptr<KLNVRServer> serverWithCameras(int count)
{
    auto server = std::make_shared<KLNVRServer>(QStringLiteral("127.0.0.1"), 1, false);
    server->setUserName(QStringLiteral("admin"), QStringLiteral("admin-pass"));
    // Cameras are named from 'Camera 1' upward, while their indices start at 0.
    for (int i = 0; i < count; ++i)
        server->addChannel(std::make_shared<KLNVRChannel>(QStringLiteral("Camera %1").arg(i + 1), i, server));
    return server;
}

} // namespace wp::test
