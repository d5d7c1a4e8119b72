// Pictures of the main window for the eye (and the README), against the
// demo scenario: written under the build's screenshot folder.
#include "MainWindowSimSupport.h"
#include "MainWindowTestSupport.h"
#include "eventlog/EventLogWindow.h"
#include "tile/KLPictureView.h"
#include "tile/KLVideoViewController.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace wp::test;

namespace {

std::string demoScenario()
{
    QFile file(QStringLiteral(WP_DEMO_SCENARIO));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    auto scenario = nlohmann::json::parse(file.readAll().toStdString());
    // Events only when the test adds them.
    scenario["event_interval_s"] = 0;
    return scenario.dump();
}

void save(QWidget *window, const char *name)
{
    ASSERT_TRUE(QDir().mkpath(QStringLiteral(WP_SCREENSHOT_DIR)));
    EXPECT_TRUE(window->grab().save(QStringLiteral(WP_SCREENSHOT_DIR "/%1.png").arg(QLatin1String(name))));
}

// Every tile of the shown page that may stream has a picture.
bool picturesShown(const KLMainWindowController &c)
{
    for (qint64 ch = 0; c.tileOfChannel(ch); ++ch) {
        const KLVideoViewController *tile = c.tileOfChannel(ch);
        const auto channel = tile->mainChannel();
        if (!tile->view()->isHidden() && channel && channel->isSettingAble() && channel->mMonitorPermission() &&
            !tile->getFrame())
            return false;
    }
    return true;
}

} // namespace

TEST(MainWindowScreenshot, LiveGridInThreeLayoutsFullScreenAndTheEventLog)
{
    const QuickTimings quick;
    NvrSim sim(demoScenario());
    SimLogin login(sim, QStringLiteral("admin"), QStringLiteral("admin-demo"));
    ASSERT_TRUE(login.ready);
    WindowFixture w(login.server, {{QStringLiteral("enable_red_alarm_frame"), true}});
    QWidget *window = w->window();

    ASSERT_TRUE(spinUntil([&] { return picturesShown(*w); }, 30s));
    spinFor(300ms);
    save(window, "main-window-layout-1");

    w->switchToLayout(4);
    ASSERT_TRUE(spinUntil([&] { return picturesShown(*w); }, 30s));
    spinFor(300ms);
    save(window, "main-window-layout-4");

    w->switchToLayout(16);
    ASSERT_TRUE(spinUntil([&] { return picturesShown(*w); }, 30s));
    for (const auto &[camera, message] : std::vector<std::pair<int, std::string>>{
             {1, "Motion detected"}, {6, "Motion detected"}, {3, "Alarm input 1 triggered"},
             {0, "Disk space is almost full"}, {10, "Video loss"}}) {
        sim.control("/sim/events", {{"type", camera == 0 ? "Disk" : "Motion"}, {"camera", camera},
                                    {"msg", message}});
        // The client asks for the events of the whole seconds since it last
        // asked, and not again within a second: one event per query.
        spinFor(1200ms);
    }
    ASSERT_TRUE(spinUntil([&] { return w->eventList().count() == 5; }, 20s)) << w->eventList().count();
    spinFor(300ms);
    save(window, "main-window-layout-16-events");

    w->switchToLayout(0);
    spinFor(500ms);
    save(window, "main-window-full-screen");
    w->cancelOperation();

    w->popupLogEventWindow();
    wp::ui::EventLogWindow *log = w->logEventWindow();
    log->resize(760, 320);
    spinFor(200ms);
    save(log, "event-log-window");
    w->btnCloseLogEventClicked();

    // The child windows a tile opens, over the same server.
    w->switchToLayout(1);
    ASSERT_TRUE(spinUntil([&] { return picturesShown(*w); }, 30s));
    spinFor(500ms);
    w->popupSnapshotWindow(w->tileOfChannel(0)->video_view()->image());
    QWidget *snapshot = visibleWindowTitled(QStringLiteral("Snapshot"));
    ASSERT_NE(snapshot, nullptr);
    spinFor(300ms);
    save(snapshot, "snapshot-window");
    snapshot->close();

    w->popupPlaybackWindow(login.server, login.server->channelAt(0));
    QWidget *instant = visibleWindowTitled(QStringLiteral("Front Door"));
    ASSERT_NE(instant, nullptr);
    spinFor(5s);
    save(instant, "instant-playback-window");
    instant->close();
    EXPECT_TRUE(spinUntil([&] {
        return w->openChildWindows(InstantWindowCloseDelegate::kInstantPlaybackWindow) == 0 &&
               w->openChildWindows(InstantWindowCloseDelegate::kSnapshotWindow) == 0;
    }));
}
