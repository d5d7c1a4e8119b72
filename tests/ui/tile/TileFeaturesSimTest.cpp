// The tile's camera commands, pages and stream choice against the simulated
// server, through the real data service and live stream.
#include "EventLoop.h"
#include "NvrSim.h"
#include "TileFeatureFixtures.h"
#include "TileSimScenario.h"
#include "ui/common/ChannelRecordChanges.h"
#include "ui/common/ServiceBridge.h"
#include "service/dataservice/KLDataService.h"
#include "service/dataservice/KLURLOpener.h"
#include "service/http/TlsTrustStore.h"
#include "service/operation/KLTimings.h"
#include "service/records/KLNVRChannel.h"
#include "service/records/KLNVRServer.h"
#include "media/stream/KLLiveStreamManager.h"
#include "ui/tile/KLPictureView.h"
#include "ui/tile/KLPtzOverlay.h"
#include "ui/tile/KLTileMenus.h"
#include "ui/tile/KLTileToolbar.h"
#include "ui/tile/KLTileToolbarPlan.h"
#include "ui/tile/KLVideoViewController.h"
#include "ui/widgets/KLCustomizedButton.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace wp::ui;
using namespace wp::ui::tiletoolbar;
using wp::test::FakeBrowser;
using wp::test::NvrSim;
using wp::test::RecordingDelegate;
using wp::test::spinUntil;

namespace {

// The default scenario with each camera's streams numbered from 0 (a tile
// asks for a stream by its place in the list), manual recording offered on
// the cameras, and the server version and users given.
std::string scenario(const char *version = "5.2.0")
{
    auto json = wp::test::streamsByPlaceScenario();
    json["server"]["version"] = version;
    for (auto &channel : json.at("channels")) {
        if (channel.contains("camera") && !channel.at("camera").is_null())
            channel["status"]["manual_recording_enabled"] = true;
    }
    json["users"].push_back({{"name", "ops@site"},
                             {"password", "ops pass"},
                             {"rights", {{"monitor", "all"}, {"playback", "all"}, {"ptz", "all"}, {"audio", "all"}}}});
    return json.dump();
}

} // namespace

// Outside the anonymous namespace: in a batched (unity) build GCC warns of
// test classes that derive from a file-local fixture.
class TileFeaturesSimTest : public ::testing::Test {
protected:
    static constexpr std::chrono::seconds kLoginLimit{30};

    void SetUp() override
    {
        timings_ = wp::KLTimings::current();
        auto quick = timings_;
        // Every status change is read at once, and a manual-recording
        // command's status soon after it.
        quick.notifyStatusInterval = 0;
        quick.mrecStatusDelay = 0.2;
        wp::KLTimings::setCurrent(quick);
    }

    void TearDown() override
    {
        KLURLOpener::setShared(nullptr);
        if (bridge_)
            bridge_->stopListening(service());
        service().logoutAndUnregister(nullptr);
        spinUntil([] { return service().isIdle(); });
        if (sim_)
            wp::TlsTrustStore::shared().unpin(QStringLiteral("127.0.0.1:%1").arg(sim_->httpsPort()));
        wp::KLTimings::setCurrent(timings_);
    }

