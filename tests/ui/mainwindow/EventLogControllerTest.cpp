// The server's events as the main window shows them: the alert the settings
// decide, the list and its window, the red frames and the notify button.
#include "EventLoop.h"
#include "MainWindowTestSupport.h"
#include "ui/eventlog/EventLogWindow.h"
#include "ui/mainwindow/EventLogController.h"
#include "ui/tile/KLVideoViewController.h"
#include "ui/tree/KLSourceListView.h"
#include "ui/widgets/KLCustomizedButton.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTimeZone>
#include <QTreeView>

#include <gtest/gtest.h>

#include <optional>

using namespace std::chrono_literals;
using namespace wp::ui;
using wp::test::logEvent;
using wp::test::serverWithChannels;
using wp::test::spinUntil;
using wp::test::WindowFixture;

namespace {

// Builds every time on one fixed day in UTC, so the list window's date cell for loggedAt(9, 30, 5)
// reads 09:30:05 whatever the machine's time zone.
QDateTime loggedAt(int h, int m, int s)
{
    return QDateTime(QDate(2026, 3, 14), QTime(h, m, s), QTimeZone::utc());
}

} // namespace

TEST(EventLog, AlertFollowsTheSettingsAndStaysQuietInFullScreen)
{
    // In each case, `n` events arrive and the first `d` of them are disk events; `sounds` means
    // one alert play and a lit notify button, and `listed` is the event list's count. For "2 disk
    // events, only event alerts", disk alerts are off and both events are disk events, so nothing
    // sounds, yet both are listed.
    struct Case {
        const char *what;
        bool disk, monitor, redFrame, fullScreen;
        int n, d;
        bool sounds;
        int listed;
    } cases[] = {
        {"3 events, only disk alerts", true, false, true, false, 3, 0, false, 3},
        {"3 events, only event alerts", false, true, true, false, 3, 0, true, 3},
        {"2 disk events, only event alerts", false, true, true, false, 2, 2, false, 2},
        {"full screen", true, true, true, true, 3, 1, false, 3},
        {"red frame off: the alert without a list", true, true, false, false, 3, 1, true, 0},
        {"nothing new", true, true, true, false, 0, 0, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        WindowFixture w(serverWithChannels(4), {{QStringLiteral("notify_hard_disk_event"), c.disk},
                                                {QStringLiteral("notify_monitor_event"), c.monitor},
                                                {QStringLiteral("enable_red_alarm_frame"), c.redFrame}});
        // The full-screen case reaches that state through layout 0, before any event arrives.
        if (c.fullScreen)
            w->switchToLayout(0);
        QList<std::shared_ptr<KLLogEvent>> batch;
        // Sequence numbers 100, 101 and so on and one second apart, so no event replaces another
        // in the list.
        for (int i = 0; i < c.n; ++i)
            batch.append(logEvent(QString::number(100 + i), 1, i < c.d ? QStringLiteral("Disk space is almost full")
                                                                         : QStringLiteral("Motion"),
                                  loggedAt(8, 0, i), i < c.d));
        // The totals are passed beside the batch; the controller is told `d` separately from the
        // events' own disk flags.
        w->eventLog().notifyLogEventUpdate(c.n, c.d, batch);
        EXPECT_EQ(w.alert->plays, c.sounds ? 1 : 0);
        EXPECT_EQ(w->notifyBtn()->isHidden(), !c.sounds);
        if (c.sounds) {
            EXPECT_EQ(w->notifyBtn()->buttonState(), 2);
        }
        EXPECT_EQ(w->eventLog().eventList().count(), c.listed);
        // exists() follows whether any event came, not the count: with the red frame off the list
        // holds nothing but still exists.
        EXPECT_EQ(w->eventLog().eventList().exists(), c.n != 0);
    }
}

TEST(EventLog, RedFrameOnlyOnTheCurrentPage)
{
    WindowFixture w(serverWithChannels(10), {{QStringLiteral("enable_red_alarm_frame"), true}});
    // With layout 4 the ten channels fill pages of four, so channel index 2 is on page 0 and index
    // 6 is on page 1.
    w->switchToLayout(4);
    // The camera numbers in events start at 1 and tile indices at 0, so camera 3 frames tile 2;
    // camera 99 has no tile but is still listed.
    w->eventLog().notifyLogEventUpdate(3, 0,
                            {logEvent("1", 3, "on the page", loggedAt(8, 0, 0)),
                             logEvent("2", 7, "another page", loggedAt(8, 0, 1)),
                             logEvent("3", 99, "no such camera", loggedAt(8, 0, 2))});
    EXPECT_TRUE(w->tileOfChannel(2)->isAlarmFrameShown());
    EXPECT_FALSE(w->tileOfChannel(6)->isAlarmFrameShown());
    EXPECT_EQ(w->eventLog().eventList().count(), 3);

    // The last page holds only two tiles; the lookup stops there.
    w->changeMonitorViewContentToPage(2, 0);
    w->eventLog().notifyLogEventUpdate(2, 0, {logEvent("4", 10, "last tile", loggedAt(8, 1, 0)),
                                   logEvent("5", 1, "first page", loggedAt(8, 1, 1))});
    EXPECT_TRUE(w->tileOfChannel(9)->isAlarmFrameShown());
    EXPECT_FALSE(w->tileOfChannel(0)->isAlarmFrameShown());
}

TEST(EventLog, EventListHoldsEachSequenceNumberOnceNewestFirstUntilClearAll)
{
    WindowFixture w(serverWithChannels(4), {{QStringLiteral("enable_red_alarm_frame"), true}});
    const auto first = logEvent("41", 2, "Motion <b>detected</b>", loggedAt(8, 15, 0));
    const auto second = logEvent("42", 1, "Disk space is almost full", loggedAt(9, 30, 5), true);
    w->eventLog().notifyLogEventUpdate(1, 0, {first});
    // The second batch repeats 41 beside the new 42, so the list grows by one, not two.
    w->eventLog().notifyLogEventUpdate(2, 1, {first, second});
    ASSERT_EQ(w->eventLog().eventList().count(), 2);
    // A record is its sequence number: another record under 41 takes its row.
    w->eventLog().notifyLogEventUpdate(1, 0, {logEvent("41", 2, "Motion <b>detected</b> again", loggedAt(8, 15, 0))});
    ASSERT_EQ(w->eventLog().eventList().count(), 2);

    // The event log window opens only through the notify button, as a user would open it.
    w->customBtnClickedInside(w->notifyBtn());
    EventLogWindow *window = w->eventLog().logEventWindow();
    ASSERT_TRUE(window->isVisible());
    const QAbstractItemModel *rows = window->logOutlineView()->model();
    ASSERT_EQ(rows->rowCount(), 2);
    const auto cell = [&](int row, int column) { return rows->index(row, column).data().toString(); };
    // Row 0 is 42, the newest event; column 1 shows its camera number.
    EXPECT_EQ(cell(0, 0), QStringLiteral("Disk"));
    EXPECT_EQ(cell(0, 1), QStringLiteral("1"));
    EXPECT_EQ(cell(0, 2), QStringLiteral("2026-03-14 09:30:05"));
    EXPECT_EQ(cell(1, 3), QStringLiteral("Motion <b>detected</b> again")) << "server text stays plain";
    EXPECT_EQ(rows->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Date & Time"));
    EXPECT_EQ(window->lbClearAllEvents()->text(),
              QStringLiteral("The system event logs are shown in this dialog. Click \"Clear All\" to delete all logs."));

    // Clear All empties the model the window already shows and hides the notify button with it.
    window->btnEventClearAll()->click();
    EXPECT_EQ(rows->rowCount(), 0);
    EXPECT_TRUE(w->notifyBtn()->isHidden());
    window->btnEventLogClose()->click();
    EXPECT_FALSE(window->isVisible());
}

TEST(EventLog, EachAlertTimerResetsTheNotifyButton)
{
    WindowFixture w(serverWithChannels(1));
    w->eventLog().setNotifyShowDuration(1000ms);
    KLCustomizedButton *button = w->notifyBtn();
    w->eventLog().notifyLogEventUpdate(1, 0, {logEvent("1", 1, "first", loggedAt(8, 0, 0))});
    // Timers fire in the order they fall due, however slow the machine: the
    // second alert comes half-way through the first one's time (its own
    // timer falls due at 1.5 s), the look at 0.95 s comes before the first
    // alert's end and the one at 1.25 s between the two ends.
    std::optional<qint64> beforeSecond, afterSecond, beforeFirstEnd, between;
    // The single-shot lambdas capture locals by reference; giving them this context object drops
    // any still pending when a failed ASSERT leaves the test early.
    QObject timers; // ends them with the test
    QTimer::singleShot(500ms, Qt::PreciseTimer, &timers, [&] {
        beforeSecond = button->buttonState();
        w->eventLog().notifyLogEventUpdate(1, 0, {logEvent("2", 1, "second", loggedAt(8, 0, 1))});
        afterSecond = button->buttonState();
    });
    QTimer::singleShot(950ms, Qt::PreciseTimer, &timers, [&] { beforeFirstEnd = button->buttonState(); });
    QTimer::singleShot(1250ms, Qt::PreciseTimer, &timers, [&] {
        between = button->buttonState();
        // Lights the button again after the first timer's reset, so that the final wait can only
        // pass through the second alert's own reset, due at 1.5 s.
        button->changeButtonStateTo(2);
    });
    // Spinning the event loop is what lets the three timers fire.
    ASSERT_TRUE(spinUntil([&] { return between.has_value(); }));
    EXPECT_EQ(beforeSecond, 2) << "the first alert's time is not over";
    EXPECT_EQ(afterSecond, 2);
    EXPECT_EQ(beforeFirstEnd, 2);
    // The first alert's timer already gives the normal picture back...
    EXPECT_EQ(between, 0);
    EXPECT_FALSE(button->isHidden()) << "the button stays visible";
    // ...and the second one does so again later.
    EXPECT_TRUE(spinUntil([&] { return button->buttonState() == 0; }, 3s));
}

// The server row counts the listed events on the screen as soon as the list
// changes, not the next time something else has the tree drawn.
TEST(EventLog, TheServerRowsCountIsDrawnWhenTheListChanges)
{
    WindowFixture w(serverWithChannels(2), {{QStringLiteral("enable_red_alarm_frame"), true}});
    const QWidget *tree = w->views().monitorSourceList->viewport();
    // Waits for the first drawing before any event, so the later waits can only pass through a
    // redraw that the list change brings.
    ASSERT_TRUE(spinUntil([&] { return wp::test::screenShowsItAsItIsNow(tree); })) << "the window is drawn";

    w->eventLog().notifyLogEventUpdate(2, 0, {logEvent("1", 1, "first", loggedAt(8, 0, 0)),
                                               logEvent("2", 2, "second", loggedAt(8, 0, 1))});
    EXPECT_TRUE(spinUntil([&] { return wp::test::screenShowsItAsItIsNow(tree); }, 5s)) << "two events";

    w->customBtnClickedInside(w->notifyBtn());
    // Clear All lives in the event log window, so the notify button opens it first.
    w->eventLog().logEventWindow()->btnEventClearAll()->click();
    EXPECT_TRUE(spinUntil([&] { return wp::test::screenShowsItAsItIsNow(tree); }, 5s)) << "cleared";
}
