// The server's events as the window shows them against the simulator: the
// notify button outlasts the full-screen state.
#include "EventLoop.h"
#include "MainWindowSimSupport.h"
#include "MainWindowTestSupport.h"
#include "ui/eventlog/EventLogWindow.h"
#include "ui/mainwindow/EventLogController.h"
#include "ui/widgets/KLCustomizedButton.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace std::chrono_literals;
using namespace wp::test;
using namespace wp::ui;

namespace {

const QString kAdmin = QStringLiteral("admin");
const QString kAdminPassword = QStringLiteral("admin-pass");

// The simulator's default recorder without events in its log.
std::string quietScenario()
{
    auto scenario = nlohmann::json::parse(NvrSim::defaultScenario());
    scenario.erase("events");
    return scenario.dump();
}

// Turns the event loop until `done` holds. The client asks for the events of
// the time since its last query and skips a query less than a second after
// it: an event that comes that soon is read at the next notice, which the
// long poll is given every 1.5 s meanwhile.
bool untilTheEventsAreRead(const NvrSim &sim, const std::function<bool()> &done)
{
    return spinUntilAsking(
        [&] {
            if (done())
                return true;
            sim.control("/sim/notify", {{"lines", {"1"}}});
            return false;
        },
        30s, 1500ms);
}

} // namespace

// The full-screen state hides the notify button only while it lasts: Escape
// brings back the button the recorder's events lit, in either mode, with or
// without the events listed.
TEST(EventLogSim, LeavingFullScreenBringsBackTheNotifyButton)
{
    const QuickTimings quick;
    const struct {
        const char *what;
        bool playbackMode;
        bool listed;
    } cases[] = {
        {"live, events listed", false, true},
        {"live, events not listed", false, false},
        {"playback, events listed", true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        NvrSim sim; // two events in the log
        WindowAtLogin w(sim, kAdmin, kAdminPassword, {{QStringLiteral("enable_red_alarm_frame"), c.listed}});
        ASSERT_TRUE(w.waitForWindow());
        ASSERT_TRUE(spinUntil([&] { return !w->notifyBtn()->isHidden(); }, 30s)) << "the log's events alert";
        if (c.playbackMode)
            click(*w, kPlaybackTag);

        click(*w, kFullScreenTag);
        ASSERT_TRUE(w->bIsFullScreen());
        EXPECT_TRUE(w->notifyBtn()->isHidden());
        QTest::keyClick(w->window(), Qt::Key_Escape);
        ASSERT_FALSE(w->bIsFullScreen());
        EXPECT_FALSE(w->notifyBtn()->isHidden()) << "a quiet recorder leaves no other way to the event log";

        click(*w, kNotifyTag);
        EXPECT_TRUE(w->eventLog().logEventWindow()->isVisible());
    }
}

// Events that come while the window is in its full-screen state sound no
// alert there; leaving the state shows the button that leads to them.
TEST(EventLogSim, EventsOfTheFullScreenStateShowTheNotifyButtonOnLeaving)
{
    const QuickTimings quick;
    NvrSim sim(quietScenario());
    WindowAtLogin w(sim, kAdmin, kAdminPassword, {{QStringLiteral("enable_red_alarm_frame"), true}});
    ASSERT_TRUE(w.waitForWindow());
    ASSERT_TRUE(spinUntil([] { return WindowAtLogin::service().pendingOperationCount() == 0; }, 30s));
    ASSERT_TRUE(spinUntilQueuedWorkRan());
    ASSERT_TRUE(w->notifyBtn()->isHidden()) << "nothing happened yet";

    click(*w, kFullScreenTag);
    sim.control("/sim/events", {{"camera", 2}, {"msg", "Motion detected"}});
    ASSERT_TRUE(untilTheEventsAreRead(sim, [&] { return w->eventLog().eventList().count() == 1; }));
    EXPECT_TRUE(w->notifyBtn()->isHidden());
    EXPECT_EQ(w.window->alert->plays, 0);

    QTest::keyClick(w->window(), Qt::Key_Escape);
    EXPECT_FALSE(w->notifyBtn()->isHidden());
    EXPECT_EQ(w->notifyBtn()->buttonState(), 0) << "shown, not lit: no alert sounded";
    EXPECT_EQ(w.window->alert->plays, 0);
}
