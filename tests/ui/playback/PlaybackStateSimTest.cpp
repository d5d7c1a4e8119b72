// What the playback panel shows is what the recorder's session does: the
// window against the simulated recorder through restarts, broken and
// finished replies, the speed arrows, mode switches, channel and day
// changes, the alarm filter, a channel the user may not play back, and a
// window closed while a session opens; and what names a channel (the tile's
// title, the tree's selected row) names the one the panel holds.
#include "PlaybackSimRig.h"

#include "media/playback/KLPlaybackTimings.h"
#include "ui/mainwindow/ChannelChangesController.h"
#include "ui/mainwindow/MainWindowSettingsController.h"
#include "ui/mainwindow/MainWindowSheets.h"
#include "ui/mainwindow/ToolbarButtons.h"

#include <QCheckBox>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace std::chrono_literals;
using namespace wp::test;
using wp::ui::PlaybackDay;

namespace {

class PlaybackState : public ::testing::Test {
protected:
    std::optional<PlaybackRig> rig{std::in_place};

    static QString dayDigits() { return QDate::currentDate().toString(QStringLiteral("yyyyMMdd")); }
    // The open session of the day shown plays: the recorder's view.
    static bool plays(const nlohmann::json &session) { return !session.is_null() && session.at("playing") == true; }
};

// A recorder that goes away while a channel plays: the window says that
// playback stopped and shows play; once the recorder is back, play opens a
// new session where the pictures stopped.
TEST_F(PlaybackState, ARecorderThatGoesAwayStopsPlaybackVisiblyAndPlayGoesOnWhereItStopped)
{
    PlaybackRig &r = *rig;
    ASSERT_TRUE(r.login.ready);
    ASSERT_TRUE(r.openToday());
    const PlaybackDay::Window today = PlaybackRig::today();
    r.dragSeekBarTo(9 * 3600);
    r.pressPlay();
    ASSERT_TRUE(spinUntil([&] { return r.pictureShown(); }, 30s));

    r.sim.goDown();
    EXPECT_TRUE(spinUntil([&] { return r.tileStatus() == QStringLiteral("Playback stopped"); }, 20s))
        << r.tileStatus().toStdString();
    EXPECT_FALSE(r.w.timeline().isPlaying()) << "the button shows play";
    const QString stoppedAt = r.w.timeLabel();
    ASSERT_TRUE(stoppedAt.startsWith(QStringLiteral("09:0"))) << stoppedAt.toStdString();

    r.sim.comeBack();
    r.pressPlay();
    ASSERT_TRUE(r.waitForRecorder([&] { return plays(r.openOver(today)); })) << r.sessions().dump();
    EXPECT_EQ(PlaybackRig::seekTimes(r.session(today)).value(0),
              dayDigits() + QString(stoppedAt).remove(QLatin1Char(':')))
        << r.session(today).dump();
    EXPECT_TRUE(spinUntil([&] { return r.tileStatus().isEmpty() && r.w.timeline().isPlaying(); }, 30s));
}

// A reply the recorder ends before the end of what the session plays, while
// the session still plays there, is a failure; what is left of the session
// is closed.
TEST_F(PlaybackState, AReplyThatEndsEarlyStopsPlaybackAndClosesTheSession)
{
    PlaybackRig &r = *rig;
    ASSERT_TRUE(r.login.ready);
    ASSERT_TRUE(r.openToday());
    r.sim.control("/sim/playback/stream-faults", {{"end_after", 15}, {"times", -1}});
    r.pressPlay();
    EXPECT_TRUE(spinUntil([&] { return r.tileStatus() == QStringLiteral("Playback stopped"); }, 30s))
        << r.tileStatus().toStdString();
    EXPECT_FALSE(r.w.timeline().isPlaying());
    EXPECT_TRUE(r.waitForRecorder([&] { return r.openNow().empty(); })) << r.openNow().dump();
}

// The end of the recordings is no failure: the window and the recorder's
// session both stand paused at the end.
TEST_F(PlaybackState, PlayingToTheEndOfTheRangeStopsThereWithoutAFailure)
{
    PlaybackRig &r = *rig;
    ASSERT_TRUE(r.login.ready);
    ASSERT_TRUE(r.openToday());
    const QDate yesterday = QDate::currentDate().addDays(-1);
    const QDateTime begin = QDateTime(yesterday, QTime(12, 0, 0), Qt::UTC).toLocalTime();
    const PlaybackDay::Window range{begin, begin.addSecs(5)};
    ASSERT_TRUE(r.w->playbackPanel().playbackDateSettingsPanelComfirmDateWithString(
        PlaybackDay::label(yesterday), QStringLiteral("12:00:00"), range.start, range.end));
    ASSERT_TRUE(r.waitForRecorder([&] { return !r.openOver(range).is_null(); }));
    r.pressPlay();
    ASSERT_TRUE(spinUntil([&] { return r.pictureShown(); }, 30s));
    ASSERT_TRUE(r.waitForRecorder([&] {
        const nlohmann::json s = r.openOver(range);
        return !s.is_null() && s.at("playing") == false && s.at("position_ms") >= range.end.toMSecsSinceEpoch() - 1000;
    })) << r.openNow().dump();
    EXPECT_TRUE(spinUntil([&] { return !r.w.timeline().isPlaying(); })) << "the button shows play";
    EXPECT_TRUE(r.tileStatus().isEmpty()) << r.tileStatus().toStdString();
    EXPECT_TRUE(r.w.timeLabel().startsWith(QStringLiteral("12:00:0"))) << r.w.timeLabel().toStdString();
}

// Each press of a speed arrow, and a drag of the shuttle, changes what the
// session plays; the label shows what the recorder took.
TEST_F(PlaybackState, SpeedArrowsAndShuttleChangeTheSessionAndTheLabelShowsWhatItPlays)
{
    PlaybackRig &r = *rig;
    ASSERT_TRUE(r.login.ready);
    ASSERT_TRUE(r.openToday());
    const PlaybackDay::Window today = PlaybackRig::today();
    r.dragSeekBarTo(10 * 3600); // backwards from the day's start would stop at once
    r.pressPlay();
    ASSERT_TRUE(r.waitForRecorder([&] { return plays(r.openOver(today)); }));
    const auto playsAt = [&](int speed, int direction) {
        return r.waitForRecorder([&] {
            const nlohmann::json s = r.openOver(today);
            return plays(s) && s.at("speed") == speed && s.at("direction") == direction;
        }, 10s);
    };
    const struct {
        const char *press; // the arrow, or nullptr for a drag of the shuttle to its right end
        int speed;
        int direction;
        const char *label;
    } steps[] = {
        {"SHUTTLE_SPEED_ADD", 2, 1, "2.0x"},    {"SHUTTLE_SPEED_MINUS", 1, 1, "1.0x"},
        {"SHUTTLE_SPEED_MINUS", 0, 1, "0.5x"},  {"SHUTTLE_SPEED_MINUS", 1, -1, "-1.0x"},
        {"SHUTTLE_SPEED_ADD", 0, -1, "-0.5x"},  {"SHUTTLE_SPEED_ADD", 1, 1, "1.0x"},
        {nullptr, 4, 1, "4.0x"},                {"SHUTTLE_SPEED_MINUS", 3, 1, "3.0x"},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.label);
        if (step.press) {
            r.pressOnTimeline(step.press);
        } else {
            const wp::ui::SceneNode *bar = r.w.timeline().childNodeWithName(QStringLiteral("SHUTTLEBAR"));
            ASSERT_TRUE(bar);
            r.dragShuttleTo(bar->position().x + 55);
        }
        EXPECT_TRUE(playsAt(step.speed, step.direction)) << r.openOver(today).dump();
        EXPECT_TRUE(spinUntil([&] { return r.speedLabel() == QString::fromLatin1(step.label); }))
            << r.speedLabel().toStdString();
    }
}

