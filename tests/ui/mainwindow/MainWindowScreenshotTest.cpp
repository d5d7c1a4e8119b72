// Pictures of the main window for the eye (and the README), against the
// demo scenario: written under the build's screenshot folder.
#include "DemoScreenshotSupport.h"
#include "MainWindowSimSupport.h"
#include "MainWindowTestSupport.h"
#include "SceneViewMeasures.h"
#include "ui/eventlog/EventLogWindow.h"
#include "ui/mainwindow/ChildWindowsController.h"
#include "ui/mainwindow/EventLogController.h"
#include "ui/scene/NodeGraphicsScene.h"
#include "ui/scene/NodeSceneView.h"
#include "ui/tile/KLPictureView.h"
#include "ui/tile/KLVideoViewController.h"

#include <QApplication>
#include <QLabel>
#include <QSlider>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace wp::test;

TEST(MainWindowScreenshot, LiveGridInThreeLayoutsFullScreenAndTheEventLog)
{
    const QuickTimings quick;
    NvrSim sim(quietDemoScenario());
    SimLogin login(sim, QStringLiteral("admin"), QStringLiteral("admin-demo"));
    ASSERT_TRUE(login.ready);
    // Logs in to a simulated recorder running the quiet demo scenario, then opens the main window
    // over that server with red alarm frames enabled.
    WindowFixture w(login.server, {{QStringLiteral("enable_red_alarm_frame"), true}});
    QWidget *window = w->window();

    // Before each grab the test waits for pictures in the tiles and then for queued work to run,
    // so the saved image shows the settled layout.
    ASSERT_TRUE(spinUntil([&] { return picturesShown(*w); }, 30s));
    ASSERT_TRUE(spinUntilQueuedWorkRan());
    saveScreenshotPicture(window->grab(), "main-window-layout-1");

    w->switchToLayout(4);
    ASSERT_TRUE(spinUntil([&] { return picturesShown(*w); }, 30s));
    ASSERT_TRUE(spinUntilQueuedWorkRan());
    saveScreenshotPicture(window->grab(), "main-window-layout-4");

    w->switchToLayout(16);
    ASSERT_TRUE(spinUntil([&] { return picturesShown(*w); }, 30s));
    // Counts the events sent so far, so each wait knows how many must already be in the list.
    int sent = 0;
    for (const auto &[camera, message] : std::vector<std::pair<int, std::string>>{
             {1, "Motion detected"}, {6, "Motion detected"}, {3, "Alarm input 1 triggered"},
             {0, "Disk space is almost full"}, {10, "Video loss"}}) {
        // The client asks for events at most once a second, and only when
        // the server announces one: each event comes a second after the
        // client's last query.
        ASSERT_TRUE(spinUntil([&] {
            const QDateTime last = login.server->mLastQueryLogTime();
            return !last.isValid() || last.msecsTo(QDateTime::currentDateTimeUtc()) > 1000;
        }));
        // Camera 0 is sent as a disk event and every other camera as a motion event, whatever its
        // message says.
        sim.control("/sim/events", {{"type", camera == 0 ? "Disk" : "Motion"}, {"camera", camera},
                                    {"msg", message}});
        ++sent;
        // The event list must reach the count sent so far before the next event goes out; the
        // failure message prints the count actually reached.
        ASSERT_TRUE(spinUntil([&] { return w->eventLog().eventList().count() >= sent; }, 20s)) << w->eventLog().eventList().count();
    }
    EXPECT_EQ(w->eventLog().eventList().count(), 5);
    ASSERT_TRUE(spinUntilQueuedWorkRan());
    saveScreenshotPicture(window->grab(), "main-window-layout-16-events");

    // Layout 0 is grabbed as the full-screen picture; cancelOperation is called once that picture
    // is saved.
    w->switchToLayout(0);
    ASSERT_TRUE(spinUntil([&] { return picturesShown(*w); }, 30s));
    ASSERT_TRUE(spinUntilQueuedWorkRan());
    saveScreenshotPicture(window->grab(), "main-window-full-screen");
    w->cancelOperation();

    w->eventLog().popupLogEventWindow();
    wp::ui::EventLogWindow *log = w->eventLog().logEventWindow();
    log->resize(760, 320);
    // All five events must be rows of the log window's outline before it is grabbed.
    ASSERT_TRUE(spinUntil([&] { return log->logOutlineView()->model()->rowCount() == 5; }));
    ASSERT_TRUE(spinUntilQueuedWorkRan());
    saveScreenshotPicture(log->grab(), "event-log-window");
    w->eventLog().btnCloseLogEventClicked();

    // The child windows a tile opens, over the same server.
    w->switchToLayout(1);
    ASSERT_TRUE(spinUntil([&] { return picturesShown(*w); }, 30s));
    ASSERT_TRUE(spinUntilQueuedWorkRan());
    // The snapshot window opens with channel 0's current image and is found by its title.
    w->popupSnapshotWindow(w->tileOfChannel(0)->video_view()->image());
    QWidget *snapshot = visibleWindowTitled(QStringLiteral("Snapshot"));
    ASSERT_NE(snapshot, nullptr);
    ASSERT_TRUE(spinUntilQueuedWorkRan());
    saveScreenshotPicture(snapshot->grab(), "snapshot-window");
    snapshot->close();

    // Opens the playback window for channel 0 and finds it by the title it shows.
    w->popupPlaybackWindow(login.server, login.server->channelAt(0));
    QWidget *instant = visibleWindowTitled(QStringLiteral("Front Door"));
    ASSERT_NE(instant, nullptr);
    // The range is known from the first picture; a few pictures in, the
    // slider has moved off the middle.
    ASSERT_TRUE(spinUntil([&] {
        const auto *start = instant->findChild<QLabel *>(QStringLiteral("startTimeText"));
        const auto *slider = instant->findChild<QSlider *>(QStringLiteral("timeSeekBar"));
        return start && slider && !start->text().isEmpty() && slider->value() != 600;
    }, 30s));
    ASSERT_TRUE(spinUntilQueuedWorkRan());
    saveScreenshotPicture(instant->grab(), "instant-playback-window");
    // The shuttle's buttons take a hand, measured in its view's pixels.
    const auto *shuttleView = instant->findChild<wp::ui::NodeSceneView *>();
    ASSERT_TRUE(shuttleView && shuttleView->nodeScene() && shuttleView->nodeScene()->model());
    const wp::ui::SceneModel &shuttle = *shuttleView->nodeScene()->model();
    const wp::ui::SceneNode *pointer = shuttle.childNodeWithName(QStringLiteral("PLAYBACK_SHUTTLE"));
    ASSERT_TRUE(pointer);
    for (const wp::ui::SceneNode *button : {pointer->childNodeWithName(QStringLiteral("PLAYBACK_SHUTTLEBTN")),
                                            shuttle.childNodeWithName(QStringLiteral("SHUTTLE_SPEED_MINUS")),
                                            shuttle.childNodeWithName(QStringLiteral("SHUTTLE_SPEED_ADD"))}) {
        ASSERT_TRUE(button);
        const QRectF area = hitAreaOnView(*shuttleView, *button);
        EXPECT_GE(area.width(), 20) << button->name().toStdString();
        EXPECT_GE(area.height(), 20) << button->name().toStdString();
    }
    instant->close();
    // The wait gives the closes time to finish; afterwards neither a snapshot nor an instant
    // playback window may remain open.
    EXPECT_TRUE(spinUntil([&] {
        return w->childWindows().openChildWindows(InstantWindowCloseDelegate::kInstantPlaybackWindow) == 0 &&
               w->childWindows().openChildWindows(InstantWindowCloseDelegate::kSnapshotWindow) == 0;
    }));
}
