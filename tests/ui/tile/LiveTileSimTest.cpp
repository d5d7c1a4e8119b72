#include "EventLoop.h"
#include "NvrSim.h"
#include "TileSimScenario.h"
#include "ui/common/ChannelRecordChanges.h"
#include "ui/common/ServiceBridge.h"
#include "service/dataservice/KLDataService.h"
#include "service/records/KLNVRChannel.h"
#include "service/records/KLNVRChannelCapability.h"
#include "service/records/KLNVRServer.h"
#include "media/stream/KLLiveStreamManager.h"
#include "media/stream/KLMediaTimings.h"
#include "ui/tile/KLCameraStatusView.h"
#include "ui/tile/KLPictureView.h"
#include "ui/tile/KLLiveTileController.h"
#include "ui/tile/KLVideoViewController.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace std::chrono_literals;
using wp::test::NvrSim;
using wp::test::spinUntil;
using wp::test::spinUntilQueuedWorkRan;

// The real login road against the simulator, then tiles over its records.
// Outside the anonymous namespace: in a batched (unity) build GCC warns of
// test classes that derive from a file-local fixture.
class LiveTileSimTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        timings_ = wp::KLMediaTimings::current();
        auto quick = timings_;
        quick.liveReconnectDelayFirst = 0.2;
        wp::KLMediaTimings::setCurrent(quick);

        sim_ = std::make_unique<NvrSim>(wp::test::streamsByPlaceScenario().dump());
        server_ = std::make_shared<KLNVRServer>(QStringLiteral("127.0.0.1"), sim_->httpPort(), false);
        server_->setUserName(QStringLiteral("admin"), QStringLiteral("admin-pass"));
        bridge_ = wp::ui::ServiceBridge::create();
        bridge_->startListening(service());
        bool loggedIn = false;
        QObject::connect(bridge_.get(), &wp::ui::ServiceBridge::loginSuccess, [&] { loggedIn = true; });
        ASSERT_TRUE(service().addServer(server_));
        ASSERT_TRUE(spinUntil([&] { return loggedIn; }));
        // The channel pass and the permissions have arrived.
        ASSERT_TRUE(spinUntil([&] {
            const auto channel = server_->channelAt(0);
            return channel && channel->isSettingAble() && channel->mMonitorPermission() &&
                   service().pendingOperationCount() == 0;
        }));
        sim_->clearLog();
    }

    void TearDown() override
    {
        bridge_->stopListening(service());
        service().logoutAndUnregister(nullptr);
        spinUntil([] { return service().isIdle(); });
        wp::KLMediaTimings::setCurrent(timings_);
    }

    static KLDataService &service() { return KLDataService::sharedInstance(); }

    // Live stream requests of the channel since the log was cleared.
    int streamRequests(int channel) const
    {
        int count = 0;
        for (const auto &record : sim_->requests()) {
            if (record.at("path") == "/cgi-bin/getstream.cgi" &&
                record.at("query").get<std::string>().find("ch=" + std::to_string(channel) + "&") !=
                    std::string::npos)
                ++count;
        }
        return count;
    }

    void addLiveFault(const nlohmann::json &fault) const
    {
        httplib::Client client("127.0.0.1", sim_->httpPort());
        ASSERT_TRUE(client.Post("/sim/live-faults", fault.dump(), "application/json"));
    }

    // What the main window reports to the tiles that follow `changes_`.
    void reportConnectionChange(int channel) { emit changes_.connectionChanged(channel); }

    wp::KLMediaTimings timings_;
    std::unique_ptr<NvrSim> sim_;
    std::shared_ptr<KLNVRServer> server_;
    std::shared_ptr<wp::ui::ServiceBridge> bridge_;
    ChannelRecordChanges changes_;
};

namespace {

// Stands between a tile and its stream manager and notes each report with
// the tile's status text after it, so that short-lived texts are seen too,
// and how many pictures had come before it.
struct StatusTrail : KLLiveStreamManagerDelegate {
    struct Report {
        StreamConnectStatus status;
        QString text;
        int picturesBefore;
    };
    explicit StatusTrail(KLVideoViewController &shown) : tile(shown) {}
    void decodedFrameImage(const QImage &picture, const ImageInfo &info) override
    {
        ++pictures;
        tile.liveController()->decodedFrameImage(picture, info);
    }
    void requestConnectStatusChanged(StreamConnectStatus status) override
    {
        tile.liveController()->requestConnectStatusChanged(status);
        reports.push_back({status, tile.statusText(), pictures});
    }
    // The place of the first report from `from` on that passes `test`, or -1.
    int find(int from, const std::function<bool(const Report &)> &test) const
    {
        for (int i = from; i < int(reports.size()); ++i)
            if (test(reports[std::size_t(i)]))
                return i;
        return -1;
    }
    KLVideoViewController &tile;
    std::vector<Report> reports;
    int pictures = 0;
};

} // namespace

