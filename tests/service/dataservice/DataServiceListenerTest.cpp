// How reports reach the listeners.
#include "DataServiceFixture.h"

#include <atomic>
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
