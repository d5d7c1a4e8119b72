// The playback panel against the simulated recorder, with the real service,
// session managers and export: what the recorder is asked, and what the
// window shows of its answers.
#include "MovieReader.h"
#include "PlaybackSimRig.h"
#include "SceneViewMeasures.h"
#include "media/export/ExportWriterWorker.h"
#include "media/export/KLExportMediaManager.h"
#include "ui/startup/TerminationSignals.h"
#include "ui/playback/ExportProgressPanel.h"
#include "ui/playback/PlaybackExportController.h"
#include "media/playback/KLPlaybackSessionCloser.h"
#include "ui/playback/PlaybackDay.h"
#include "ui/scene/NodeGraphicsScene.h"
#include "ui/scene/NodeSceneView.h"
#include "ui/scene/SpriteNode.h"
#include "ui/timeline/KLPlaybackTimeDetailSettingPanel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTime>
#include <QTimeEdit>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>

using namespace std::chrono_literals;
using namespace wp::test;
using wp::ui::PlaybackDay;

namespace {

class PlaybackSim : public ::testing::Test {
protected:
    std::optional<PlaybackRig> rig{std::in_place};
};

TEST_F(PlaybackSim, TreeDoubleClickOpensTodayPicturesFollowAndMonitorModeClosesIt)
{
    PlaybackRig &r = *rig;
    ASSERT_TRUE(r.login.ready);
    r.enterPlayback();
    r.sim.clearLog();
    r.play(0);
    const PlaybackDay::Window today = PlaybackDay::window(QDate::currentDate());
    ASSERT_TRUE(r.waitForSession(today)) << r.sessions().dump();
    EXPECT_TRUE(spinUntil([&] { return r.listedDays().contains(today.start.date().toString(Qt::ISODate)); }, 30s))
        << r.listedDays().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(r.w.dateLabel(), PlaybackDay::label(QDate::currentDate()));

    // The shuttle's play button.
    r.w->playbackPanel().startPlayback();
    ASSERT_TRUE(spinUntil([&] { return r.pictureShown(); }, 30s)) << r.sessions().dump();
    EXPECT_TRUE(r.playing());
    const QString first = r.w.timeLabel();
    ASSERT_TRUE(spinUntil([&] { return r.w.timeLabel() != first; }, 30s)) << "the time label follows the pictures";
    EXPECT_TRUE(QTime::fromString(r.w.timeLabel(), QStringLiteral("HH:mm:ss")).isValid()) << r.w.timeLabel().toStdString();

    r.w->monitorBtnClicked();
    EXPECT_TRUE(r.waitForSession(today, "closed")) << r.sessions().dump();
    EXPECT_TRUE(spinUntil([&] { return !r.pictureShown(); })) << "the tile shows its placeholder again";
    ASSERT_TRUE(spinUntilQueuedWorkRan());
    EXPECT_EQ(r.w.timeLabel().size(), 8);
    EXPECT_FALSE(r.pictureShown()) << "the tile shows its placeholder again";
}

TEST_F(PlaybackSim, SeekBarReleaseSeeksPauseAndPlayFromPause)
{
    PlaybackRig &r = *rig;
    ASSERT_TRUE(r.login.ready);
    ASSERT_TRUE(r.openToday());
    const PlaybackDay::Window today = PlaybackRig::today();

    // A seek needs the session's stream: the shuttle's play button first.
    r.w->playbackPanel().startPlayback();
    ASSERT_TRUE(spinUntil([&] { return r.pictureShown(); }, 30s));

    // Drag the seek bar to 00:30:15 and let go.
    KLTimeSliderLayer &timeline = r.w.timeline();
    auto *seekBar = dynamic_cast<wp::ui::SpriteNode *>(timeline.childNodeWithName(QStringLiteral("SEEKBAR")));
    ASSERT_TRUE(seekBar);
    const double target =
        timeline.timeSegMinX() + (1815.5 / 86400) * (double(timeline.timeSegMaxX()) - timeline.timeSegMinX());
    timeline.mouseDown({seekBar->position().x, 40});
    for (double x = seekBar->position().x + 2; x < target; x += 2)
        timeline.mouseDragged({x, 40});
    timeline.mouseDragged({target, 40});
    EXPECT_EQ(r.w.timeLabel(), QStringLiteral("00:30:15")) << "a drag shows its time";
    timeline.mouseUp({target, 40});
    const std::string expected =
        (QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("003015")).toStdString();
    EXPECT_TRUE(spinUntil([&] { return r.lastSeek(today) == expected; }, 30s))
        << r.lastSeek(today) << r.session(today).dump();

    // Paused, the shuttle asks for 4x backwards: the session takes it at
    // once, and Play sends speed and direction again before it plays.
    r.w->playbackPanel().pausePlayback();
    ASSERT_TRUE(spinUntil([&] { return r.state() == PlaybackRig::State::Paused; }, 30s));
    r.w->playbackPanel().playDirectionChaged(-1);
    r.w->playbackPanel().speedChanged(4);
    ASSERT_TRUE(spinUntil([&] { return r.w->playbackPanel().session()->isSettled(); }, 30s));
    r.w->playbackPanel().startPlayback();
    ASSERT_TRUE(spinUntil([&] { return r.playing(); }, 30s)) << r.session(today).dump();
    const QStringList words = PlaybackRig::words(r.session(today));
    const qsizetype pause = words.lastIndexOf(QStringLiteral("pause"));
    ASSERT_GE(pause, 0) << words.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(words.mid(words.size() - 3), (QStringList{"speed", "rew", "play"}))
        << words.join(QLatin1Char(' ')).toStdString();
    const nlohmann::json all = PlaybackRig::commands(r.session(today));
    EXPECT_EQ(all.at(all.size() - 3).at("args").value("speed", ""), "4");
    EXPECT_EQ(r.session(today).at("direction"), -1);
}

// A drag of the seek bar in the window while pictures keep arriving: the bar
// stays under the pointer in steps of 3 px, also when the pointer leaves the
// timeline, and playback goes on where the bar was let go.
TEST_F(PlaybackSim, SeekBarDragWhilePicturesArriveSeeksWhereReleased)
{
    PlaybackRig &r = *rig;
    ASSERT_TRUE(r.login.ready);
    r.w->window()->resize(1280, 800);
    ASSERT_TRUE(r.openToday());
    const PlaybackDay::Window today = PlaybackRig::today();
    r.w->playbackPanel().startPlayback();
    ASSERT_TRUE(spinUntil([&] { return r.pictureShown(); }, 30s));

    auto *skView = r.w->window()->findChild<wp::ui::NodeSceneView *>(QStringLiteral("skView"));
    ASSERT_TRUE(skView);
    QWidget *viewport = skView->viewport();
    KLTimeSliderLayer &timeline = r.w.timeline();
    const wp::ui::SceneNode *seekBar = timeline.childNodeWithName(QStringLiteral("SEEKBAR"));
    ASSERT_TRUE(seekBar);
    const auto nextPicture = [&] {
        const QImage before = r.w.playbackTile().latestPlaybackImg();
        return spinUntil([&] { return r.w.playbackTile().latestPlaybackImg() != before; }, 30s);
    };
    ASSERT_TRUE(nextPicture());

    QPoint at = onViewport(*skView, {seekBar->position().x, 40});
    sendMouse(viewport, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    for (int step = 0; step < 12; ++step) {
        at += QPoint(3, step < 8 ? 0 : -30); // the last steps go up and off the timeline
        sendMouse(viewport, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
        const double pointerX = skView->nodeScene()->modelPoint(skView->mapToScene(at)).x;
        ASSERT_TRUE(nextPicture()) << step;
        EXPECT_NEAR(seekBar->position().x, pointerX, 1e-6) << "a picture took the bar from the pointer at step " << step;
        const QTime underPointer = QTime(0, 0).addSecs(int((seekBar->position().x - timeline.timeSegMinX()) /
                                                           (double(timeline.timeSegMaxX()) - timeline.timeSegMinX()) *
                                                           86400));
        const QTime shown = QTime::fromString(r.w.timeLabel(), QStringLiteral("HH:mm:ss"));
        EXPECT_LE(std::abs(underPointer.secsTo(shown)), 1)
            << "a picture took the time label from the drag at step " << step << ": " << r.w.timeLabel().toStdString();
    }
    const double releasedX = seekBar->position().x;
    sendMouse(viewport, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);

    const qint64 second = qint64((releasedX - timeline.timeSegMinX()) /
                                 (double(timeline.timeSegMaxX()) - timeline.timeSegMinX()) * 86400);
    const QTime released = QTime(0, 0).addSecs(int(second));
    const std::string expected =
        (QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + released.toString(QStringLiteral("HHmmss")))
            .toStdString();
    EXPECT_TRUE(spinUntilAsking([&] { return r.lastSeek(today) == expected; }, 30s)) << r.lastSeek(today);
    // Pictures follow from the time let go of.
    EXPECT_TRUE(spinUntil([&] {
        const QTime shown = QTime::fromString(r.w.timeLabel(), QStringLiteral("HH:mm:ss"));
        return shown.isValid() && released.secsTo(shown) >= 0 && released.secsTo(shown) < 10;
    }, 30s)) << r.w.timeLabel().toStdString() << " for " << released.toString().toStdString();
}

// A list that arrives for a channel no longer played is not drawn over the
// channel that plays now.
TEST_F(PlaybackSim, ListsOfAnotherChannelAreNotDrawn)
{
    PlaybackRig &r = *rig;
    ASSERT_TRUE(r.login.ready);
    r.enterPlayback();
    r.play(0);
    ASSERT_TRUE(spinUntil([&] { return !r.w.timeline().arrayTimeFileName().isEmpty(); }, 30s));
    for (const QString &file : r.w.timeline().arrayTimeFileName())
        EXPECT_TRUE(file.contains(QStringLiteral("/channel1/"))) << file.toStdString();

    r.play(1);
    EXPECT_TRUE(r.w.timeline().arrayTimeFileName().isEmpty()) << "a new channel starts on a clear timeline";
    ASSERT_TRUE(r.waitForLists());
    // Late answers for the first channel, as the service hands them on.
    for (const bool isAlarm : {false, true})
        emit r.w->serviceBridge()->recFileNamesReceived(0, r.login.server, isAlarm);
    EXPECT_TRUE(r.w.timeline().arrayTimeFileName().isEmpty());
    EXPECT_TRUE(r.w.timeline().arrayTimeAlarmFileName().isEmpty());
}

// The date-range panel opens on the range that plays, which OK takes as it
// stands; a range that ends before it begins is refused there with a word,
// before the recorder is asked anything, and the timeline keeps what it shows.
TEST_F(PlaybackSim, DateRangePanelRefusesAnEndBeforeItsBeginBeforeAnyRequest)
{
    PlaybackRig &r = *rig;
    ASSERT_TRUE(r.login.ready);
    ASSERT_TRUE(r.openToday());
    // Yesterday, with its alarm block.
    r.w->playbackPanel().btnDateBeforeclicked();
    const QDate yesterday = QDate::currentDate().addDays(-1);
    const PlaybackDay::Window played = PlaybackDay::window(yesterday);
    ASSERT_TRUE(r.waitForSession(played)) << r.sessions().dump();
    ASSERT_TRUE(spinUntil([&] { return !r.w.timeline().arrayTimeAlarmDisplay().empty(); }, 30s));
    ASSERT_TRUE(r.waitForLists());
    const std::size_t normalBars = r.w.timeline().arrayTimeDisplay().size();
    const std::size_t alarmBars = r.w.timeline().arrayTimeAlarmDisplay().size();

    KLPlaybackTimeDetailSettingPanel *panel = r.w->playbackPanel().panelPlaybackTimeSetting();
    const auto begin = [panel] {
        return QDateTime(panel->datepickerStartDate()->date(), panel->datepickerStartTime()->time())
            .toString(Qt::ISODate)
            .toStdString();
    };
    const auto end = [panel] {
        return QDateTime(panel->datepickerEndDate()->date(), panel->datepickerEndTime()->time())
            .toString(Qt::ISODate)
            .toStdString();
    };
    const std::string playedStart = played.start.toString(Qt::ISODate).toStdString();
    const std::string playedEnd = played.end.toString(Qt::ISODate).toStdString();
    r.w->playbackPanel().btnCalendarclicked();
    ASSERT_TRUE(spinUntil([&] { return panel->isVisible(); }));
    EXPECT_EQ(begin(), playedStart);
    EXPECT_EQ(end(), playedEnd);
    EXPECT_TRUE(panel->lblDurationWarning()->isHidden());

    // Begin today 11:58:30, end yesterday 12:05:00.
    r.sim.clearLog();
    panel->datepickerStartDate()->setDate(QDate::currentDate());
    panel->datepickerStartTime()->setTime(QTime(11, 58, 30));
    panel->datepickerEndDate()->setDate(yesterday);
    panel->datepickerEndTime()->setTime(QTime(12, 5));
    panel->btnOKClicked();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_FALSE(panel->lblDurationWarning()->isHidden());
    EXPECT_EQ(panel->lblDurationWarning()->text().toStdString(), "The end of the range must come after its begin.");
    ASSERT_TRUE(spinUntilQueuedWorkRan());
    for (const auto &request : r.sim.requests())
        EXPECT_TRUE(request.at("path") != "/cgi-bin/kplay.cgi" && request.at("path") != "/cgi-bin/rec_file.cgi")
            << request.dump();
    EXPECT_EQ(r.w.dateLabel(), PlaybackDay::label(yesterday));
    EXPECT_EQ(r.w.timeline().arrayTimeDisplay().size(), normalBars);
    EXPECT_EQ(r.w.timeline().arrayTimeAlarmDisplay().size(), alarmBars) << "the alarm block stays";
    EXPECT_FALSE(r.session(played).is_null()) << "the day plays on";

    // Opened again, it proposes what plays once more, and OK plays it.
    r.w->playbackPanel().playbackDateSettingsPanelCancel();
    ASSERT_TRUE(spinUntil([&] { return !panel->isVisible(); }));
    r.w->playbackPanel().btnCalendarclicked();
    ASSERT_TRUE(spinUntil([&] { return panel->isVisible(); }));
    EXPECT_EQ(begin(), playedStart);
    EXPECT_EQ(end(), playedEnd);
    panel->btnOKClicked();
    EXPECT_TRUE(spinUntil([&] { return !panel->isVisible(); }));
    EXPECT_TRUE(r.waitForSession(played)) << r.sessions().dump();
}

// The day buttons step by calendar days: each shows its date, opens its
// session from its local midnight to the next, and lists that day and the
// one its end falls on, also on the days of 23 and 25 hours.
struct DayChange {
    const char *zone;
    QDate day;
};

void PrintTo(const DayChange &change, std::ostream *os)
{
    *os << change.zone << ' ' << change.day.toString(Qt::ISODate).toStdString();
}

class PlaybackDaySteps : public ::testing::TestWithParam<DayChange> {};

TEST_P(PlaybackDaySteps, DayBeforeAndAfterStepByCalendarDays)
{
    const DayChange change = GetParam();
    PlaybackRig r(change.zone);
    ASSERT_TRUE(r.login.ready);
    ASSERT_TRUE(r.openToday());
    // The range panel's answer for the whole day before the change.
    const PlaybackDay::Window start = PlaybackDay::window(change.day.addDays(-1));
    ASSERT_TRUE(r.w->playbackPanel().playbackDateSettingsPanelComfirmDateWithString(
        PlaybackDay::label(change.day.addDays(-1)), QStringLiteral("00:00:00"), start.start, start.end));
    ASSERT_TRUE(r.waitForSession(start));
    ASSERT_TRUE(r.waitForLists());

    // Onto the day of the change and off it, both ways.
    const struct {
        int step; // +1 after, -1 before
        int dayOffset;
    } steps[] = {{+1, 0}, {+1, 1}, {-1, 0}, {-1, -1}};
    for (const auto &s : steps) {
        const QDate day = change.day.addDays(s.dayOffset);
        SCOPED_TRACE(day.toString(Qt::ISODate).toStdString());
        r.sim.clearLog();
        if (s.step > 0)
            r.w->playbackPanel().btnDateAfterclicked();
        else
            r.w->playbackPanel().btnDateBeforeclicked();
        EXPECT_EQ(r.w.dateLabel(), PlaybackDay::label(day));
        EXPECT_EQ(r.w.timeLabel(), QStringLiteral("00:00:00"));
        const PlaybackDay::Window window = PlaybackDay::window(day);
        EXPECT_EQ(r.w.timeline().playbackDate(), window.start);
        EXPECT_TRUE(r.waitForSession(window)) << r.sessions().dump();
        // The lists of the day and of the one its end falls on.
        const QStringList expected{day.toString(Qt::ISODate), day.addDays(1).toString(Qt::ISODate)};
        EXPECT_TRUE(spinUntil([&] { return r.listedDays().size() >= 2; }, 30s));
        ASSERT_TRUE(r.waitForLists());
        EXPECT_EQ(r.listedDays(), expected) << r.listedDays().join(QLatin1Char(' ')).toStdString();
    }
    // Each replaced session was closed; the last one plays on.
    EXPECT_TRUE(spinUntil([] { return KLPlaybackSessionCloser::pendingCount() == 0; }, 30s));
    int open = 0;
    for (const auto &session : r.sessions())
        open += session.at("state") == "open" ? 1 : 0;
    EXPECT_EQ(open, 1) << r.sessions().dump();
}

INSTANTIATE_TEST_SUITE_P(DaylightSavingChanges, PlaybackDaySteps,
                         ::testing::Values(DayChange{"UTC", QDate(2014, 3, 30)},
                                           DayChange{"Europe/Berlin", QDate(2014, 3, 30)},
                                           DayChange{"Europe/Berlin", QDate(2014, 10, 26)}),
                         [](const ::testing::TestParamInfo<DayChange> &param) {
                             return std::string(param.param.zone[0] == 'U' ? "Utc" : "Berlin") +
                                    param.param.day.toString(QStringLiteral("yyyyMMdd")).toStdString();
                         });

// A time chosen before the first play, or while paused, is where playing
// starts: the paused session is sent there at once, then its play follows,
// and the first picture is of that time.
TEST_F(PlaybackSim, TimeChosenWhileNothingPlaysIsWherePlayingStarts)
{
    PlaybackRig &r = *rig;
    ASSERT_TRUE(r.login.ready);
    ASSERT_TRUE(r.openToday());
    const PlaybackDay::Window today = PlaybackRig::today();
    const QString day = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    // Seeks while the drag went, the one where it was let go last, speed
    // and direction as the play button sends them, and the play at the end.
    const auto startsAt = [&](const QStringList &words, const QString &time) {
        const QStringList seeks = PlaybackRig::seekTimes(r.session(today));
        return !seeks.isEmpty() && seeks.last() == day + time && words.value(words.size() - 1) == QStringLiteral("play") &&
               words.count(QStringLiteral("play")) == 1 && words.contains(QStringLiteral("speed")) &&
               words.contains(QStringLiteral("ff")) && words.contains(QStringLiteral("seek"));
    };

    r.dragSeekBarTo(11 * 3600 + 58 * 60 + 56);
    EXPECT_EQ(r.w.timeLabel(), QStringLiteral("11:58:56"));
    r.w->playbackPanel().startPlayback();
    ASSERT_TRUE(spinUntil([&] { return r.pictureShown(); }, 30s)) << r.session(today).dump();
    const QStringList words = PlaybackRig::words(r.session(today));
    EXPECT_EQ(words.value(0), QStringLiteral("open"));
    EXPECT_TRUE(startsAt(words.mid(1), QStringLiteral("115856"))) << words.join(QLatin1Char(' ')).toStdString();
    const QTime first = QTime::fromString(r.w.timeLabel(), QStringLiteral("HH:mm:ss"));
    EXPECT_GE(first, QTime(11, 58, 56)) << r.w.timeLabel().toStdString();
    EXPECT_LT(first, QTime(11, 59, 10)) << r.w.timeLabel().toStdString();

    // Paused, then a drag: playing goes on from the dragged time.
    r.w->playbackPanel().pausePlayback();
    ASSERT_TRUE(spinUntil([&] { return r.state() == PlaybackRig::State::Paused; }, 30s));
    r.dragSeekBarTo(15 * 3600 + 10 * 60);
    r.w->playbackPanel().startPlayback();
    ASSERT_TRUE(spinUntil([&] { return r.playing(); }, 30s));
    const QStringList later = PlaybackRig::words(r.session(today));
    EXPECT_TRUE(startsAt(later.mid(later.lastIndexOf(QStringLiteral("pause")) + 1), QStringLiteral("151000")))
        << later.join(QLatin1Char(' ')).toStdString();
    ASSERT_TRUE(spinUntil([&] { return r.w.timeLabel().startsWith(QStringLiteral("15:10")); }, 30s))
        << r.w.timeLabel().toStdString();
}

// The timeline thumbnails of a day are made by a session of their own; leaving
// playback mode ends it instead of letting it seek on through the day.
TEST_F(PlaybackSim, LeavingPlaybackModeClosesTheThumbnailSession)
{
    PlaybackRig &r = *rig;
    ASSERT_TRUE(r.login.ready);
    const ThumbnailMaking making;
    const std::shared_ptr<KLDataServiceThumbnails> &thumbnails = making.service;

    r.enterPlayback();
    r.play(0);
    // The window's session and the grabber's, seeking.
    ASSERT_TRUE(spinUntil(
        [&] { return r.openSessions() == 2 && r.anySessionSeeked(); }, 30s))
        << r.sessions().dump();
    r.w->monitorBtnClicked();
    EXPECT_TRUE(spinUntil([&] { return r.openSessions() == 0; }, 20s)) << r.sessions().dump();
    EXPECT_TRUE(spinUntil(
        [&] { return !thumbnails->hasSnapshotManager() && KLPlaybackSessionCloser::pendingCount() == 0; }, 10s));
}

// An open the recorder refuses leaves the channel stopped, and says so; the
// play button then opens a new session.
TEST_F(PlaybackSim, RefusedOpenSaysStoppedAndPlayOpensANewSession)
{
    PlaybackRig &r = *rig;
    ASSERT_TRUE(r.login.ready);
    r.enterPlayback();
    r.sim.control("/sim/playback/faults", {{"cmd", "open"}, {"code", -2}});
    r.play(0);
    ASSERT_TRUE(spinUntil([&] { return r.tileStatus() == QStringLiteral("Playback stopped"); }, 30s))
        << r.tileStatus().toStdString();
    EXPECT_FALSE(r.playing());
    EXPECT_FALSE(r.w.timeline().isPlaying());

    r.w->playbackPanel().startPlayback();
    const PlaybackDay::Window today = PlaybackDay::window(QDate::currentDate());
    ASSERT_TRUE(r.waitForSession(today)) << r.sessions().dump();
    ASSERT_TRUE(spinUntil([&] { return r.pictureShown(); }, 30s)) << r.session(today).dump();
    EXPECT_EQ(PlaybackRig::words(r.session(today)),
              (QStringList{QStringLiteral("open"), QStringLiteral("speed"), QStringLiteral("ff"),
                           QStringLiteral("play")}));
    EXPECT_TRUE(r.tileStatus().isEmpty()) << r.tileStatus().toStdString();
}

// A stream that breaks off mid-play stops the playback visibly; play opens a
// new session where the pictures stopped, as does choosing the channel again.
TEST_F(PlaybackSim, StreamBrokenOffSaysStoppedAndPlayGoesOnInANewSession)
{
    PlaybackRig &r = *rig;
    ASSERT_TRUE(r.login.ready);
    ASSERT_TRUE(r.openToday());
    const PlaybackDay::Window today = PlaybackRig::today();
    r.dragSeekBarTo(9 * 3600);
    r.sim.control("/sim/playback/stream-faults", {{"end_after", 20}, {"cut_frame", true}});
    r.w->playbackPanel().startPlayback();
    ASSERT_TRUE(spinUntil([&] { return r.tileStatus() == QStringLiteral("Playback stopped"); }, 30s))
        << r.sessions().dump();
    EXPECT_FALSE(r.playing());
    EXPECT_TRUE(spinUntil([&] { return r.openSessions() == 0; }, 30s)) << "what was left of it is closed";
    const QString stoppedAt = r.w.timeLabel();
    ASSERT_TRUE(stoppedAt.startsWith(QStringLiteral("09:00"))) << stoppedAt.toStdString();

    r.sim.control("/sim/playback/log/clear");
    r.w->playbackPanel().startPlayback();
    ASSERT_TRUE(r.waitForSession(today)) << r.sessions().dump();
    ASSERT_TRUE(spinUntil([&] { return r.playing(); }, 30s)) << r.sessions().dump();
    const QString day = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    EXPECT_EQ(PlaybackRig::seekTimes(r.session(today)),
              QStringList{day + QString(stoppedAt).remove(QLatin1Char(':'))})
        << r.session(today).dump();
    EXPECT_TRUE(r.tileStatus().isEmpty());

    // Broken off again: a double-click on the channel opens its next session.
    r.sim.control("/sim/playback/faults", {{"cmd", "pause"}, {"code", -11}});
    r.w->playbackPanel().pausePlayback();
    ASSERT_TRUE(spinUntil([&] { return r.tileStatus() == QStringLiteral("Playback stopped"); }, 30s))
        << r.sessions().dump();
    ASSERT_TRUE(spinUntil([&] { return r.openSessions() == 0; }, 30s));
    r.play(0);
    EXPECT_TRUE(r.waitForSession(today)) << r.sessions().dump();
    EXPECT_TRUE(r.tileStatus().isEmpty());
}

// A stream that falls silent past the client's time-out stops the playback
// the same way, and play goes on in a new session.
TEST_F(PlaybackSim, StalledStreamSaysStoppedOnceItTimesOut)
{
    PlaybackRig &r = *rig;
    ASSERT_TRUE(r.login.ready);
    ASSERT_TRUE(r.openToday());
    const PlaybackDay::Window today = PlaybackRig::today();
    r.sim.control("/sim/playback/stream-faults", {{"stall_after", 10}});
    r.w->playbackPanel().startPlayback();
    ASSERT_TRUE(spinUntil([&] { return r.pictureShown(); }, 30s));
    ASSERT_TRUE(spinUntil([&] { return r.tileStatus() == QStringLiteral("Playback stopped"); }, 60s))
        << r.sessions().dump();
    EXPECT_FALSE(r.playing());
    ASSERT_TRUE(spinUntil([&] { return r.openSessions() == 0; }, 30s));

    r.w->playbackPanel().startPlayback();
    ASSERT_TRUE(r.waitForSession(today)) << r.sessions().dump();
    EXPECT_TRUE(spinUntil([&] { return r.playing(); }, 30s)) << r.sessions().dump();
}

class PlaybackExportSim : public PlaybackSim {
protected:
    void SetUp() override
    {
        PlaybackRig &r = *rig;
        ASSERT_TRUE(r.login.ready);
        ASSERT_TRUE(r.openToday());
    }
    // Asks for an export of yesterday from 12:00:00 UTC on, as the timeline
    // does, and answers the dialog with `path`.
    void exportSeconds(int seconds, const QString &path)
    {
        PlaybackRig &r = *rig;
        const QDateTime begin(QDate::currentDate().addDays(-1), QTime(12, 0), Qt::UTC);
        r.w.timeline().setIsExporting(true);
        ASSERT_TRUE(r.w->playbackPanel().startExportVideoWithBeginDate(begin.toLocalTime(),
                                                                       begin.addSecs(seconds).toLocalTime(),
                                                                       false));
        r.w.savePanel->answer(path);
    }
    bool sheetShown() const { return rig->w->playbackPanel().exportController().panelExportProgress()->isVisible(); }
    QString moviePath(const char *name) const { return rig->w.dir.filePath(QString::fromLatin1(name)); }
};

// An alarm-only export counts what it writes: the alarm recording that
// covers the first 20 s of an 80 s range is all of it, so its progress runs
// up to 100 % (not to the quarter of the range it covers) before the sheet
// closes.
TEST_F(PlaybackExportSim, AlarmOnlyProgressCountsTheRecordingsItWrites)
{
    PlaybackRig &r = *rig;
    // Yesterday's lists, with its alarm minutes from 12:00:00 to 12:10:00.
    r.w->playbackPanel().btnDateBeforeclicked();
    ASSERT_TRUE(spinUntil([&] { return !r.w.timeline().arrayTimeAlarmDisplay().empty(); }, 30s));
    const QDateTime begin(QDate::currentDate().addDays(-1), QTime(12, 9, 40), Qt::UTC);
    const QString path = moviePath("alarms.mp4");
    r.w.timeline().setIsExporting(true);
    ASSERT_TRUE(r.w->playbackPanel().startExportVideoWithBeginDate(begin.toLocalTime(),
                                                                   begin.addSecs(80).toLocalTime(), true));
    r.w.savePanel->answer(path);
    QProgressBar *progress = r.w->playbackPanel().exportController().panelExportProgress()->progressBar();
    int highest = 0;
    ASSERT_TRUE(spinUntil([&] {
        highest = std::max(highest, progress->value());
        return QFile::exists(path) && !r.w.timeline().isExporting() && !sheetShown();
    }, 120s));
    highest = std::max(highest, progress->value());
    EXPECT_GE(highest, 95) << "the last pictures are the last of what is written";
    EXPECT_FALSE(r.w.alert("exportFailureAlert"));
    const MovieSummary movie = readMovie(path);
    ASSERT_TRUE(movie.opened);
    EXPECT_NEAR(movie.videoDuration, 20, 1.5);
}

TEST_F(PlaybackExportSim, RangeIsWrittenToTheChosenMovie)
{
    PlaybackRig &r = *rig;
    const QString path = moviePath("range.mp4");
    exportSeconds(10, path);
    ASSERT_TRUE(r.w->playbackPanel().exportController().exportManager());
    ASSERT_TRUE(spinUntil([&] { return QFile::exists(path) && !r.w.timeline().isExporting() && !sheetShown(); },
                          120s));
    EXPECT_FALSE(r.w.alert("exportFailureAlert"));
    EXPECT_FALSE(r.w.alert("exportEmptyAlert"));
    const MovieSummary movie = readMovie(path);
    ASSERT_TRUE(movie.opened);
    EXPECT_EQ(movie.videoCodec, QStringLiteral("h264"));
    EXPECT_EQ(movie.width, 320);
    EXPECT_EQ(movie.height, 180);
    EXPECT_NEAR(movie.videoDuration, 10, 1.5);
}

// While the recorder holds the export's pictures back: a full-screen change
// keeps the timeline locked, and the sheet's cancel ends the export.
TEST_F(PlaybackExportSim, FullScreenMidExportKeepsTheLockAndCancelEndsIt)
{
    PlaybackRig &r = *rig;
    r.sim.control("/sim/playback/stream-faults", {{"stall_after", 10}});
    const QString path = moviePath("stalled.mp4");
    exportSeconds(60, path);
    ASSERT_TRUE(spinUntil([&] { return sheetShown(); }, 60s)) << "the first picture opens the sheet";
    EXPECT_TRUE(r.w.timeline().isExporting());

    r.w->notifyToogleFullScreen(true);
    EXPECT_TRUE(r.w.timeline().isExporting()) << "the new timeline is locked too";
    r.w->notifyToogleFullScreen(false);
    EXPECT_TRUE(r.w.timeline().isExporting());
    EXPECT_TRUE(sheetShown());

    r.w->playbackPanel().exportController().panelExportProgress()->btnExportCancel()->click();
    EXPECT_TRUE(spinUntil([&] { return !sheetShown() && !r.w.timeline().isExporting(); }, 60s));
    EXPECT_FALSE(r.w.alert("exportFailureAlert"));
}

// A movie that cannot be written (its folder is gone) is told once, with
// where it was to go, and the export's session is closed.
TEST_F(PlaybackExportSim, AnUnwritableMovieShowsOneAlertNamingTheFile)
{
    PlaybackRig &r = *rig;
    const QString path = moviePath("gone/range.mp4");
    exportSeconds(10, path);
    ASSERT_TRUE(spinUntil([&] { return r.w.alert("exportFailureAlert") != nullptr; }, 60s));
    EXPECT_TRUE(spinUntil([&] { return !r.w.timeline().isExporting() && !sheetShown(); }, 30s));
    // Whatever else the failed export was to tell has been told by the time
    // its session is closed at the recorder.
    EXPECT_TRUE(spinUntilAsking([&] {
        int open = 0;
        for (const auto &session : r.sessions())
            open += session.at("state") == "open" ? 1 : 0;
        return open == 1; // the playback session alone
    }, 30s)) << r.sessions().dump();
    ASSERT_TRUE(ExportWriterWorker::waitForAll(30s));
    ASSERT_TRUE(spinUntilQueuedWorkRan());
    const auto alerts = r.w->window()->findChildren<QMessageBox *>(QStringLiteral("exportFailureAlert"));
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.front()->informativeText(),
              QStringLiteral("The movie could not be written to %1.").arg(QDir::toNativeSeparators(path)));
    EXPECT_FALSE(QFile::exists(path));
}

// Closing the window while an export runs asks first; stopping it keeps
// what was written, and every session of the window is closed.
TEST_F(PlaybackExportSim, ClosingTheWindowDuringAnExportAsksAndStopsIt)
{
    PlaybackRig &r = *rig;
    r.sim.control("/sim/playback/stream-faults", {{"stall_after", 10}});
    ASSERT_TRUE(QDir(r.w.dir.path()).mkdir(QStringLiteral("movies")));
    const QString path = moviePath("movies/closing.mp4");
    exportSeconds(60, path);
    ASSERT_TRUE(spinUntil([&] { return sheetShown(); }, 60s));
    ASSERT_TRUE(r.waitForRecorder([&] { return r.openNow().size() == 2; })) << "the panel's and the export's";
    // A window behind a modal sheet would take no close from its title bar.
    EXPECT_EQ(r.w->playbackPanel().exportController().panelExportProgress()->windowModality(), Qt::NonModal);

    const QPointer<QWidget> window = r.w->window();
    window->close();
    QMessageBox *question = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (question = r.w.alert("exportRunningQuestion")) != nullptr; }));
    EXPECT_TRUE(window->isVisible()) << "nothing goes before the user agrees";
    question->button(QMessageBox::Cancel)->click();
    ASSERT_TRUE(spinUntilQueuedWorkRan());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(r.w->playbackPanel().exportController().isExporting());

    window->close();
    ASSERT_TRUE(spinUntil([&] { return (question = r.w.alert("exportRunningQuestion")) != nullptr; }));
    for (QAbstractButton *button : question->buttons())
        if (button->text() == QStringLiteral("Stop Export"))
            button->click();
    ASSERT_TRUE(spinUntil([&] { return window.isNull(); }, 10s));
    r.w.controller.release(); // the window took its controller with it
    EXPECT_TRUE(KLPlaybackSessionCloser::waitForAll(10s));
    EXPECT_TRUE(ExportWriterWorker::waitForAll(10s));
    EXPECT_TRUE(r.waitForRecorder([&] { return r.openNow().empty(); }, 10s)) << r.openNow().dump();
    EXPECT_EQ(QDir(r.w.dir.filePath(QStringLiteral("movies"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("closing.mp4")})
        << "what was written is kept, nothing partial is left";
}

// A termination signal during an export ends the program's windows without
// asking: the export ends without a file, and nothing is left open at the
// recorder, within the bound the program's end keeps.
TEST_F(PlaybackExportSim, ATerminationSignalDuringAnExportClosesEverythingAndLeavesNoPartialFile)
{
    PlaybackRig &r = *rig;
    const TerminationSignals termination(&TerminationSignals::closeEveryWindow);
    r.sim.control("/sim/playback/stream-faults", {{"stall_after", 10}});
    ASSERT_TRUE(QDir(r.w.dir.path()).mkdir(QStringLiteral("movies")));
    exportSeconds(60, moviePath("movies/terminated.mp4"));
    ASSERT_TRUE(spinUntil([&] { return sheetShown(); }, 60s));
    r.pressPlay();
    ASSERT_TRUE(r.waitForRecorder([&] { return r.openNow().size() == 2; })) << "the panel's and the export's";

    const QPointer<QWidget> window = r.w->window();
    ASSERT_EQ(::raise(SIGTERM), 0);
    ASSERT_TRUE(spinUntil([&] { return window.isNull() || !window->isVisible(); }, 10s)) << "closed without asking";
    // Its deferred delete, as the program's end runs it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(window.isNull());
    r.w.controller.release(); // the window took its controller with it
    QElapsedTimer ending;
    ending.start();
    EXPECT_TRUE(KLPlaybackSessionCloser::waitForAll(10s));
    EXPECT_TRUE(ExportWriterWorker::waitForAll(10s));
    EXPECT_LT(ending.elapsed(), 10000);
    EXPECT_TRUE(r.openNow().empty()) << r.openNow().dump();
    EXPECT_TRUE(QDir(r.w.dir.filePath(QStringLiteral("movies"))).entryList(QDir::Files | QDir::Hidden).isEmpty())
        << QDir(r.w.dir.filePath(QStringLiteral("movies"))).entryList(QDir::Files | QDir::Hidden).join(' ').toStdString();
}

// A range without recordings is no server error: the recorder answers its
// open with 60, and the user is told there is nothing to export.
TEST_F(PlaybackExportSim, ARangeWithoutRecordingsSaysThereAreNone)
{
    PlaybackRig &r = *rig;
    const QDateTime begin(QDate::currentDate().addDays(-3), QTime(10, 0));
    const QString path = moviePath("empty.mp4");
    r.w.timeline().setIsExporting(true);
    ASSERT_TRUE(r.w->playbackPanel().startExportVideoWithBeginDate(begin, begin.addSecs(600), false));
    r.w.savePanel->answer(path);
    ASSERT_TRUE(spinUntil([&] { return r.w.alert("exportEmptyAlert") != nullptr; }, 30s));
    EXPECT_EQ(r.w.alert("exportEmptyAlert")->text(), QStringLiteral("There are no recordings in this range."));
    EXPECT_FALSE(r.w.alert("exportFailureAlert"));
    EXPECT_TRUE(spinUntil([&] { return !r.w.timeline().isExporting(); })) << "the timeline takes input again";
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(PlaybackExportSim, SessionRefusedShowsTheAlertAndFreesTheTimeline)
{
    PlaybackRig &r = *rig;
    r.sim.control("/sim/playback/faults", {{"cmd", "open"}, {"code", -5}});
    const QString path = moviePath("refused.mp4");
    exportSeconds(10, path);
    ASSERT_TRUE(spinUntil([&] { return r.w.alert("exportFailureAlert") != nullptr; }, 60s));
    EXPECT_EQ(r.w.alert("exportFailureAlert")->informativeText(), QStringLiteral("Server error. Please try again."));
    EXPECT_TRUE(spinUntil([&] { return !r.w.timeline().isExporting(); }, 30s)) << "the timeline takes input again";
    EXPECT_FALSE(sheetShown());
    EXPECT_FALSE(QFile::exists(path));

    // And a second export goes through.
    r.w.alert("exportFailureAlert")->button(QMessageBox::Ok)->click();
    const QString second = moviePath("second.mp4");
    exportSeconds(5, second);
    EXPECT_TRUE(spinUntil([&] { return QFile::exists(second) && !r.w.timeline().isExporting(); }, 120s));
}

} // namespace