    void logIn(const std::string &scenarioJson = scenario(), const QString &user = QStringLiteral("admin"),
               const QString &password = QStringLiteral("admin-pass"), bool ssl = false)
    {
        sim_ = std::make_unique<NvrSim>(scenarioJson);
        const int port = ssl ? sim_->httpsPort() : sim_->httpPort();
        if (ssl)
            wp::TlsTrustStore::shared().pin(QStringLiteral("127.0.0.1:%1").arg(port), sim_->fingerprint());
        server_ = std::make_shared<KLNVRServer>(QStringLiteral("127.0.0.1"), port, ssl);
        server_->setUserName(user, password);
        bridge_ = wp::ui::ServiceBridge::create();
        // As the main window passes the channels' status changes and the ends
        // of their manual-recording commands on to its tiles.
        QObject::connect(bridge_.get(), &wp::ui::ServiceBridge::channelStatusChanged, &changes_,
                         [this](qint64 channel) { emit changes_.statusChanged(channel); });
        QObject::connect(bridge_.get(), &wp::ui::ServiceBridge::manualRecordingCommandEnded, &changes_,
                         [this](qint64 channel) { emit changes_.manualRecordingCommandEnded(channel); });
        bridge_->startListening(service());
        bool loggedIn = false;
        QObject::connect(bridge_.get(), &wp::ui::ServiceBridge::loginSuccess, [&] { loggedIn = true; });
        ASSERT_TRUE(service().addServer(server_));
        // A TLS login on a loaded machine under a sanitizer takes seconds.
        ASSERT_TRUE(spinUntil([&] { return loggedIn; }, kLoginLimit));
        ASSERT_TRUE(spinUntil(
            [&] {
                const auto channel = server_->channelAt(0);
                return channel && channel->isSettingAble() && channel->mMonitorPermission() &&
                       !channel->mArrayPreset().isEmpty() && service().pendingOperationCount() == 0;
            },
            kLoginLimit));
        // Status changes reach the client through its long poll.
        ASSERT_TRUE(spinUntil([&] { return sim_->controlGet("/sim/notify").at("open").get<int>() >= 1; },
                              kLoginLimit));
        sim_->clearLog();
        sim_->control("/sim/ptz/log/clear");
        sim_->control("/sim/mrec/log/clear");
    }

    static KLDataService &service() { return KLDataService::sharedInstance(); }

    // What the tile asked of the service has been sent and answered: the
    // work queued for the main thread has run and no operation is left.
    static bool commandsSettled()
    {
        return wp::test::spinUntilQueuedWorkRan() &&
               spinUntil([] { return service().pendingOperationCount() == 0; });
    }

    // The queries of the channel's ptz.cgi commands, in arrival order.
    std::vector<std::string> ptzQueries(int channel = 0) const
    {
        std::vector<std::string> queries;
        const auto log = sim_->controlGet("/sim/ptz/log");
        if (log.contains(std::to_string(channel)))
            for (const auto &command : log.at(std::to_string(channel)))
                queries.push_back(command.at("query").get<std::string>());
        return queries;
    }

    std::vector<std::string> mrecActions(int channel) const
    {
        std::vector<std::string> actions;
        const auto log = sim_->controlGet("/sim/mrec/log");
        if (log.contains(std::to_string(channel)))
            for (const auto &command : log.at(std::to_string(channel)))
                actions.push_back(command.at("act").get<std::string>());
        return actions;
    }

    // The raw queries of the requests to one path since the log was cleared.
    std::vector<std::string> queriesOf(const std::string &path) const
    {
        std::vector<std::string> queries;
        for (const auto &record : sim_->requests())
            if (record.at("path") == path)
                queries.push_back(record.at("query").get<std::string>());
        return queries;
    }

    // A live tile of `channel` with its picture view 400 x 400 at (2, 2),
    // selected, its stream running and a first picture shown.
    std::unique_ptr<KLVideoViewController> liveTile(int channel)
    {
        auto tile = std::make_unique<KLVideoViewController>(Rect{0, 0, 404, 427}, channel, server_, true, service());
        tile->followChanges(changes_);
        tile->view()->show();
        tile->setSelectedWindow(true);
        tile->startManager();
        EXPECT_TRUE(spinUntil([&] { return tile->getFrame(); }));
        return tile;
    }

    static void click(KLVideoViewController &tile, qint64 tag)
    {
        KLCustomizedButton *button = tile.toolbar()->existingButton(tag);
        ASSERT_NE(button, nullptr) << "no button " << tag;
        tile.customBtnClickedInside(button);
    }

