// The time panel's buttons and the date-range panel's check and proposal.
#include "FakeTimePanelDelegates.h"

#include "service/core/KLLog.h"
#include "ui/scene/UiSceneMetrics.h"
#include "ui/timeline/KLPlaybackTimeDetailSettingPanel.h"
#include "ui/timeline/KLPlaybackTimePanelScene.h"

#include <QDateEdit>
#include <QLabel>
#include <QTest>
#include <QTimeEdit>

#include <gtest/gtest.h>

namespace {

// A function-local static list lets the sink lambda below append lines without capturing anything.
// The list lasts for the whole test program.
QStringList &logLines()
{
    static QStringList lines;
    return lines;
}

TEST(PlaybackTimePanelScene, OnlyItsThreeButtonsReachTheDelegate)
{
    // In a 300x150 scene the centre is (150, 75). The case comments give each point relative to
    // it, for example 70 = 150 − 80 and 100 = 75 + 25 for the calendar button.
    KLPlaybackTimePanelScene scene(wp::ui::Size{300, 150}, wp::ui::UiSceneMetrics::shared());
    RecordingTimePanelDelegate delegate;
    scene.setDelegate(&delegate);
    // Before any date is set, the labels show a fixed placeholder date, a zero time and zero
    // milliseconds.
    EXPECT_EQ(scene.lblDate()->text(), QStringLiteral("2014.04.21"));
    EXPECT_EQ(scene.lblTime()->text(), QStringLiteral("00:00:00"));
    EXPECT_EQ(scene.lblMs()->text(), QStringLiteral("000"));

    const struct {
        wp::ui::Point point;
        const char *call; // nullptr: nothing
    } cases[] = {
        {{70, 100}, "calendar"},           // (cx - 80, cy + 25)
        {{100, 97}, "dateBefore"},         // (cx - 50, cy + 22)
        {{200, 97}, "dateAfter"},          // (cx + 50, cy + 22)
        {{150, 90}, nullptr},              // the date label
        {{110, 45}, nullptr},              // the time label
        {{150, 130}, nullptr},             // the panel picture
        {{1, 1}, nullptr},                 // its corner, or the scene behind it
    };
    // The log sink collects what the scene writes while it is clicked. The first line, from the
    // calendar click, names the touched node.
    KLSetLogSink([](const QString &line) { logLines() << line; });
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << ", " << c.point.y);
        delegate.calls.clear();
        scene.mouseDown(c.point);
        EXPECT_EQ(delegate.calls, c.call ? QStringList{QLatin1String(c.call)} : QStringList{});
    }
    // The sink is removed before the checks so that later logging does not go to this list.
    KLSetLogSink(nullptr);
    EXPECT_EQ(logLines().first(), QStringLiteral("TOUCHED NODE NAME:CALENDAR"));

    // With no delegate the click must pass unhandled without a crash; nothing else is checked.
    scene.setDelegate(nullptr);
    scene.mouseDown({70, 100}); // no delegate: nothing to tell
}

class DateRangePanelTest : public ::testing::Test {
protected:
    // Sets the start and end pickers; each date and time has its own editor, so all four are set.
    void choose(const QDateTime &begin, const QDateTime &end)
    {
        panel.datepickerStartDate()->setDate(begin.date());
        panel.datepickerStartTime()->setTime(begin.time());
        panel.datepickerEndDate()->setDate(end.date());
        panel.datepickerEndTime()->setTime(end.time());
    }

    KLPlaybackTimeDetailSettingPanel panel;
    RecordingDateRangeDelegate delegate;
};

// A range is played when it ends after it begins, at most 24 hours later;
// any other is refused with a word that says why, and nothing is sent.
TEST_F(DateRangePanelTest, TakesRangesThatEndAfterTheirBeginWithin24Hours)
{
    panel.setDelegate(&delegate);
    const QDateTime begin(QDate(2014, 3, 5), QTime(8, 7, 6));
    const QString tooLong = QStringLiteral("The range to play may be at most 24 hours long.");
    const QString backwards = QStringLiteral("The end of the range must come after its begin.");
    const struct {
        qint64 seconds;
        QString refusal; // empty: accepted
    } cases[] = {{86400, {}}, {1, {}}, {86401, tooLong}, {0, backwards}, {-7200, backwards}, {-86401, backwards}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.seconds);
        delegate.calls.clear();
        // Each case starts with the warning in the state it expects, so a warning left by the
        // previous case does not decide this case's check.
        panel.lblDurationWarning()->setHidden(c.refusal.isEmpty());
        choose(begin, begin.addSecs(c.seconds));
        panel.btnOKClicked();
        EXPECT_EQ(panel.lblDurationWarning()->isHidden(), c.refusal.isEmpty());
        if (c.refusal.isEmpty()) {
            // The confirm call gets the begin's date with dots and its time with colons. The end
            // is not in the string and arrives only in dateEnd.
            EXPECT_EQ(delegate.calls, QStringList{QStringLiteral("confirm 2014.03.05 08:07:06")});
            EXPECT_EQ(delegate.begin, begin);
            EXPECT_EQ(delegate.end, begin.addSecs(c.seconds)) << "handed on as chosen";
        } else {
            EXPECT_EQ(panel.lblDurationWarning()->text(), c.refusal);
            EXPECT_TRUE(delegate.calls.isEmpty());
        }
        // The static check agrees with the button for every case.
        EXPECT_EQ(KLPlaybackTimeDetailSettingPanel::isPlayableRange(begin, begin.addSecs(c.seconds)),
                  c.refusal.isEmpty());
    }
}