// Back from live mode the panel is as it was left: play opens a session of
// the channel at the time shown.
TEST_F(PlaybackState, BackFromLiveModePlayReopensTheChannelAtTheTimeShown)
{
    PlaybackRig &r = *rig;
    ASSERT_TRUE(r.login.ready);
    ASSERT_TRUE(r.openToday());
    const PlaybackDay::Window today = PlaybackRig::today();
    r.dragSeekBarTo(10 * 3600);
    r.pressPlay();
    ASSERT_TRUE(spinUntil([&] { return r.pictureShown(); }, 30s));

    r.w->monitorBtnClicked();
    ASSERT_TRUE(r.waitForRecorder([&] { return r.openNow().empty(); })) << r.openNow().dump();
    r.w->playbackBtnClicked();
    const QString shown = r.w.timeLabel();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("10:0"))) << shown.toStdString();
    EXPECT_FALSE(r.w.timeline().isPlaying());

    r.sim.control("/sim/playback/log/clear");
    r.pressPlay();
    ASSERT_TRUE(r.waitForRecorder([&] { return plays(r.openOver(today)); })) << r.sessions().dump();
    EXPECT_EQ(PlaybackRig::seekTimes(r.session(today)).value(0), dayDigits() + QString(shown).remove(QLatin1Char(':')));
    EXPECT_TRUE(spinUntil([&] { return r.pictureShown(); }, 30s));
}