    wp::KLTimings timings_;
    std::unique_ptr<NvrSim> sim_;
    std::shared_ptr<KLNVRServer> server_;
    std::shared_ptr<wp::ui::ServiceBridge> bridge_;
    ChannelRecordChanges changes_;
};

TEST_F(TileFeaturesSimTest, DirectionsPresetsAndClickGoReachTheCamera)
{
    ASSERT_NO_FATAL_FAILURE(logIn());
    auto tile = liveTile(0);
    ASSERT_TRUE(tile->bIsPTZSupported());
    ASSERT_TRUE(tile->bClickGoEnable());
    const auto overlayClick = [&](qint64 tag) {
        KLCustomizedButton *button = tile->ptzOverlay()->button(tag);
        ASSERT_NE(button, nullptr);
        tile->customBtnClickedInside(button);
    };

    // The camera moves continuously: the direction carries 23.
    overlayClick(PtzLeft);
    PTZCapbility flags = server_->channelAt(0)->mPTZCapbility();
    flags.continuousMove = false;
    server_->channelAt(0)->setMPTZCapbility(flags);
    overlayClick(PtzLeft);
    // Presets by their place, the first one as 0.
    tile->presetSelected(0);
    tile->presetSelected(1);
    // 1280 x 720 is drawn 400 x 225 at (0, 88) of the picture view, which
    // sits at (2, 2) of the tile: the centre, then the top-left corner.
    tile->clickGoToPosition({202, 202.5});
    tile->clickGoToPosition({2, 315});
    tile->clickGoToPosition({202, 40}); // below the picture
    tile->setSelectedWindow(false);
    tile->clickGoToPosition({202, 202.5}); // another tile is selected

    const std::vector<std::string> expected{"ch=0&command=2&arg=23",         "ch=0&command=2",
                                            "ch=0&command=12&arg=0",         "ch=0&command=12&arg=1",
                                            "ch=0&command=14&arg=320%20240", "ch=0&command=14&arg=0%200"};
    EXPECT_TRUE(spinUntil([&] { return ptzQueries().size() >= expected.size(); }));
    ASSERT_TRUE(commandsSettled());
    EXPECT_EQ(ptzQueries(), expected);
}

TEST_F(TileFeaturesSimTest, ManualRecordingTogglesWithTheServersStatus)
{
    ASSERT_NO_FATAL_FAILURE(logIn());
    // Channel 1 records by hand.
    KLVideoViewController tile({0, 0, 480, 300}, 1, server_, true, service());
    tile.followChanges(changes_);
    ASSERT_EQ(tile.nManualRecordingState(), 3);
    KLCustomizedButton *recording = tile.toolbar()->existingButton(ManualRecord);
    ASSERT_NE(recording, nullptr);
    EXPECT_EQ(recording->buttonState(), 3);

    click(tile, ManualRecord);
    EXPECT_EQ(recording->buttonState(), 0) << "the state asked for, at once";
    EXPECT_EQ(tile.nManualRecordingState(), 3) << "recording until the server says otherwise";
    // The status that follows rebuilds the toolbar through the channel's
    // status change.
    ASSERT_TRUE(spinUntil([&] { return tile.nManualRecordingState() == 2; }));
    EXPECT_EQ(recording->buttonState(), 0);
    click(tile, ManualRecord);
    EXPECT_EQ(recording->buttonState(), 3);
    ASSERT_TRUE(spinUntil([&] { return tile.nManualRecordingState() == 3; }));
    EXPECT_EQ(recording->buttonState(), 3);
    EXPECT_EQ(mrecActions(1), (std::vector<std::string>{"0", "1"}));
}

