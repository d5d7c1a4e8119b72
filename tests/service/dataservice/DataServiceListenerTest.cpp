// How reports reach the listeners.
#include "DataServiceFixture.h"

#include <atomic>
#include <functional>
#include <thread>

namespace wp::test {
namespace {

// Implements only two handlers.
class PartialListener : public KLDataServiceDelegate {
public:
    using KLDataServiceDelegate::notifyIsSettingAbleChanged;
    void notifyIsSettingAbleChanged(const std::shared_ptr<KLNVRServer> &server) override { mServers << server.get(); }
    void notifyChannelStatusChanged(qint64 index, const std::shared_ptr<KLNVRServer> &) override { mStatus << index; }

    QList<const KLNVRServer *> mServers;
    QList<qint64> mStatus;
};

TEST_F(DataServiceTest, ReportsReachRegisteredListenersByName)
{
    NvrSim sim;
    const auto server = newServer(sim.httpPort());
    ASSERT_TRUE(login(server));
    ASSERT_TRUE(waitQuiet());
    mListener->clear();

    const auto partial = std::make_shared<PartialListener>();
    auto leaving = std::make_shared<RecordingListener>();
    EXPECT_TRUE(service().addListener(partial));
    EXPECT_FALSE(service().addListener(partial));
    EXPECT_TRUE(service().addListener(leaving));

    // Reported from another thread: delivered later, on the main thread.
    std::thread reporter([&] {
        service().ChannelInformationChanged(QStringLiteral("KLGetStatusOperation"), server, 1,
                                            QStringLiteral("notifyChannelStatusChanged"));
        service().NVRInformationChanged(QStringLiteral("KLGetStatusOperation"), server,
                                        QStringLiteral("notifyIsSettingAbleChanged"), std::nullopt);
        service().ChannelInformationChanged(QStringLiteral("KLCapabilitiesOperation"), server, 2, QString());
        service().NVRInformationChanged(QStringLiteral("KLGetStatusOperation"), server, QString(), std::nullopt);
        // A record that is not the logged-in one, under the same address and port.
        service().ChannelInformationChanged(QStringLiteral("KLGetStatusOperation"), newServer(sim.httpPort()), 0,
                                            QStringLiteral("notifyChannelStatusChanged"));
    });
    reporter.join();
    // Removed, and gone, before the main thread runs the deliveries.
    service().removeListener(leaving);
    const std::weak_ptr<RecordingListener> gone = leaving;
    leaving.reset();
    ASSERT_TRUE(gone.expired());

    ASSERT_TRUE(spinUntil([&] { return mListener->calls().size() >= 4; }));
    ASSERT_TRUE(spinUntilQueuedWorkRan());
    EXPECT_EQ(mListener->calls(), QStringList({"notifyChannelStatusChanged 1", "notifyIsSettingAbleChanged",
                                               "notifyChannelInformationChanged 2", "notifyNVRInformationChanged"}));
    EXPECT_TRUE(mListener->allOnMainThread());
    EXPECT_EQ(partial->mStatus, QList<qint64>({1}));
    EXPECT_EQ(partial->mServers, QList<const KLNVRServer *>({server.get()}));
}

// What the service holds at the moment each report reaches it.
class StateAtReportListener : public KLDataServiceDelegate {
public:
    explicit StateAtReportListener(int port) : port_(port) {}

    void notifyLoginSuccess(const std::shared_ptr<KLNVRServer> &) override { note("notifyLoginSuccess"); }
    void notifyLoginFail(const KLError &) override { note("notifyLoginFail"); }
    using KLDataServiceDelegate::notifyIsSettingAbleChanged;
    void notifyIsSettingAbleChanged(const std::shared_ptr<KLNVRServer> &) override
    {
        note("notifyIsSettingAbleChanged");
    }
    void notifyCapabilityPTZChanged(qint64, const std::shared_ptr<KLNVRServer> &) override
    {
        note("notifyCapabilityPTZChanged");
    }

