#pragma once

#include "ServiceTestSupport.h"

#include "EventLoop.h"
#include "NvrSim.h"

#include "service/core/MainThread.h"
#include "service/dataservice/KLDataService.h"
#include "service/dataservice/KLDataServiceDelegate.h"
#include "service/records/GuardedProperty.h"
#include "service/records/KLNVRServer.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace wp::test {

// Hears everything, as "<handler> <argument>" texts in call order, and
// whether every call came on the main thread.
class RecordingListener : public KLDataServiceDelegate {
public:
    void notifyLoginSuccess(const std::shared_ptr<KLNVRServer> &) override { record("notifyLoginSuccess"); }
    void notifyLoginFail(const KLError &error) override
    {
        {
            std::lock_guard guard(mLock);
            mLoginError = error;
        }
        record(QStringLiteral("notifyLoginFail %1 %2").arg(error.domain).arg(error.code));
    }
    void notifyIsSettingAbleChanged(const std::shared_ptr<KLNVRServer> &) override
    {
        record("notifyIsSettingAbleChanged");
    }
    void notifyNVRInformationChanged(const std::shared_ptr<KLNVRServer> &) override
    {
        record("notifyNVRInformationChanged");
    }
    void notifyChannelInformationChanged(qint64 index, const std::shared_ptr<KLNVRServer> &) override
    {
        record("notifyChannelInformationChanged", index);
    }
    void notifyChannelAuthenChanged(qint64 index, const std::shared_ptr<KLNVRServer> &) override
    {
        record("notifyChannelAuthenChanged", index);
    }
    void notifyMonitorPermissionChanged(qint64 index, const std::shared_ptr<KLNVRServer> &) override
    {
        record("notifyMonitorPermissionChanged", index);
    }
    void notifyChannelStatusChanged(qint64 index, const std::shared_ptr<KLNVRServer> &) override
    {
        record("notifyChannelStatusChanged", index);
    }
    void notifyManualRecordingCommandEnded(qint64 index, const std::shared_ptr<KLNVRServer> &) override
    {
        record("notifyManualRecordingCommandEnded", index);
    }
    void notifyCapabilityAudioChanged(qint64 index, const std::shared_ptr<KLNVRServer> &) override
    {
        record("notifyCapabilityAudioChanged", index);
    }
    void notifyCapabilityPTZChanged(qint64 index, const std::shared_ptr<KLNVRServer> &) override
    {
        record("notifyCapabilityPTZChanged", index);
    }
    void notifyPTZCapbilitiesChanged(qint64 index, const std::shared_ptr<KLNVRServer> &) override
    {
        record("notifyPTZCapbilitiesChanged", index);
    }
    void notifyMultiStreamInformationChanged(qint64 index, const std::shared_ptr<KLNVRServer> &) override
    {
        record("notifyMultiStreamInformationChanged", index);
    }
    void notifyPresetArrayChanged(qint64 index, const std::shared_ptr<KLNVRServer> &) override
    {
        record("notifyPresetArrayChanged", index);
    }
    void notifyIsSettingAbleChanged(qint64 index, const std::shared_ptr<KLNVRServer> &) override
    {
        record("notifyIsSettingAbleChanged", index);
    }
    void notifyPlaybackPermissionChanged(qint64 index, const std::shared_ptr<KLNVRServer> &) override
    {
        record("notifyPlaybackPermissionChanged", index);
    }
    void notifyChannelRemove(qint64 index, const std::shared_ptr<KLNVRServer> &) override
    {
        record("notifyChannelRemove", index);
    }
    void notifyEventLogUnreadable(const std::shared_ptr<KLNVRServer> &, const KLError &reason) override
    {
        record(QStringLiteral("notifyEventLogUnreadable %1 %2").arg(reason.domain).arg(reason.code));
    }

    QStringList calls() const
    {
        std::lock_guard guard(mLock);
        return kl_record::ownCopy(mCalls);
    }
    bool allOnMainThread() const
    {
        std::lock_guard guard(mLock);
        return mAllOnMainThread;
    }
    bool heard(const QString &call) const { return calls().contains(call); }
    KLError loginError() const
    {
        std::lock_guard guard(mLock);
        return mLoginError;
    }
    void clear()
    {
        std::lock_guard guard(mLock);
        mCalls.clear();
        mLoginError = KLError();
    }

private:
    void record(const QString &handler, qint64 index = -1)
    {
        const QString text = index < 0 ? handler : QStringLiteral("%1 %2").arg(handler).arg(index);
        std::lock_guard guard(mLock);
        mCalls << text;
        mAllOnMainThread = mAllOnMainThread && MainThread::isCurrent();
    }
    mutable std::mutex mLock;
    QStringList mCalls;
    KLError mLoginError;
    bool mAllOnMainThread = true;
};