TEST_F(TileFeaturesSimTest, TheCameraIsRemovedOnlyWhenTheUserSaysYes)
{
    ASSERT_NO_FATAL_FAILURE(logIn());
    KLVideoViewController tile({0, 0, 480, 300}, 2, server_, true, service());
    const auto answer = [&](const QString &text) {
        tile.menus()->row(KLTileMenus::RemoveRow)->click();
        QMessageBox *alert = tile.removeAlert();
        ASSERT_NE(alert, nullptr);
        for (QAbstractButton *button : alert->buttons())
            if (button->text() == text)
                button->click();
    };
    const auto deletes = [&] {
        int count = 0;
        for (const std::string &query : queriesOf("/cgi-bin/param.cgi"))
            count += query.find("action=delete") != std::string::npos ? 1 : 0;
        return count;
    };
    answer(QStringLiteral("No"));
    ASSERT_TRUE(commandsSettled());
    EXPECT_EQ(deletes(), 0);
    answer(QStringLiteral("Yes"));
    ASSERT_TRUE(spinUntil([&] { return deletes() == 1; }));
    // The server forgets the camera and the tile follows.
    EXPECT_TRUE(spinUntil([&] { return !server_->channelAt(2)->isSettingAble(); }));
}

TEST_F(TileFeaturesSimTest, OrvoCameraPagesCarryTheSessionIdOnly)
{
    ASSERT_NO_FATAL_FAILURE(logIn());
    auto browser = std::make_shared<FakeBrowser>();
    KLURLOpener::setShared(browser);
    KLVideoViewController tile({0, 0, 480, 300}, 0, server_, true, service());
    tile.menus()->row(KLTileMenus::CameraConfigRow)->click();
    ASSERT_TRUE(spinUntil([&] { return !browser->opened.isEmpty(); }));
    const QString url = browser->opened.front();
    EXPECT_TRUE(url.startsWith(sim_->url(QStringLiteral("/cgi-bin/cameraSettings.html"))))
        << url.toStdString();
    EXPECT_TRUE(url.contains(QStringLiteral("action=edit&channel=1&sid="))) << url.toStdString();
    EXPECT_FALSE(server_->mSid().isEmpty());
    EXPECT_TRUE(url.endsWith(QStringLiteral("sid=") + server_->mSid())) << url.toStdString();
    EXPECT_FALSE(url.contains(QStringLiteral("admin-pass")));
}

TEST_F(TileFeaturesSimTest, OtherServersCameraPagesNameTheUserOverTheLoginsScheme)
{
    ASSERT_NO_FATAL_FAILURE(logIn(scenario("4.1.0"), QStringLiteral("ops@site"), QStringLiteral("ops pass"), true));
    ASSERT_FALSE(server_->isOrvo());
    auto browser = std::make_shared<FakeBrowser>();
    KLURLOpener::setShared(browser);
    KLVideoViewController tile({0, 0, 480, 300}, 1, server_, true, service());
    tile.menus()->row(KLTileMenus::CameraConfigRow)->click();
    ASSERT_TRUE(spinUntil([&] { return !browser->opened.isEmpty(); }));
    EXPECT_EQ(browser->opened, QStringList{QStringLiteral("https://ops%40site@127.0.0.1:%1/cgi-bin/camsetting.cgi?camid=2")
                                               .arg(sim_->httpsPort())});
    EXPECT_FALSE(browser->opened.front().contains(QStringLiteral("pass")));
}