// Choosing the playing channel again lets go of it: its session and the
// thumbnails of its day are closed, and the panel shows nothing of it.
TEST_F(PlaybackState, DoubleClickOnThePlayingChannelClosesItsSessionAndThumbnails)
{
    PlaybackRig &r = *rig;
    ASSERT_TRUE(r.login.ready);
    const ThumbnailMaking making;
    ASSERT_TRUE(r.openToday());
    r.pressPlay();
    ASSERT_TRUE(spinUntil([&] { return r.pictureShown(); }, 30s));
    ASSERT_TRUE(r.waitForRecorder([&] { return r.openNow().size() == 2; })) << "the window's and the thumbnails'";

    r.play(0);
    EXPECT_TRUE(r.waitForRecorder([&] { return r.openNow().empty(); }, 15s)) << r.openNow().dump();
    EXPECT_FALSE(r.pictureShown());
    EXPECT_EQ(r.w.timeLabel(), QStringLiteral("00:00:00"));
    EXPECT_FALSE(r.w.timeline().isPlaying());
}

// Live mode keeps the channel so that Play resumes it there; back in
// playback mode, a double-click on it chooses it afresh, as on any other
// channel: its day opens with its lists, and Play plays it. Every time.
TEST_F(PlaybackState, BackFromLiveModeADoubleClickOnTheChannelOpensItsDay)
{
    PlaybackRig &r = *rig;
    ASSERT_TRUE(r.login.ready);
    const PlaybackDay::Window today = PlaybackRig::today();
    const QString name = r.login.server->channelAt(0)->mChannelName();
    click(*r.w, wp::ui::kPlaybackTag);
    r.doubleClickRow(0);
    ASSERT_TRUE(r.waitForSession(today));
    for (int attempt = 1; attempt <= 3; ++attempt) {
        SCOPED_TRACE(attempt);
        r.pressPlay();
        ASSERT_TRUE(r.waitForRecorder([&] { return plays(r.openOver(today)); })) << r.openNow().dump();
        click(*r.w, wp::ui::kMonitorTag);
        ASSERT_TRUE(r.waitForRecorder([&] { return r.openNow().empty(); })) << r.openNow().dump();
        click(*r.w, wp::ui::kPlaybackTag);
        EXPECT_EQ(r.title(), name) << "kept for Play";
        EXPECT_EQ(r.selectedRows(), QStringList{name});

        r.sim.clearLog();
        r.doubleClickRow(0);
        EXPECT_EQ(r.w->playbackPanel().currentPlaybackChannel(), r.login.server->channelAt(0));
        EXPECT_EQ(r.title(), name);
        EXPECT_EQ(r.selectedRows(), QStringList{name});
        EXPECT_EQ(r.w.dateLabel(), PlaybackDay::label(QDate::currentDate()));
        ASSERT_TRUE(r.waitForRecorder([&] { return !r.openOver(today).is_null(); })) << r.sessions().dump();
        ASSERT_TRUE(r.waitForLists());
        EXPECT_TRUE(r.listedDays().contains(today.start.date().toString(Qt::ISODate)))
            << r.listedDays().join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(r.w.timeline().arrayTimeFileName().isEmpty()) << "its recordings are drawn";
    }
    r.pressPlay();
    EXPECT_TRUE(r.waitForRecorder([&] { return plays(r.openOver(today)); })) << r.openNow().dump();
}