TEST_F(LiveTileSimTest, ATileShowsTheLivePictureAndClearsItsStatus)
{
    KLVideoViewController tile({0, 0, 480, 300}, 0, server_, true, service());
    tile.followChanges(changes_);
    tile.view()->show();
    EXPECT_EQ(tile.statusText(), QStringLiteral("Connecting"));
    reportConnectionChange(0);
    EXPECT_TRUE(tile.isStarted());
    ASSERT_TRUE(spinUntil([&] { return !tile.video_view()->image().isNull(); }));
    EXPECT_TRUE(tile.getFrame());
    EXPECT_EQ(tile.statusText(), QString());
    EXPECT_TRUE(spinUntil([&] { return streamRequests(0) == 1; }, 3s)) << streamRequests(0);

    // The stream is asked for pictures the size the tile shows: 1280 x 720 in
    // the 476 x 273 picture area is drawn 476 x 268.
    ASSERT_TRUE(spinUntil([&] { return tile.video_view()->image().size() == QSize(476, 268); }))
        << tile.video_view()->image().width() << "x" << tile.video_view()->image().height();
    EXPECT_EQ(tile.video_view()->sourceSize(), QSize(1280, 720));
    tile.view()->resize(240, 150); // picture area 236 x 123: drawn 219 x 123
    ASSERT_TRUE(spinUntil([&] { return tile.video_view()->image().size() == QSize(219, 123); }));

    tile.stopManager();
    EXPECT_TRUE(tile.video_view()->image().isNull());
    ASSERT_TRUE(spinUntil([&] { return tile.statusText() == QStringLiteral("Disconnected"); }));
}

TEST_F(LiveTileSimTest, AStreamThatEndsShowsDisconnectedAndReconnects)
{
    using Report = StatusTrail::Report;
    addLiveFault({{"end_after", 10}, {"times", 1}});
    KLVideoViewController tile({0, 0, 480, 300}, 0, server_, true, service());
    tile.view()->show();
    tile.startManager();
    StatusTrail trail(tile);
    tile.m_manager()->setDelegate(&trail);

    // The start's own reports (a Stopped among them) come before the first
    // data; only the end of the stream can show "Disconnected" after them.
    const auto is = [](StreamConnectStatus wanted) {
        return [wanted](const Report &report) { return report.status == wanted; };
    };
    const auto disconnectedText = [](const Report &report) { return report.text == QStringLiteral("Disconnected"); };
    // Waits for the first report after `from` that passes `test` and puts its place in `at`.
    const auto awaitReport = [&](int &at, int from, const std::function<bool(const Report &)> &test) {
        return spinUntil([&] { return (at = trail.find(from + 1, test)) >= 0; });
    };
    int firstData = -1, ended = -1, disconnected = -1, dataAgain = -1;
    ASSERT_TRUE(awaitReport(firstData, -1, is(StreamConnectStatus::FirstDataReceived)));
    ASSERT_TRUE(awaitReport(ended, firstData, is(StreamConnectStatus::RequestEnded)));
    ASSERT_TRUE(awaitReport(disconnected, ended, disconnectedText));
    ASSERT_TRUE(awaitReport(dataAgain, disconnected, is(StreamConnectStatus::FirstDataReceived)));
    const int picturesBefore = trail.reports[std::size_t(dataAgain)].picturesBefore;
    ASSERT_TRUE(spinUntil([&] { return trail.pictures > picturesBefore; }));
    EXPECT_EQ(tile.statusText(), QString());
    EXPECT_FALSE(tile.video_view()->image().isNull());
    EXPECT_TRUE(spinUntil([&] { return streamRequests(0) == 2; }, 3s)) << streamRequests(0);
    tile.m_manager()->setDelegate(tile.liveController());
}

TEST_F(LiveTileSimTest, AnEmptySlotOrAHiddenTileStartsNoStream)
{
    KLVideoViewController empty({0, 0, 480, 300}, 3, server_, true, service());
    empty.followChanges(changes_);
    empty.view()->show();
    KLVideoViewController hidden({0, 0, 480, 300}, 1, server_, true, service());
    hidden.followChanges(changes_);
    hidden.view()->hide();
    reportConnectionChange(3);
    reportConnectionChange(1);
    empty.liveController()->requestConnectStatusChanged(StreamConnectStatus::FirstDataReceived);
    ASSERT_TRUE(spinUntilQueuedWorkRan());
    EXPECT_EQ(empty.statusText(), QStringLiteral("No Settings"));
    EXPECT_FALSE(empty.isStarted());
    EXPECT_EQ(hidden.statusText(), QStringLiteral("Connecting"));
    EXPECT_FALSE(hidden.isStarted());
    EXPECT_EQ(streamRequests(3), 0);
    EXPECT_EQ(streamRequests(1), 0);
}

TEST_F(LiveTileSimTest, APlaybackTileMovedToAnotherChannelHearsThatChannelOnly)
{
    ASSERT_TRUE(spinUntil([&] {
        const auto capability = server_->channelAt(0)->mCapability();
        return capability && capability->audio();
    }));
    KLVideoViewController playback({0, 0, 480, 300}, 0, server_, false, service());
    playback.followChanges(changes_);
    EXPECT_TRUE(playback.bIsAudioSupported()) << "channel 0 has a camera with audio";

    playback.changeChannelName(3); // the empty slot
    EXPECT_FALSE(playback.bIsAudioSupported());
    EXPECT_EQ(playback.cameraStatusView()->mainChannel(), server_->channelAt(3));
    emit changes_.recordChanged(0);
    EXPECT_FALSE(playback.bIsAudioSupported()) << "channel 0's changes no longer reach it";
    EXPECT_EQ(playback.channelIndex(), 0);
}
