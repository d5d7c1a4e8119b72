// A tile in the grid shows what became of its channel: a right withdrawn
// while it streams, a snapshot asked for while its stream was down, a camera
// that left its slot; and its toolbar after the grid changed under it or
// something else took the pointer.
#include "EventLoop.h"
#include "MainWindowSimSupport.h"
#include "MainWindowTestSupport.h"
#include "ui/common/QtCoordinates.h"
#include "ui/instantplayback/InstantWindowCloseDelegate.h"
#include "ui/mainwindow/ChildWindowsController.h"
#include "ui/tile/KLCameraStatusView.h"
#include "ui/tile/KLPictureView.h"
#include "ui/tile/KLTileMenus.h"
#include "ui/tile/KLTileToolbar.h"
#include "ui/tile/KLTileToolbarPlan.h"
#include "ui/tile/KLVideoViewController.h"
#include "ui/widgets/KLCustomizedButton.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace wp::test;
using namespace wp::ui::tiletoolbar;

namespace {

constexpr qint64 kSnapshotWindow = InstantWindowCloseDelegate::kSnapshotWindow;

bool showsPictures(const KLVideoViewController &tile)
{
    return tile.getFrame() && tile.statusText().isEmpty() && !tile.video_view()->image().isNull();
}

void clickToolbarButton(KLVideoViewController &tile, qint64 tag)
{
    KLCustomizedButton *button = tile.toolbar()->existingButton(tag);
    ASSERT_NE(button, nullptr) << "no button " << tag;
    tile.customBtnClickedInside(button);
}

void pointerEnters(KLVideoViewController &tile)
{
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(tile.view(), &enter);
}

} // namespace

TEST(MainWindowTilesSim, AWithdrawnRightSaysNoPermissionThroughLayoutChanges)
{
    const QuickTimings quick;
    NvrSim sim(gridScenario(4));
    SimLogin login(sim, QStringLiteral("admin"), QStringLiteral("admin-pass"));
    ASSERT_TRUE(login.ready);
    StreamCounts streams(sim);
    WindowFixture w(login.server);
    w->switchToLayout(4);
    ASSERT_TRUE(streams.waitForOpen({0, 1, 2, 3}));
    KLVideoViewController *tile = w->tileOfChannel(3);
    ASSERT_TRUE(spinUntil([&] { return showsPictures(*tile); }, 20s));

    sim.control("/sim/rights", {{"user", "admin"}, {"monitor", {0, 1, 2}}});
    ASSERT_TRUE(streams.waitForOpen({0, 1, 2}));
    ASSERT_TRUE(spinUntil([&] { return !tile->isStarted(); }, 20s)) << "the withdrawal reached the client";
    // The stream's own report of its stop is delivered after the withdrawal.
    ASSERT_TRUE(spinUntilQueuedWorkRan());
    EXPECT_EQ(tile->statusText(), QStringLiteral("No Permission"));
    EXPECT_TRUE(tile->video_view()->image().isNull());

    for (qint64 layout : {1, 9, 4}) {
        w->switchToLayout(layout);
        ASSERT_TRUE(spinUntilQueuedWorkRan());
        EXPECT_EQ(tile->statusText(), QStringLiteral("No Permission")) << "layout " << layout;
        EXPECT_FALSE(tile->isStarted()) << "layout " << layout;
    }
}

