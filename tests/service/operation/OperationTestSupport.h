#pragma once

#include "TimeScale.h"

#include "service/core/MainThread.h"
#include "service/dataservice/KLOperationDelegate.h"
#include "service/eventlog/KLLogEvent.h"
#include "service/operation/KLTimings.h"
#include "service/records/KLNVRChannel.h"
#include "service/records/KLNVRServer.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>

namespace wp::test {

// Records what the operations report, from whichever thread they report on.
class RecordingDelegate : public KLOperationDelegate {
public:
    struct ChannelReport {
        QString className;
        qint64 channelId = 0;
        QString event; // null: a change without a name
        bool onMainThread = false;
    };

    void ChannelInformationChanged(const QString &operationClassName, const std::shared_ptr<KLNVRServer> &,
                                   qint64 channelId, const QString &event) override
    {
        std::lock_guard guard(mLock);
        mChannelReports.push_back({operationClassName, channelId, event, MainThread::isCurrent()});
    }
    void updateLogInfoOfNVR(const std::shared_ptr<KLNVRServer> &,
                            const QList<std::shared_ptr<KLLogEvent>> &logEvents) override
    {
        std::lock_guard guard(mLock);
        mLogBatches.push_back(logEvents);
    }
    void logQueryTooSoon(const std::shared_ptr<KLNVRServer> &) override
    {
        std::lock_guard guard(mLock);
        ++mLogQueriesTooSoon;
    }
    void logQueryFailed(const std::shared_ptr<KLNVRServer> &, const KLError &reason) override
    {
        std::lock_guard guard(mLock);
        mLogQueryFailures.push_back(reason);
    }

    std::vector<ChannelReport> channelReports() const
    {
        std::lock_guard guard(mLock);
        return mChannelReports;
    }
    // "<channel>:<event>" per report, in report order; "<channel>:" for none.
    QStringList reportTexts() const
    {
        QStringList texts;
        for (const auto &report : channelReports())
            texts << QStringLiteral("%1:%2").arg(report.channelId).arg(report.event);
        return texts;
    }
    std::vector<QList<std::shared_ptr<KLLogEvent>>> logBatches() const
    {
        std::lock_guard guard(mLock);
        return mLogBatches;
    }
    int logQueriesTooSoon() const
    {
        std::lock_guard guard(mLock);
        return mLogQueriesTooSoon;
    }
    std::vector<KLError> logQueryFailures() const
    {
        std::lock_guard guard(mLock);
        return mLogQueryFailures;
    }
    void clear()
    {
        std::lock_guard guard(mLock);
        mChannelReports.clear();
        mLogBatches.clear();
        mLogQueriesTooSoon = 0;
        mLogQueryFailures.clear();
    }

private:
    mutable std::mutex mLock;
    std::vector<ChannelReport> mChannelReports;
    std::vector<QList<std::shared_ptr<KLLogEvent>>> mLogBatches;
    int mLogQueriesTooSoon = 0;
    std::vector<KLError> mLogQueryFailures;
};

// A logged-in-looking server on 127.0.0.1 whose channels are set up (a
// camera assigned) where `setUp` says so.
inline std::shared_ptr<KLNVRServer> makeServer(const std::vector<bool> &setUp, int port = 80)
{
    auto server = std::make_shared<KLNVRServer>(QStringLiteral("127.0.0.1"), port, false);
    server->setUserName(QStringLiteral("admin"), QStringLiteral("admin-pass"));
    for (qint64 i = 0; i < qint64(setUp.size()); ++i) {
        auto channel = std::make_shared<KLNVRChannel>(QStringLiteral("Camera %1").arg(i + 1), i, server);
        if (setUp[std::size_t(i)]) {
            channel->setMUMSID(QStringLiteral("0001A2B3C4D5E6%1").arg(i, 2, 10, QLatin1Char('0')));
            channel->setMIPAddress(QStringLiteral("192.0.2.%1").arg(10 + i));
        }
        server->addChannel(channel);
    }
    return server;
}

inline std::shared_ptr<KLNVRServer> makeServer(int channelCount, int port = 80)
{
    return makeServer(std::vector<bool>(std::size_t(channelCount), true), port);
}

// Shortens every operation timing for the test's life.
class FastTimings {
public:
    FastTimings()
        : mSaved(KLTimings::current())
    {
        KLTimings fast = mSaved;
        fast.startPause = 0.005;
        // A request that answers at all answers well within this, however slow the build.
        fast.requestTimeout = scaledSeconds(5);
        // Short, for the test of the capabilities query's retries, whose
        // stalls last two, two, three and four times this; the attempt that
        // is answered must be answered within four, so it grows with the build.
        fast.capabilitiesTimeoutUnit = scaledSeconds(0.25);
        KLTimings::setCurrent(fast);
    }
    ~FastTimings() { KLTimings::setCurrent(mSaved); }
    FastTimings(const FastTimings &) = delete;
    FastTimings &operator=(const FastTimings &) = delete;

private:
    const KLTimings mSaved;
};

} // namespace wp::test