// However the panel lets go of its channel, nothing shown names it any more:
// neither the tile's title nor a selected row of the tree, nor bars or a time
// of it; and Play then asks the recorder for nothing.
TEST(PlaybackLetGo, AfterALetGoNothingNamesTheChannel)
{
    const struct Case {
        const char *how;
        bool filtered; // the trees list only channels with a camera and the right
        std::function<void(PlaybackRig &)> letGo;
    } cases[] = {
        {"a second double-click on it", false, [](PlaybackRig &r) { r.doubleClickRow(0); }},
        // The recorder's word on the right, as the service passes it on.
        {"its playback right taken", true,
         [](PlaybackRig &r) {
             r.login.server->channelAt(0)->setMPlaybackAuthorization(false);
             r.w->channelChanges().notifyPlaybackPermissionChanged(0, r.login.server);
         }},
        {"its camera removed", true, [](PlaybackRig &r) { r.sim.control("/sim/channels/0", {{"camera", nullptr}}); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        PlaybackRig r;
        ASSERT_TRUE(r.login.ready);
        if (c.filtered) {
            r.w->sheets().chbDisplayUnAuthen->setChecked(false);
            r.w->sheets().chbDisplayUnConfigure->setChecked(false);
            r.w->settings().btnSettingsOKClicked();
        }
        click(*r.w, wp::ui::kPlaybackTag);
        EXPECT_TRUE(r.title().isEmpty()) << "nothing chosen yet, yet the title says " << r.title().toStdString();
        const QString name = r.login.server->channelAt(0)->mChannelName();
        r.doubleClickRow(0);
        ASSERT_TRUE(r.waitForSession(PlaybackRig::today()));
        ASSERT_TRUE(r.waitForLists());
        EXPECT_EQ(r.title(), name);
        EXPECT_EQ(r.selectedRows(), QStringList{name});

        c.letGo(r);
        ASSERT_TRUE(spinUntil([&] { return !r.w->playbackPanel().currentPlaybackChannel(); }, 30s));
        EXPECT_TRUE(r.title().isEmpty()) << r.title().toStdString();
        EXPECT_TRUE(r.selectedRows().isEmpty()) << r.selectedRows().join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(r.w.timeline().arrayTimeFileName().isEmpty());
        EXPECT_TRUE(r.w.timeline().arrayTimeAlarmFileName().isEmpty());
        EXPECT_EQ(r.w.timeLabel(), QStringLiteral("00:00:00"));
        EXPECT_FALSE(r.pictureShown());
        ASSERT_TRUE(r.waitForRecorder([&] { return r.openNow().empty(); })) << r.openNow().dump();

        const std::size_t sessions = r.sessions().size();
        r.pressPlay();
        EXPECT_FALSE(r.w.timeline().isPlaying());
        EXPECT_FALSE(r.w->playbackPanel().session()) << "nothing to ask the recorder with";
        ASSERT_TRUE(spinUntilQueuedWorkRan());
        EXPECT_EQ(r.sessions().size(), sessions) << r.sessions().dump();
        EXPECT_TRUE(r.title().isEmpty());
    }
}

// The tree's rows built anew (another channel's right taken, with the
// settings that hide channels without it) still select the row of the
// channel that plays on.
TEST(PlaybackLetGo, ATreeRebuiltWhileAChannelPlaysSelectsItsRowAgain)
{
    PlaybackRig r;
    ASSERT_TRUE(r.login.ready);
    r.w->sheets().chbDisplayUnAuthen->setChecked(false);
    r.w->settings().btnSettingsOKClicked();
    click(*r.w, wp::ui::kPlaybackTag);
    const QString name = r.login.server->channelAt(0)->mChannelName();
    r.doubleClickRow(0);
    ASSERT_TRUE(r.waitForSession(PlaybackRig::today()));
    const QPersistentModelIndex before = r.w->channelTrees().playbackTreeModel()->channelIndex(0);

    r.login.server->channelAt(1)->setMPlaybackAuthorization(false);
    r.w->channelChanges().notifyPlaybackPermissionChanged(1, r.login.server);
    ASSERT_FALSE(before.isValid()) << "the rows were built anew";
    EXPECT_EQ(r.w->playbackPanel().currentPlaybackChannel(), r.login.server->channelAt(0));
    EXPECT_EQ(r.selectedRows(), QStringList{name});
    EXPECT_EQ(r.title(), name);
    EXPECT_FALSE(r.openOver(PlaybackRig::today()).is_null()) << r.openNow().dump();
}

// The alarm filter plays what the timeline shows: the alarm recordings only.
TEST_F(PlaybackState, AlarmFilterPlaysTheAlarmRecordingsOnly)
{
    PlaybackRig &r = *rig;
    ASSERT_TRUE(r.login.ready);
    ASSERT_TRUE(r.openToday());
    r.w->playbackPanel().btnDateBeforeclicked();
    const PlaybackDay::Window yesterday = PlaybackDay::window(QDate::currentDate().addDays(-1));
    ASSERT_TRUE(r.waitForRecorder([&] { return !r.openOver(yesterday).is_null(); }));

    r.w->playbackPanel().alarmRecording();
    r.pressPlay();
    ASSERT_TRUE(r.waitForRecorder([&] {
        const nlohmann::json s = r.openOver(yesterday);
        return plays(s) && s.at("alarm_only") == true;
    })) << r.openNow().dump();
    ASSERT_TRUE(spinUntil([&] { return r.pictureShown(); }, 30s));
    EXPECT_TRUE(r.w.timeLabel().startsWith(QStringLiteral("12:0"))) << r.w.timeLabel().toStdString();
    // The session without the filter closes on its own way, not before the
    // new one's pictures.
    EXPECT_TRUE(r.waitForRecorder([&] { return r.openNow().size() == 1; })) << r.openNow().dump();
}

// Another day starts on the placeholder, not on the day before's last picture.
TEST_F(PlaybackState, ADayStepShowsNoPictureOfTheDayBefore)
{
    PlaybackRig &r = *rig;
    ASSERT_TRUE(r.login.ready);
    ASSERT_TRUE(r.openToday());
    r.pressPlay();
    ASSERT_TRUE(spinUntil([&] { return r.pictureShown(); }, 30s));
    r.w->playbackPanel().btnDateBeforeclicked();
    EXPECT_EQ(r.w.timeLabel(), QStringLiteral("00:00:00"));
    EXPECT_FALSE(r.pictureShown());
    ASSERT_TRUE(spinUntilQueuedWorkRan());
    EXPECT_FALSE(r.pictureShown());
}

// A range across midnight played past it: the date and the timeline follow
// the day of the time played.
TEST_F(PlaybackState, ARangeAcrossMidnightShowsTheDayOfTheTimePlayed)
{
    PlaybackRig &r = *rig;
    ASSERT_TRUE(r.login.ready);
    ASSERT_TRUE(r.openToday());
    const QDate today = QDate::currentDate();
    const QDateTime begin(today.addDays(-1), QTime(23, 59, 57));
    const PlaybackDay::Window range{begin, begin.addSecs(60)};
    ASSERT_TRUE(r.w->playbackPanel().playbackDateSettingsPanelComfirmDateWithString(
        PlaybackDay::label(today.addDays(-1)), QStringLiteral("23:59:57"), range.start, range.end));
    EXPECT_EQ(r.w.dateLabel(), PlaybackDay::label(today.addDays(-1)));
    ASSERT_TRUE(r.waitForRecorder([&] { return !r.openOver(range).is_null(); }));
    r.pressPlay();
    ASSERT_TRUE(spinUntil([&] { return r.w.timeLabel().startsWith(QStringLiteral("00:00:0")); }, 30s))
        << r.w.timeLabel().toStdString();
    EXPECT_EQ(r.w.dateLabel(), PlaybackDay::label(today));
    EXPECT_EQ(r.w.timeline().playbackDate(), PlaybackDay::window(today).start) << "the bar's day";
    const nlohmann::json s = r.openOver(range);
    ASSERT_FALSE(s.is_null());
    EXPECT_EQ(QString::fromStdString(s.at("position").get<std::string>()).left(8),
              today.toString(QStringLiteral("yyyyMMdd")));
}

// A time outside the range that plays is refused with a word, before the
// recorder is asked; the panel keeps showing where the session is.
TEST_F(PlaybackState, ATimeOutsideANarrowedRangeIsRefusedWithAWord)
{
    PlaybackRig &r = *rig;
    ASSERT_TRUE(r.login.ready);
    ASSERT_TRUE(r.openToday());
    const QDate yesterday = QDate::currentDate().addDays(-1);
    const PlaybackDay::Window range{QDateTime(yesterday, QTime(11, 58, 30)), QDateTime(yesterday, QTime(12, 5))};
    ASSERT_TRUE(r.w->playbackPanel().playbackDateSettingsPanelComfirmDateWithString(
        PlaybackDay::label(yesterday), QStringLiteral("11:58:30"), range.start, range.end));
    ASSERT_TRUE(r.waitForRecorder([&] { return !r.openOver(range).is_null(); }));

    r.dragSeekBarTo(15 * 3600 + 10 * 60 + 20);
    EXPECT_EQ(r.tileStatus(), QStringLiteral("Choose a time between 11:58:30 and 12:04:59."));
    EXPECT_EQ(r.w.timeLabel(), QStringLiteral("11:58:30")) << "where the session stands";
    r.pressPlay();
    ASSERT_TRUE(r.waitForRecorder([&] { return plays(r.openOver(range)); }));
    EXPECT_TRUE(PlaybackRig::seekTimes(r.session(range)).isEmpty()) << r.session(range).dump();
    ASSERT_TRUE(spinUntil([&] { return r.pictureShown(); }, 30s));
    EXPECT_TRUE(r.tileStatus().isEmpty()) << "the word goes with the next picture";
}

// A channel the user may not play back says so and asks the recorder for
// nothing of it.
TEST(PlaybackRights, AChannelWithoutThePlaybackRightSaysSoAndAsksNothing)
{
    PlaybackRig r("UTC", "viewer", "viewer-pass");
    ASSERT_TRUE(r.login.ready);
    r.enterPlayback();
    r.sim.clearLog();
    r.sim.control("/sim/playback/log/clear");
    r.play(1);
    EXPECT_EQ(r.tileStatus(), QStringLiteral("You have no permission to play back this channel."));
    EXPECT_FALSE(r.w.timeline().isUserPermitted());
    spinFor(1s); // nothing marks a request that is not made
    EXPECT_TRUE(r.sim.controlGet("/sim/playback/log").at("unmatched").empty());
    EXPECT_EQ(r.listRequests(), 0);
    EXPECT_EQ(r.tileStatus(), QStringLiteral("You have no permission to play back this channel."));

    // The channel the user may play back plays.
    r.play(0);
    EXPECT_TRUE(r.tileStatus().isEmpty());
    EXPECT_TRUE(r.waitForRecorder([&] { return !r.openOver(PlaybackRig::today()).is_null(); }));
}

// A window closed while its session opens (the recorder answers late)
// leaves nothing open at the recorder once the program's end has waited
// for its sessions, and makes no thumbnails.
TEST(PlaybackClose, AWindowClosedWhileItsSessionOpensLeavesNothingOpen)
{
    PlaybackRig r;
    ASSERT_TRUE(r.login.ready);
    const ThumbnailMaking making;
    r.enterPlayback();
    // The recorder holds the open, unanswered and not yet carried out,
    // until the window has gone.
    r.sim.control("/sim/playback/faults", {{"cmd", "open"}, {"hold", true}});
    r.play(0);
    ASSERT_TRUE(spinUntilAsking([&] { return r.sim.controlGet("/sim/faults/held").at("held") == 1; }));
    ASSERT_TRUE(r.sessions().empty());
    r.w.controller.reset();
    r.sim.control("/sim/faults/release");
    EXPECT_TRUE(KLPlaybackSessionCloser::waitForAll(10s));
    EXPECT_TRUE(r.waitForRecorder([&] { return r.openNow().empty(); }, 10s)) << r.openNow().dump();
    spinFor(2s); // a thumbnail session would open about now
    EXPECT_TRUE(r.openNow().empty()) << r.openNow().dump();
    EXPECT_EQ(r.sessions().size(), 1u) << r.sessions().dump();
}

} // namespace