TEST(MainWindowTilesSim, ASnapshotAskedForWhileTheStreamIsDownIsNotKept)
{
    const QuickTimings quick;
    // Cameras larger than a tile of layout 4: the tile draws scaled pictures,
    // and a snapshot waits for one at the camera's size.
    NvrSim sim(gridScenario(4, 640, 360, 10));
    SimLogin login(sim, QStringLiteral("admin"), QStringLiteral("admin-pass"));
    ASSERT_TRUE(login.ready);
    StreamCounts streams(sim);
    WindowFixture w(login.server);
    w->switchToLayout(4);
    ASSERT_TRUE(streams.waitForOpen({0, 1, 2, 3}));
    KLVideoViewController *tile = w->tileOfChannel(3);
    ASSERT_TRUE(spinUntil(
        [&] { return showsPictures(*tile) && tile->video_view()->image().width() < 640; }, 20s))
        << "the tile draws pictures at its own size";

    sim.control("/sim/rights", {{"user", "admin"}, {"monitor", {0, 1, 2}}});
    ASSERT_TRUE(spinUntil([&] { return !tile->isStarted(); }, 20s));
    ASSERT_TRUE(spinUntilQueuedWorkRan());
    clickToolbarButton(*tile, SnapShot);
    ASSERT_TRUE(spinUntilQueuedWorkRan());
    EXPECT_EQ(w->childWindows().openChildWindows(kSnapshotWindow), 0u) << "no picture, no snapshot";

    // The right comes back and pictures flow again; none of them is taken.
    sim.control("/sim/rights", {{"user", "admin"}, {"monitor", "all"}});
    ASSERT_TRUE(streams.waitForOpen({0, 1, 2, 3}));
    int pictures = 0;
    qint64 lastPicture = 0;
    ASSERT_TRUE(spinUntil(
        [&] {
            const QImage shown = tile->video_view()->image();
            if (!shown.isNull() && shown.cacheKey() != lastPicture) {
                lastPicture = shown.cacheKey();
                ++pictures;
            }
            return pictures >= 15 || w->childWindows().openChildWindows(kSnapshotWindow) > 0;
        },
        30s));
    EXPECT_EQ(w->childWindows().openChildWindows(kSnapshotWindow), 0u);

    // Asked for while a picture is shown, it comes.
    clickToolbarButton(*tile, SnapShot);
    EXPECT_TRUE(spinUntil([&] { return w->childWindows().openChildWindows(kSnapshotWindow) == 1; }, 20s));
}

TEST(MainWindowTilesSim, ATileTakesItsChannelsNameFromEveryChange)
{
    const QuickTimings quick;
    auto scenario = nlohmann::json::parse(gridScenario(2));
    scenario["channels"][0]["name"] = "Front Door";
    const nlohmann::json camera = scenario["channels"][0]["camera"];
    NvrSim sim(scenario.dump());
    SimLogin login(sim, QStringLiteral("admin"), QStringLiteral("admin-pass"));
    ASSERT_TRUE(login.ready);
    StreamCounts streams(sim);
    WindowFixture w(login.server);
    w->switchToLayout(4);
    ASSERT_TRUE(streams.waitForOpen({0, 1}));
    KLVideoViewController *tile = w->tileOfChannel(0);
    const auto channel = login.server->channelAt(0);
    EXPECT_EQ(tile->cameraNameText(), QStringLiteral("Front Door"));

    // The slot is emptied: the camera goes, the slot keeps the server's name.
    sim.control("/sim/channels/0", {{"camera", nullptr}});
    ASSERT_TRUE(spinUntil([&] { return tile->statusText() == QStringLiteral("No Settings"); }, 20s));
    ASSERT_TRUE(spinUntil([] { return SimLogin::service().pendingOperationCount() == 0; }, 20s));
    ASSERT_TRUE(spinUntilQueuedWorkRan());
    EXPECT_EQ(channel->mChannelName(), QStringLiteral("Front Door")) << "as the channel trees show it";
    EXPECT_EQ(tile->cameraNameText(), QStringLiteral("Front Door"));

    // Restored and renamed at once, while the service may still be busy: it
    // streams again under its new name.
    sim.control("/sim/channels/0", {{"camera", camera}, {"name", "Gate"}});
    ASSERT_TRUE(streams.waitForOpen({0, 1}));
    ASSERT_TRUE(spinUntil([&] { return showsPictures(*tile); }, 20s));
    ASSERT_TRUE(spinUntil([&] { return tile->cameraNameText() == QStringLiteral("Gate"); }, 20s));
    EXPECT_EQ(channel->mChannelName(), QStringLiteral("Gate"));
}