// The shared data service against a simulator, with short timings, a
// recording listener and a logout (and a quiet service) after each test.
class DataServiceTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(service().addListener(mListener)); }
    void TearDown() override
    {
        service().logoutAndUnregister(nullptr);
        EXPECT_TRUE(waitQuiet());
        EXPECT_TRUE(waitIdle());
    }

    static KLDataService &service() { return KLDataService::sharedInstance(); }

    std::shared_ptr<KLNVRServer> newServer(int port, const QString &user = QStringLiteral("admin"),
                                           const QString &password = QStringLiteral("admin-pass")) const
    {
        auto server = std::make_shared<KLNVRServer>(QStringLiteral("127.0.0.1"), port, false);
        server->setUserName(user, password);
        return server;
    }

    // Adds the server and waits for the login result; true on success.
    bool login(const std::shared_ptr<KLNVRServer> &server)
    {
        if (!service().addServer(server))
            return false;
        spinUntil([&] {
            for (const QString &call : mListener->calls()) {
                if (call.startsWith(QLatin1String("notifyLogin")))
                    return true;
            }
            return false;
        });
        return mListener->heard(QStringLiteral("notifyLoginSuccess"));
    }

    // Waits until what the service was set off to do has run its course
    // (isQuiet), and is still so once the main thread has run what was
    // queued for it by then: the deliveries the operations handed over
    // before they ended, whose listeners may start more.
    static bool waitQuiet()
    {
        const auto quiet = [] { return service().isQuiet(); };
        const auto deadline = std::chrono::steady_clock::now() + scaled(std::chrono::seconds(30));
        while (std::chrono::steady_clock::now() < deadline) {
            if (!spinUntil(quiet, std::chrono::seconds(30)) || !spinUntilQueuedWorkRan())
                return false;
            if (quiet())
                return true;
        }
        return false;
    }

    // After a logout: waits until no queue holds an operation, the long poll
    // and the recording lists included.
    static bool waitIdle()
    {
        return spinUntil([] { return service().isIdle(); }, std::chrono::seconds(30));
    }

    // The simulator's request log as "<path after /cgi-bin/>?<query>" texts.
    static QStringList requests(const NvrSim &sim)
    {
        QStringList texts;
        for (const auto &record : sim.requests()) {
            QString path = QString::fromStdString(record.at("path").get<std::string>());
            if (!path.startsWith(QLatin1String("/cgi-bin/")))
                continue;
            path.remove(0, 9);
            const std::string query = record.at("query").get<std::string>();
            texts << (query.empty() ? path : path + QLatin1Char('?') + QString::fromStdString(query));
        }
        return texts;
    }
    static int countStartingWith(const QStringList &texts, const QString &prefix)
    {
        int count = 0;
        for (const QString &text : texts)
            count += text.startsWith(prefix) ? 1 : 0;
        return count;
    }
    // Waits until the simulator's request log satisfies `done`, reading it at a gentle pace.
    static bool waitForRequests(const NvrSim &sim, const std::function<bool(const QStringList &)> &done)
    {
        return spinUntilAsking([&] { return done(requests(sim)); });
    }
    static int openPolls(const NvrSim &sim) { return sim.controlGet("/sim/notify").at("open").get<int>(); }

    ShortTimings mTimings;
    const std::shared_ptr<RecordingListener> mListener = std::make_shared<RecordingListener>();
};

// The data service logged in to a simulator of `scenario` as admin, its long
// poll open and its queue quiet; the simulator's log and the listener's calls
// start empty.
class LoggedInDataServiceTest : public DataServiceTest {
protected:
    explicit LoggedInDataServiceTest(const std::string &scenario = NvrSim::defaultScenario()) : mSim(scenario) {}

    void SetUp() override
    {
        DataServiceTest::SetUp();
        mServer = newServer(mSim.httpPort());
        ASSERT_TRUE(login(mServer));
        ASSERT_TRUE(waitForOpenPolls(mSim, 1));
        ASSERT_TRUE(waitQuiet());
        mSim.clearLog();
        mListener->clear();
    }

    NvrSim mSim;
    std::shared_ptr<KLNVRServer> mServer;
};

} // namespace wp::test