TEST_F(TileFeaturesSimTest, AStreamChoiceOpensTheNewStreamInsteadOfTheOld)
{
    ASSERT_NO_FATAL_FAILURE(logIn());
    auto tile = liveTile(0);
    ASSERT_TRUE(tile->bIsMultiStreamSupported());
    const auto streamIds = [&] {
        std::vector<std::string> ids;
        for (const std::string &query : queriesOf("/cgi-bin/getstream.cgi")) {
            const auto at = query.find("stream_id=");
            ids.push_back(query.substr(at + 10, query.find('&', at) - at - 10));
        }
        return ids;
    };
    ASSERT_EQ(streamIds(), std::vector<std::string>{"0"});

    const KLLiveStreamManager *running = tile->m_manager();
    tile->streamSelected(0); // the running one: nothing happens
    ASSERT_TRUE(wp::test::spinUntilQueuedWorkRan());
    EXPECT_EQ(tile->m_manager(), running);
    EXPECT_TRUE(running->isStarted());
    EXPECT_EQ(streamIds(), std::vector<std::string>{"0"});
    EXPECT_EQ(tile->video_view()->sourceSize(), QSize(1280, 720));
    tile->streamSelected(1);
    EXPECT_EQ(tile->currentStreamID(), 1);
    ASSERT_TRUE(spinUntil([&] { return tile->video_view()->sourceSize() == QSize(640, 360); }));
    EXPECT_EQ(streamIds(), (std::vector<std::string>{"0", "1"}));
    // The server writes one stream to the tile: the old one was closed.
    const auto connections = [&](const char *kind) {
        return sim_->controlGet("/sim/live/connections").at(kind).value("0", 0);
    };
    EXPECT_TRUE(spinUntil([&] { return connections("open") == 1; })) << connections("open");
    EXPECT_EQ(connections("opened"), 2);
    EXPECT_EQ(tile->menus()->streamCheckMarks()[1]->imageName(), QStringLiteral("checked_ok.png"));
}

TEST_F(TileFeaturesSimTest, ZoomTakesWholePicturesAndKeepsClickGoOffAcrossAStatusChange)
{
    ASSERT_NO_FATAL_FAILURE(logIn());
    RecordingDelegate delegate;
    auto tile = liveTile(0);
    tile->setViewControllerDelegate(&delegate);
    // Pictures come the size they are drawn: 1280 x 720 in 400 x 400.
    ASSERT_TRUE(spinUntil([&] { return tile->video_view()->image().size() == QSize(400, 225); }));
    EXPECT_EQ(tile->getMouseAction({202, 202}), 3);

    click(*tile, DigitalZoom);
    EXPECT_EQ(tile->getMouseAction({202, 202}), 2);
    // Zoomed into the middle quarter: the cut is exact camera pixels.
    tile->updateCropRect({102, 90 + 56.25, 200, 112.5});
    EXPECT_EQ(tile->zoom().cropSourceRect(), (Rect{320, 180, 640, 360}));
    ASSERT_TRUE(spinUntil([&] { return tile->video_view()->image().size() == QSize(640, 360); }));

    // A status change of the channel rebuilds the tile's toolbar and menus.
    sim_->control("/sim/channels/0", {{"status", {{"manual_recording", true}}}});
    ASSERT_TRUE(spinUntil([&] { return tile->nManualRecordingState() == 3; }));
    EXPECT_FALSE(tile->bClickGoEnable());
    EXPECT_EQ(tile->getMouseAction({202, 202}), 2);
    tile->clickGoToPosition({202, 202});
    EXPECT_EQ(tile->toolbar()->tags()[3], ClearZoom);

    // A snapshot of the zoomed tile is the cut it shows.
    click(*tile, SnapShot);
    ASSERT_TRUE(spinUntil([&] { return !delegate.snapshots.isEmpty(); }));
    EXPECT_EQ(delegate.snapshots.front().size(), QSize(640, 360));

    // Zoom ends: pictures the size they are drawn again, click-and-go back.
    tile->forceDisableCropMode();
    EXPECT_TRUE(tile->bClickGoEnable());
    ASSERT_TRUE(spinUntil([&] { return tile->video_view()->image().size() == QSize(400, 225); }));
    EXPECT_EQ(tile->getMouseAction({202, 202}), 3);
    // A snapshot now waits for a picture at the camera's size.
    click(*tile, SnapShot);
    ASSERT_TRUE(spinUntil([&] { return delegate.snapshots.size() == 2; }));
    EXPECT_EQ(delegate.snapshots.back().size(), QSize(1280, 720));
    ASSERT_TRUE(spinUntil([&] { return tile->video_view()->image().size() == QSize(400, 225); }));

    ASSERT_TRUE(commandsSettled());
    EXPECT_TRUE(ptzQueries().empty()) << "no click-and-go while zoom was on";
}
