// The time panel's buttons and the date-range panel's 24-hour check.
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

QStringList &logLines()
{
    static QStringList lines;
    return lines;
}

TEST(PlaybackTimePanelScene, OnlyItsThreeButtonsReachTheDelegate)
{
    KLPlaybackTimePanelScene scene(wp::ui::Size{300, 150}, wp::ui::UiSceneMetrics::shared());
    RecordingTimePanelDelegate delegate;
    scene.setDelegate(&delegate);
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
    KLSetLogSink([](const QString &line) { logLines() << line; });
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << ", " << c.point.y);
        delegate.calls.clear();
        scene.mouseDown(c.point);
        EXPECT_EQ(delegate.calls, c.call ? QStringList{QLatin1String(c.call)} : QStringList{});
    }
    KLSetLogSink(nullptr);
    EXPECT_EQ(logLines().first(), QStringLiteral("TOUCHED NODE NAME:CALENDAR"));

    scene.setDelegate(nullptr);
    scene.mouseDown({70, 100}); // no delegate: nothing to tell
}

class DateRangePanelTest : public ::testing::Test {
protected:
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

TEST_F(DateRangePanelTest, AcceptsRangesOfAtMost24HoursEitherWayRound)
{
    panel.setDelegate(&delegate);
    const QDateTime begin(QDate(2014, 3, 5), QTime(8, 7, 6));
    const struct {
        qint64 seconds;
        bool accepted;
    } cases[] = {{86400, true}, {86401, false}, {-7200, true}, {-86400, true}, {-86401, false}, {0, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.seconds);
        delegate.calls.clear();
        panel.lblDurationWarning()->setHidden(!c.accepted);
        choose(begin, begin.addSecs(c.seconds));
        panel.btnOKClicked();
        EXPECT_EQ(panel.lblDurationWarning()->isHidden(), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(delegate.calls, QStringList{QStringLiteral("confirm 2014.03.05 08:07:06")});
            EXPECT_EQ(delegate.begin, begin);
            EXPECT_EQ(delegate.end, begin.addSecs(c.seconds)) << "handed on as chosen";
        } else {
            EXPECT_TRUE(delegate.calls.isEmpty());
        }
    }
}

TEST_F(DateRangePanelTest, CancelAndEscapeGoToTheDelegateWhichEndsThePanel)
{
    panel.show();
    panel.btnCancelClicked(); // no delegate: nothing happens, the panel stays
    choose(QDateTime(QDate(2014, 3, 5), QTime(0, 0)), QDateTime(QDate(2014, 3, 7), QTime(0, 0)));
    panel.btnOKClicked();
    EXPECT_FALSE(panel.lblDurationWarning()->isHidden());
    EXPECT_TRUE(panel.isVisible());

    panel.setDelegate(&delegate);
    delegate.endPanel = &panel;
    QTest::keyClick(&panel, Qt::Key_Escape);
    EXPECT_EQ(delegate.calls, QStringList{QStringLiteral("cancel")});
    EXPECT_FALSE(panel.isVisible()) << "ended by the delegate, from inside its call";

    panel.show();
    delegate.calls.clear();
    choose(QDateTime(QDate(2014, 3, 5), QTime(0, 0)), QDateTime(QDate(2014, 3, 5), QTime(12, 0)));
    panel.btnOKClicked();
    EXPECT_EQ(delegate.calls, QStringList{QStringLiteral("confirm 2014.03.05 00:00:00")});
    EXPECT_FALSE(panel.isVisible());
}

} // namespace
