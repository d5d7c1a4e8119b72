// The server's events as the window shows them against the simulator: the
// notify button outlasts the full-screen state, and the list shows each
// record once, as the event-log store holds it, and counts what it shows.
#include "EventLoop.h"
#include "MainWindowSimSupport.h"
#include "MainWindowTestSupport.h"
#include "service/eventlog/KLLogEvent.h"
#include "service/eventlog/KLNVRLogEventManager.h"
#include "ui/eventlog/EventLogWindow.h"
#include "ui/mainwindow/EventLogController.h"
#include "ui/tree/ChannelTreeModel.h"
#include "ui/tree/ChannelTreesController.h"
#include "ui/widgets/KLCustomizedButton.h"

#include <QPushButton>
#include <QTest>
#include <QTimeZone>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>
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

// One row of the event list as "date time | message", in a sorted list.
using ShownRecords = std::vector<std::string>;

ShownRecords rowsOfTheWindow(const KLMainWindowController &window)
{
    const QAbstractItemModel *rows = window.eventLog().logEventWindow()->logOutlineView()->model();
    ShownRecords shown;
    for (int row = 0; row < rows->rowCount(); ++row)
        shown.push_back((rows->index(row, 2).data().toString() + QStringLiteral(" | ") +
                         rows->index(row, 3).data().toString())
                            .toStdString());
    std::sort(shown.begin(), shown.end());
    return shown;
}

ShownRecords recordsOfTheStore(const WindowAtLogin &w)
{
    ShownRecords held;
    for (const auto &event : WindowAtLogin::service().logEventManager().getLogEventsOfNVR(w.server)) {
        const QString when =
            event->date_time().toTimeZone(QTimeZone::utc()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        held.push_back((when + QStringLiteral(" | ") + event->message()).toStdString());
    }
    std::sort(held.begin(), held.end());
    return held;
}

// The number the server row of the live tree shows beside the server's name.
qint64 serverRowCount(const KLMainWindowController &window)
{
    const ChannelTreeModel *tree = window.channelTrees().monitorTreeModel();
    return tree->serverIndex().data(ChannelTreeModel::BadgeRole).toLongLong();
}

// Turns the event loop until `done` holds, with no notice but the one each
// event brings: the client reads an event whose notice came while a query
// ran, or less than a second after one, with one more query once it may.
bool untilTheEventsAreRead(const std::function<bool()> &done)
{
    return spinUntil(done, 30s);
}

// Opens the event log the way the user does: Close, then the notify button.
void reopenTheEventLog(KLMainWindowController &window)
{
    window.eventLog().logEventWindow()->btnEventLogClose()->click();
    click(window, kNotifyTag);
}

} // namespace

// A window made after the login's first event-log answer was stored (the
// window is made as the login succeeds, while that query may already run)
// lists that answer and lights the notify button as if it had heard it.
TEST(EventLogSim, AWindowMadeAfterTheFirstAnswerTakesItFromTheStore)
{
    const QuickTimings quick;
    NvrSim sim; // two events in the log
    SimLogin login(sim, kAdmin, kAdminPassword);
    ASSERT_TRUE(login.ready);
    ASSERT_EQ(SimLogin::service().logEventManager().getLogEventsOfNVR(login.server).size(), 2);

    WindowFixture w(login.server, {{QStringLiteral("enable_red_alarm_frame"), true}});
    EXPECT_EQ(w->eventLog().eventList().count(), 2);
    EXPECT_FALSE(w->notifyBtn()->isHidden());
    EXPECT_EQ(w.alert->plays, 1);
    EXPECT_EQ(serverRowCount(*w), 2);
}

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
    ASSERT_TRUE(untilTheEventsAreRead([&] { return w->eventLog().eventList().count() == 1; }));
    EXPECT_TRUE(w->notifyBtn()->isHidden());
    EXPECT_EQ(w.window->alert->plays, 0);

    QTest::keyClick(w->window(), Qt::Key_Escape);
    EXPECT_FALSE(w->notifyBtn()->isHidden());
    EXPECT_EQ(w->notifyBtn()->buttonState(), 0) << "shown, not lit: no alert sounded";
    EXPECT_EQ(w.window->alert->plays, 0);
}

// A recorder that sends a sequence number again with a changed record: the
// list shows that number once, with the record the store keeps under it,
// whether the repeat comes in one answer with the first record, in a later
// answer with a new record or alone while the list is open; the server row
// counts the rows.
TEST(EventLogSim, TheListShowsEachSequenceNumberOnceAsTheStoreHoldsIt)
{
    const QuickTimings quick;
    NvrSim sim; // events 1 and 2, "Disk space is almost full" the second
    sim.control("/sim/events", {{"type", "System"}, {"camera", 0}, {"level", 3},
                                {"msg", "Disk space is almost full (96% used)"}, {"seq_num", 2}});
    WindowAtLogin w(sim, kAdmin, kAdminPassword, {{QStringLiteral("enable_red_alarm_frame"), true}});
    ASSERT_TRUE(w.waitForWindow());
    ASSERT_TRUE(spinUntil([&] { return !w->notifyBtn()->isHidden(); }, 30s));
    const auto agrees = [&](const char *when) {
        SCOPED_TRACE(when);
        const ShownRecords shown = rowsOfTheWindow(*w);
        EXPECT_EQ(shown, recordsOfTheStore(w));
        EXPECT_EQ(w->eventLog().eventList().count(), qsizetype(shown.size()));
        EXPECT_EQ(serverRowCount(*w), qint64(shown.size()));
    };

    // The first answer holds number 2 twice.
    click(*w, kNotifyTag);
    ASSERT_EQ(recordsOfTheStore(w).size(), 2u);
    agrees("the first answer");

    // Number 1 again, and a new event: the new one is listed, number 1 changes.
    sim.control("/sim/events", {{"camera", 1}, {"msg", "Motion detected (amended)"}, {"seq_num", 1}});
    sim.control("/sim/events", {{"camera", 2}, {"msg", "Motion detected"}});
    ASSERT_TRUE(untilTheEventsAreRead([&] { return w->eventLog().eventList().count() >= 3; }));
    ASSERT_EQ(recordsOfTheStore(w).size(), 3u);
    agrees("a later answer");

    // Number 3 again, alone, twice: nothing is new, yet the open list shows
    // each change as it comes, and no alert sounds for it.
    ASSERT_TRUE(spinUntil([&] { return w->notifyBtn()->buttonState() == 0; }, 30s)) << "the last alert is over";
    const int plays = w.window->alert->plays;
    for (const char *message : {"Motion detected twice", "Motion detected three times"}) {
        SCOPED_TRACE(message);
        sim.control("/sim/events", {{"camera", 2}, {"msg", message}, {"seq_num", 3}});
        ASSERT_TRUE(untilTheEventsAreRead([&] {
            const ShownRecords shown = rowsOfTheWindow(*w);
            return std::any_of(shown.begin(), shown.end(),
                               [&](const std::string &r) { return r.ends_with(std::string("| ") + message); });
        })) << "the open list still shows the earlier record";
        EXPECT_TRUE(w->eventLog().logEventWindow()->isVisible());
        agrees("left open");
        EXPECT_EQ(w.window->alert->plays, plays);
        EXPECT_EQ(w->notifyBtn()->buttonState(), 0) << "an amended record lights nothing";
        EXPECT_FALSE(w->notifyBtn()->isHidden());
    }
    reopenTheEventLog(*w);
    agrees("reopened");
}
