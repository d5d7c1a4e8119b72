// The child windows a tile opens: each has its own controller, held until
// its window reports it is done, and the two that block the main window's
// mouse do so while any of them is open.
#include "EventLoop.h"
#include "MainWindowTestSupport.h"
#include "NvrSim.h"
#include "media/playback/KLPlaybackSessionCloser.h"
#include "service/dataservice/KLNotificationCenter.h"
#include "ui/mainwindow/ChildWindowsController.h"

#include <QApplication>
#include <QFile>

#include <gtest/gtest.h>

using wp::test::NvrSim;
using wp::test::serverWithChannels;
using wp::test::spinUntil;
using wp::test::visibleWindowTitled;
using wp::test::WindowFixture;

// Channel index 1 starts with no name; the test then opens one playback window and two snapshot
// windows, and closing one snapshot drops only the snapshot count from 2 to 1, leaving the
// playback count at 1 and the mouse still blocked.
TEST(ChildWindows, ClosingOneReleasesOnlyItsOwnController)
{
    auto server = serverWithChannels(2);
    // With its name empty, the channel is shown below to be named "Camera 2" once its playback
    // window opens, and that name is the title the window is looked up by.
    server->channelAt(1)->setMChannelName(QString());
    WindowFixture w(server);
    QImage picture(320, 180, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);

    w->popupPlaybackWindow(server, server->channelAt(1));
    w->popupSnapshotWindow(picture);
    w->popupSnapshotWindow(picture);
    EXPECT_EQ(server->channelAt(1)->mChannelName(), QStringLiteral("Camera 2"));
    QWidget *instant = visibleWindowTitled(QStringLiteral("Camera 2"));
    QWidget *snapshot = visibleWindowTitled(QStringLiteral("Snapshot"));
    ASSERT_NE(instant, nullptr);
    ASSERT_NE(snapshot, nullptr);
    EXPECT_EQ(w->childWindows().openChildWindows(InstantWindowCloseDelegate::kInstantPlaybackWindow), 1u);
    EXPECT_EQ(w->childWindows().openChildWindows(InstantWindowCloseDelegate::kSnapshotWindow), 2u);
    EXPECT_TRUE(w->childWindows().windowIgnoresMouseEvents());

    snapshot->close();
    // The count changes only after the event loop has run, so it is polled here instead of being
    // read right after close().
    ASSERT_TRUE(spinUntil([&] { return w->childWindows().openChildWindows(InstantWindowCloseDelegate::kSnapshotWindow) == 1; }));
    EXPECT_EQ(w->childWindows().openChildWindows(InstantWindowCloseDelegate::kInstantPlaybackWindow), 1u);
    EXPECT_TRUE(w->childWindows().windowIgnoresMouseEvents()) << "two windows still block it";

    // A kind the window does not know changes nothing.
    QObject stranger;
    w->childWindows().closeAndRelease(7, stranger);
    EXPECT_EQ(w->childWindows().openChildWindows(InstantWindowCloseDelegate::kSnapshotWindow), 1u);

    // The window is looked up again so that the one still open is closed, and not the one the
    // earlier pointer names.
    visibleWindowTitled(QStringLiteral("Snapshot"))->close();
    instant->close();
    // Both counts must reach zero before the mouse is let go.
    ASSERT_TRUE(spinUntil([&] {
        return w->childWindows().openChildWindows(InstantWindowCloseDelegate::kSnapshotWindow) == 0 &&
               w->childWindows().openChildWindows(InstantWindowCloseDelegate::kInstantPlaybackWindow) == 0;
    }));
    EXPECT_FALSE(w->childWindows().windowIgnoresMouseEvents());
}

// The notifications are counted. Two trues followed by one false leave one open, so the mouse
// stays blocked. A second false brings the count to zero. A further false at zero, followed by one
// true, blocks the mouse again, so the count never goes below zero.
TEST(ChildWindows, BlockTheMouseWhileAnyIsOpen)
{
    WindowFixture w(serverWithChannels(1));
    auto &center = KLNotificationCenter::defaultCenter();
    const auto post = [&](bool ignore) {
        center.postNotificationName(ignore ? QStringLiteral("setWindowIgnoresMouseEventsTrue")
                                           : QStringLiteral("setWindowIgnoresMouseEventsFalse"));
    };
    const ChildWindowsController &children = w->childWindows();
    post(true);
    post(true);
    post(false);
    EXPECT_TRUE(children.windowIgnoresMouseEvents()) << "one of two windows is still open";
    post(false);
    EXPECT_FALSE(children.windowIgnoresMouseEvents());
    post(false);
    post(true);
    EXPECT_TRUE(children.windowIgnoresMouseEvents());
}

TEST(ChildWindows, MainWindowGoingFirstTakesItsChildWindowsAlong)
{
    auto server = serverWithChannels(1);
    WindowFixture w(server);
    QImage picture(64, 36, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    w->popupSnapshotWindow(picture);
    w->popupPlaybackWindow(server, server->channelAt(0));
    // Destroying the controller while both child windows are still open must close them as well;
    // the check waits until neither title is visible.
    w.controller.reset();
    EXPECT_TRUE(wp::test::spinUntil([] {
        return !visibleWindowTitled(QStringLiteral("Snapshot")) && !visibleWindowTitled(QStringLiteral("Cam 1"));
    }));
    EXPECT_EQ(visibleWindowTitled(QStringLiteral("Snapshot")), nullptr);
    EXPECT_EQ(visibleWindowTitled(QStringLiteral("Cam 1")), nullptr);
}

TEST(ChildWindows, ClosingTheMainWindowClosesItsInstantPlaybackSessionAtTheServer)
{
    QFile demo(QStringLiteral(WP_DEMO_SCENARIO));
    ASSERT_TRUE(demo.open(QIODevice::ReadOnly));
    // The simulator runs the demo scenario. sessionStates reads the simulator's playback log from
    // its control endpoint, one state string for each session, in log order.
    NvrSim sim(demo.readAll().toStdString());
    const auto sessionStates = [&] {
        std::vector<std::string> states;
        const nlohmann::json log = sim.controlGet("/sim/playback/log");
        for (const auto &session : log.at("sessions"))
            states.push_back(session.at("state").get<std::string>());
        return states;
    };
    auto server = std::make_shared<KLNVRServer>(QStringLiteral("127.0.0.1"), sim.httpPort(), false);
    server->setUserName(QStringLiteral("admin"), QStringLiteral("admin-demo"));
    auto channel = std::make_shared<KLNVRChannel>(QStringLiteral("Front Door"), 0, server);
    channel->setMPlaybackAuthorization(true);
    server->addChannel(channel);
    WindowFixture w(server);
    w->popupPlaybackWindow(server, channel);
    // The log is polled every 50 ms for up to 20 seconds until it shows exactly one open session;
    // on failure the whole log is printed to show what the server saw.
    ASSERT_TRUE(wp::test::spinUntilAsking([&] { return sessionStates() == std::vector<std::string>{"open"}; },
                                          std::chrono::seconds(20), std::chrono::milliseconds(50)))
        << sim.controlGet("/sim/playback/log").dump(1);

    // The user closes the main window; the window deletes its controller.
    w.controller.release()->window()->close();
    // What the program does after its event loop has ended.
    EXPECT_TRUE(KLPlaybackSessionCloser::waitForAll(std::chrono::seconds(20)));
    // Still exactly one session, now closed, so closing the main window ended the session it had
    // opened rather than starting another.
    EXPECT_EQ(sessionStates(), std::vector<std::string>{"closed"});
    EXPECT_EQ(visibleWindowTitled(QStringLiteral("Front Door")), nullptr);
}