// A popover or a child window takes the pointer while it is over a tile: the
// tile's leave comes with the pointer still over it, and no later leave
// tells where it went. The toolbar stays while the tile's popover is open
// or the pointer is back over the tile, and goes once it is elsewhere.
TEST(MainWindowTilesSim, AToolbarGoesOnceThePointerIsElsewhereAfterSomethingTookIt)
{
    const QuickTimings quick;
    NvrSim sim(gridScenario(4));
    SimLogin login(sim, QStringLiteral("admin"), QStringLiteral("admin-pass"));
    ASSERT_TRUE(login.ready);
    StreamCounts streams(sim);
    WindowFixture w(login.server);
    w->switchToLayout(4);
    ASSERT_TRUE(streams.waitForOpen({0, 1, 2, 3}));
    QWidget *window = w->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    KLVideoViewController *tile = w->tileOfChannel(0);
    ASSERT_TRUE(spinUntil([&] { return showsPictures(*tile); }, 20s));
    const auto centreOf = [](KLVideoViewController *t) { return t->view()->mapToGlobal(t->view()->rect().center()); };
    const auto moveTo = [&](QPoint global) {
        QCursor::setPos(global);
        QTest::mouseMove(window->windowHandle(), window->mapFromGlobal(global));
        QCoreApplication::processEvents();
    };
    const auto pointerTaken = [&] {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(tile->view(), &leave);
    };

    enum class Taker { Popover, ChildWindow };
    struct Case {
        const char *what;
        Taker taker;
        KLVideoViewController *pointerEndsOver;
        bool toolbarStays;
    };
    const Case cases[] = {
        {"a popover, the pointer back on its tile", Taker::Popover, tile, true},
        {"a popover, the pointer on another tile", Taker::Popover, w->tileOfChannel(3), false},
        {"a child window over the grid", Taker::ChildWindow, tile, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        moveTo(centreOf(w->tileOfChannel(2)));
        ASSERT_TRUE(spinUntil([&] { return tile->toolbar()->isHidden(); }, 5s));
        moveTo(centreOf(tile));
        ASSERT_TRUE(spinUntil([&] { return !tile->toolbar()->isHidden(); }, 5s));
        tile->toolbar()->finishAnimation();

        if (c.taker == Taker::Popover) {
            clickToolbarButton(*tile, CameraInfo);
            ASSERT_TRUE(tile->menus()->isShown(KLTileMenus::CameraInformation));
            pointerTaken();
            moveTo(centreOf(c.pointerEndsOver));
            EXPECT_FALSE(happensWithin([&] { return tile->toolbar()->isHidden(); }, 600ms))
                << "the toolbar stays while its popover is open";
            tile->menus()->close(KLTileMenus::CameraInformation);
        } else {
            clickToolbarButton(*tile, SnapShot);
            ASSERT_TRUE(spinUntil([&] { return w->childWindows().openChildWindows(kSnapshotWindow) == 1; }, 20s));
            pointerTaken();
        }
        if (c.toolbarStays)
            EXPECT_FALSE(happensWithin([&] { return tile->toolbar()->isHidden(); }, 600ms));
        else
            EXPECT_TRUE(spinUntil([&] { return tile->toolbar()->isHidden(); }, 3s));
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->windowTitle() == QStringLiteral("Snapshot"))
                top->close();
        ASSERT_TRUE(spinUntil([&] { return w->childWindows().openChildWindows(kSnapshotWindow) == 0; }, 10s));
    }
}