    QStringList heard;

private:
    void note(const char *call)
    {
        const KLDataService &service = KLDataService::sharedInstance();
        heard << QStringLiteral("%1: %2 queued, %3")
                     .arg(QLatin1String(call))
                     .arg(service.pendingOperationCount())
                     .arg(service.getNVRWithIP(QStringLiteral("127.0.0.1"), port_) ? QStringLiteral("current")
                                                                                    : QStringLiteral("gone"));
    }

    const int port_;
};

class OperationReportTest : public LoggedInDataServiceTest {};

// A report is told before the queries it sets off are queued, and after the
// service's own state has followed it. On the main thread the listeners hear
// it inside the report, so what they see there is exactly that order; from
// another thread the telling is queued for the main thread before the
// queries are, so their own reports cannot overtake it.
TEST_F(OperationReportTest, IsToldAfterTheStateFollowsItAndBeforeItsQueriesAreQueued)
{
    const auto listener = std::make_shared<StateAtReportListener>(mSim.httpPort());
    ASSERT_TRUE(service().addListener(listener));
    const auto serverReport = [this](const char *operation, const char *event) {
        return [this, operation, event] {
            service().NVRInformationChanged(QLatin1String(operation), mServer, QLatin1String(event), std::nullopt);
        };
    };
    const struct {
        std::function<void()> report;
        const char *heard;
        const char *query; // the first query it sets off, if any
    } rows[] = {
        {serverReport("KLGetParamOperation", "notifyLoginSuccess"), "notifyLoginSuccess: 0 queued, current",
         "param.cgi?action=list&group=Channel.Connection"},
        {serverReport("KLParamAllChannelConnectionOperation", "notifyIsSettingAbleChanged"),
         "notifyIsSettingAbleChanged: 0 queued, current", "kstatusex.cgi"},
        // Channel 0 holds the PTZ camera: its functions are asked for next.
        {[this] {
             service().ChannelInformationChanged(QStringLiteral("KLCapabilitiesOperation"), mServer, 0,
                                                 QStringLiteral("notifyCapabilityPTZChanged"));
         },
         "notifyCapabilityPTZChanged: 0 queued, current", "ptz.cgi?ch=0&command=16"},
        // A listener told of a failed login may add the server again at once.
        {serverReport("KLGetParamOperation", "notifyLoginFail"), "notifyLoginFail: 0 queued, gone", nullptr},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.heard);
        ASSERT_TRUE(waitQuiet());
        mSim.clearLog();
        listener->heard.clear();
        row.report();
        EXPECT_EQ(listener->heard.join(QLatin1String(" | ")).toStdString(), row.heard);
        if (row.query) {
            EXPECT_TRUE(waitForRequests(mSim, [&](const QStringList &log) {
                return countStartingWith(log, QLatin1String(row.query)) > 0;
            }));
        }
    }
    service().removeListener(listener);
}

// Counts the edge-span reports, from whichever thread they come.
class EdgeSpanCounter : public KLDataServiceDelegate {
public:
    void notifyGetEdgeRecordingDataOfChannelIdx(qint64, const std::shared_ptr<KLNVRServer> &) override { ++reports; }
    std::atomic<int> reports{0};
};

// Edge spans reach the listeners on the query's own thread while the main
// thread registers and removes others (ThreadSanitizer watches the list).
TEST_F(DataServiceTest, ListenersComeAndGoWhileAQueryThreadReports)
{
    NvrSim sim;
    const auto server = newServer(sim.httpPort());
    ASSERT_TRUE(login(server));
    ASSERT_TRUE(waitQuiet());
    const auto counter = std::make_shared<EdgeSpanCounter>();
    ASSERT_TRUE(service().addListener(counter));

    constexpr int kReports = 200;
    std::thread query([&] {
        for (int i = 0; i < kReports; ++i)
            service().notifyEdgeRecordingDataOfNVR(server, 0, {}, 0);
    });
    for (int i = 0; i < kReports; ++i) {
        const auto first = std::make_shared<EdgeSpanCounter>();
        const auto second = std::make_shared<EdgeSpanCounter>();
        service().addListener(first);
        service().addListener(second);
        service().removeListener(first);
        service().removeListener(second);
    }
    query.join();
    service().removeListener(counter);
    EXPECT_EQ(counter->reports.load(), kReports);
}

} // namespace
} // namespace wp::test
