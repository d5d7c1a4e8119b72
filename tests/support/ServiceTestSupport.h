#pragma once

#include "EventLoop.h"
#include "NvrSim.h"

#include "service/core/MainThread.h"
#include "service/dataservice/KLOperationDelegate.h"
#include "service/operation/KLTimings.h"
#include "service/records/GuardedProperty.h"
#include "service/records/KLNVRChannel.h"
#include "service/records/KLNVRServer.h"

#include <QStringList>

#include <chrono>
#include <memory>
#include <mutex>

namespace wp::test {

// Records every report an operation makes, as "<handler> <arguments>" texts
// in report order, from whichever thread it reports on.
class ReportRecorder : public KLOperationDelegate {
public:
    void NVRInformationChanged(const QString &operationClassName, const std::shared_ptr<KLNVRServer> &,
                               const QString &event, const std::optional<KLError> &object) override
    {
        record(QStringLiteral("server %1 %2%3")
                   .arg(operationClassName, event.isNull() ? QStringLiteral("-") : event,
                        object ? QStringLiteral(" code %1").arg(object->code) : QString()));
    }
    void ChannelInformationChanged(const QString &operationClassName, const std::shared_ptr<KLNVRServer> &,
                                   qint64 channelId, const QString &event) override
    {
        record(QStringLiteral("channel %1 %2 %3").arg(operationClassName).arg(channelId).arg(event));
    }
    void notifyAll(const std::shared_ptr<KLNVRServer> &) override { record(QStringLiteral("notifyAll")); }
    void notifyStatus(const std::shared_ptr<KLNVRServer> &) override { record(QStringLiteral("notifyStatus")); }
    void notifyStatusLater(const std::shared_ptr<KLNVRServer> &, double) override
    {
        record(QStringLiteral("notifyStatusLater"));
    }
    void awakeNotifyCGIOfNVR(const std::shared_ptr<KLNVRServer> &) override
    {
        record(QStringLiteral("awakeNotifyCGIOfNVR"));
    }

    QStringList reports() const
    {
        std::lock_guard guard(mLock);
        return kl_record::ownCopy(mReports);
    }

private:
    void record(const QString &text)
    {
        std::lock_guard guard(mLock);
        mReports << text;
    }
    mutable std::mutex mLock;
    QStringList mReports;
};

// A server with `count` channels "Camera 1".., each set up with a camera
// (an id and an address) where `setUp` says so.
inline std::shared_ptr<KLNVRServer> serverWithChannels(int count, bool setUp = true)
{
    auto server = std::make_shared<KLNVRServer>(QStringLiteral("127.0.0.1"), 1, false);
    server->setUserName(QStringLiteral("admin"), QStringLiteral("admin-pass"));
    for (int i = 0; i < count; ++i) {
        auto channel = std::make_shared<KLNVRChannel>(QStringLiteral("Camera %1").arg(i + 1), i, server);
        if (setUp) {
            channel->setMUMSID(QStringLiteral("UMS%1").arg(i));
            channel->setMIPAddress(QStringLiteral("192.0.2.%1").arg(10 + i));
        }
        server->addChannel(channel);
    }
    return server;
}

// Waits until the simulator holds `count` long polls open, asking it at a
// gentle pace (every question is a connection of its own).
inline bool waitForOpenPolls(const NvrSim &sim, int count,
                             std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    return spinUntilAsking([&] { return sim.controlGet("/sim/notify").at("open").get<int>() == count; }, limit);
}

// Shortens every operation timing for the test's life.
class ShortTimings {
public:
    ShortTimings()
        : mSaved(KLTimings::current())
    {
        KLTimings timings = mSaved;
        timings.startPause = 0.005;
        // A request that answers at all answers well within this, however slow the build.
        timings.requestTimeout = scaledSeconds(5);
        timings.channelConnectionPause = 0.01;
        timings.notifyAliveCheckInterval = 0.05;
        timings.notifySilenceLimit = 30;
        timings.notifyStatusInterval = 0.05;
        timings.notifyRetryDelay = 0.2;
        timings.notifyRetryDelayMax = 1.0;
        timings.ptzMomentaryStopDelay = 0.3;
        timings.logQueryRetryDelay = 0.05;
        // The capabilities query's own no-data limit (twice this at first):
        // a retry it set off would be one request more than the suites count.
        timings.capabilitiesTimeoutUnit = scaledSeconds(2.5);
        KLTimings::setCurrent(timings);
    }
    ~ShortTimings() { KLTimings::setCurrent(mSaved); }
    ShortTimings(const ShortTimings &) = delete;
    ShortTimings &operator=(const ShortTimings &) = delete;

private:
    const KLTimings mSaved;
};

} // namespace wp::test