// What the panel proposes, OK takes as it stands: a range longer than 24
// hours (a day with a daylight-saving change, say) is cut to 24 hours.
TEST_F(DateRangePanelTest, ProposedRangesAreOnesOkTakes)
{
    panel.setDelegate(&delegate);
    const struct {
        QDateTime begin;
        QDateTime end;
        QDateTime proposedEnd;
    } cases[] = {
        {QDateTime(QDate(2014, 4, 21), QTime(11, 58, 30)), QDateTime(QDate(2014, 4, 21), QTime(12, 5)),
         QDateTime(QDate(2014, 4, 21), QTime(12, 5))},
        {QDateTime(QDate(2014, 4, 21), QTime(0, 0)), QDateTime(QDate(2014, 4, 22), QTime(0, 0)),
         QDateTime(QDate(2014, 4, 22), QTime(0, 0))},
        {QDateTime(QDate(2014, 4, 21), QTime(6, 0)), QDateTime(QDate(2014, 4, 22), QTime(12, 0)),
         QDateTime(QDate(2014, 4, 22), QTime(6, 0))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.begin.toString(Qt::ISODate).toStdString());
        // A five-day range is left in the pickers and the warning is shown, so proposeRange must
        // replace both the range and the warning.
        choose(c.begin.addDays(-3), c.begin.addDays(2)); // what an earlier use left
        panel.lblDurationWarning()->show();
        panel.proposeRange(c.begin, c.end);
        EXPECT_TRUE(panel.lblDurationWarning()->isHidden());
        delegate.calls.clear();
        panel.btnOKClicked();
        // Exactly one confirm shows that OK accepted the proposed range as it stands. In the third
        // case, 06:00 to 12:00 the next day is 30 hours, so the proposal is cut to 06:00 the next
        // day.
        ASSERT_EQ(delegate.calls.size(), 1);
        EXPECT_EQ(delegate.begin, c.begin);
        EXPECT_EQ(delegate.end, c.proposedEnd);
    }
}

TEST_F(DateRangePanelTest, CancelAndEscapeGoToTheDelegateWhichEndsThePanel)
{
    panel.show();
    // With no delegate, Cancel does nothing, and OK on the two-day range below only shows the
    // warning.
    panel.btnCancelClicked(); // no delegate: nothing happens, the panel stays
    choose(QDateTime(QDate(2014, 3, 5), QTime(0, 0)), QDateTime(QDate(2014, 3, 7), QTime(0, 0)));
    panel.btnOKClicked();
    EXPECT_FALSE(panel.lblDurationWarning()->isHidden());
    EXPECT_TRUE(panel.isVisible());

    panel.setDelegate(&delegate);
    delegate.endPanel = &panel;
    // Escape takes the same path as Cancel: the delegate's cancel runs and, through endPanel,
    // rejects the panel.
    QTest::keyClick(&panel, Qt::Key_Escape);
    EXPECT_EQ(delegate.calls, QStringList{QStringLiteral("cancel")});
    EXPECT_FALSE(panel.isVisible()) << "ended by the delegate, from inside its call";

    panel.show();
    delegate.calls.clear();
    // A 12-hour range passes, and the delegate rejects the panel from inside its confirm call.
    choose(QDateTime(QDate(2014, 3, 5), QTime(0, 0)), QDateTime(QDate(2014, 3, 5), QTime(12, 0)));
    panel.btnOKClicked();
    EXPECT_EQ(delegate.calls, QStringList{QStringLiteral("confirm 2014.03.05 00:00:00")});
    EXPECT_FALSE(panel.isVisible());
}

} // namespace