// The grid changes while a tile's toolbar slides out; shown again, the
// toolbar has both rows, each where it belongs and wholly inside it.
TEST(MainWindowTiles, TheToolbarKeepsBothRowsAfterALayoutSwitchDuringItsSlideOut)
{
    auto server = serverWithChannels(16);
    for (int i = 0; i < 16; ++i) {
        auto capability = std::make_shared<KLNVRChannelCapability>();
        capability->setAudio(true);
        capability->setPtz(true);
        server->channelAt(i)->setMCapability(capability);
    }
    WindowFixture w(server);
    w->switchToLayout(4);
    KLVideoViewController *tile = w->tileOfChannel(0);
    KLTileToolbar &toolbar = *tile->toolbar();
    tile->updateFloatingBtns();
    const std::vector<qint64> tags = toolbar.tags();
    ASSERT_EQ(tags,
              (std::vector<qint64>{Audio, SnapShot, DigitalZoom, InstantPlayback, CameraConfig, CameraInfo, Ptz}));
    QWidget *floating = toolbar.existingButton(SnapShot)->parentWidget();

    pointerEnters(*tile);
    toolbar.finishAnimation();
    ASSERT_EQ(toolbar.floatingViewHeight(), 50) << "one row in layout 4";
    tile->mouseExited({-5, 100});
    ASSERT_TRUE(toolbar.isAnimating());
    w->switchToLayout(16);
    ASSERT_EQ(toolbar.floatingViewHeight(), 100) << "two rows in layout 16";
    toolbar.finishAnimation();
    ASSERT_TRUE(floating->isHidden());

    pointerEnters(*tile);
    toolbar.finishAnimation();
    ASSERT_FALSE(floating->isHidden());
    EXPECT_EQ(floating->height(), 100);
    for (qint64 tag : tags) {
        const QWidget *button = toolbar.existingButton(tag);
        EXPECT_TRUE(floating->rect().contains(button->geometry())) << tag;
        EXPECT_FALSE(button->visibleRegion().isEmpty()) << tag;
        // Four to a row: the three that do not fill one are on top.
        const bool top = tag == Audio || tag == SnapShot || tag == DigitalZoom;
        EXPECT_EQ(wp::ui::frameOf(button).y, top ? 51 : 1) << tag;
    }
}

// What the screen shows of a tile's status icons is what they show drawn
// afresh from the channel now: no change of the channel (here its PTZ
// capabilities, answered after the window opened at login) leaves icons
// drawn from an earlier state on the screen.
TEST(MainWindowTilesSim, StatusIconsOnScreenFollowThePtzCapabilities)
{
    const QuickTimings quick;
    auto scenario = nlohmann::json::parse(gridScenario(4));
    for (auto &channel : scenario["channels"])
        channel["camera"]["ptz"] = true;
    NvrSim sim(scenario.dump());
    // Command 16 fails at login: the tiles show PTZ without continuous move.
    sim.addFault({{"path", "/cgi-bin/ptz.cgi"}, {"body", "empty"}});
    WindowAtLogin w(sim, QStringLiteral("admin"), QStringLiteral("admin-pass"));
    ASSERT_TRUE(w.waitForWindow());
    w->switchToLayout(4);
    const auto iconsOf = [&](int i) { return w->tileOfChannel(i)->cameraStatusView(); };
    const auto screenAgrees = [&] {
        for (int i = 0; i < 4; ++i) {
            if (!screenShowsItAsItIsNow(iconsOf(i)))
                return false;
        }
        return true;
    };
    const auto allChannels = [&](const std::function<bool(const KLNVRChannel &)> &holds) {
        for (int i = 0; i < 4; ++i) {
            const auto channel = w.server->channelAt(i);
            if (!channel || !holds(*channel))
                return false;
        }
        return WindowAtLogin::service().pendingOperationCount() == 0;
    };
    ASSERT_TRUE(spinUntil(
        [&] {
            return allChannels([](const KLNVRChannel &c) { return c.mCapability() && c.mCapability()->ptz(); });
        },
        30s));
    ASSERT_TRUE(spinUntil(screenAgrees, 10s)) << "the window is drawn";
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(iconsOf(i)->currentIconNames().contains(QStringLiteral("INPTZ.png"))) << i;

    // The cameras change (a new name, a fisheye lens): their capabilities are
    // read again, and now command 16 answers.
    sim.clearFaults();
    for (int i = 0; i < 4; ++i) {
        nlohmann::json camera = scenario["channels"][i]["camera"];
        camera["fisheye_type"] = 1;
        sim.control("/sim/channels/" + std::to_string(i),
                    {{"name", "PTZ " + std::to_string(i)}, {"camera", camera}});
    }
    ASSERT_TRUE(spinUntil(
        [&] { return allChannels([](const KLNVRChannel &c) { return c.mPTZCapbility().continuousMove; }); }, 30s));
    ASSERT_TRUE(spinUntilQueuedWorkRan());
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(iconsOf(i)->currentIconNames().contains(QStringLiteral("ConstPTZ.png"))) << i;
    EXPECT_TRUE(spinUntil(screenAgrees, 10s)) << "a tile shows the icons of an earlier state";
}
