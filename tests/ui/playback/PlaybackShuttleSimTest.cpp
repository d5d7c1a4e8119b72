// The timeline's shuttle and time against the simulated recorder while no
// session is open, or while the recorder refuses what was asked: the label,
// the pointer and the time shown are what the session holds, and a press of
// Play asks the recorder for exactly that.
#include "PlaybackSimRig.h"

#include "ui/playback/PlaybackShuttle.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

#include <optional>

using namespace std::chrono_literals;
using namespace wp::test;
using wp::media::PlaybackSession;
using wp::ui::PlaybackDay;

namespace {

// Two days ago the first camera kept an hour from midnight on its own card
// (an edge span, which no recording list names) and recorded from noon to
// 13:00: the lists say the day starts at noon, the recorder plays from midnight.
std::string scenarioWithAnEdgeMorning()
{
    auto scenario = nlohmann::json::parse(playbackScenario());
    scenario["recordings"].push_back(
        {{"channel", 1}, {"type", "edge"}, {"days_ago", 2}, {"start", "00:00:00"}, {"end", "01:00:00"}});
    scenario["recordings"].push_back(
        {{"channel", 1}, {"type", "normal"}, {"days_ago", 2}, {"start", "12:00:00"}, {"end", "13:00:00"}});
    return scenario.dump();
}

class PlaybackShuttleSim : public ::testing::Test {
protected:
    std::optional<PlaybackRig> rig{std::in_place};

    // The open session over `range` at the recorder plays (or stands) at that motion.
    bool recorderAt(const PlaybackDay::Window &range, bool playing, int speed, int direction) const
    {
        return rig->waitForRecorder([&] {
            const nlohmann::json s = rig->openOver(range);
            return !s.is_null() && s.at("playing") == playing && s.at("speed") == speed &&
                   s.at("direction") == direction;
        });
    }
    // Where the shuttle's pointer stands for a signed speed shown.
    double markOf(double shownSpeed) const
    {
        const KLTimeSliderLayer &timeline = rig->w.timeline();
        return timeline.centralPoint() + timeline.scaleRate() * 120.0 * 0.0625 * shownSpeed;
    }
    double pointerX() const { return rig->w.timeline().childNodeWithName(QStringLiteral("SHUTTLE"))->position().x; }
    // The x of the timeline's shuttle bar at which a drag asks for that signed speed.
    double xOfShuttleSpeed(double speed) const
    {
        KLTimeSliderLayer &timeline = rig->w.timeline();
        const auto *bar =
            dynamic_cast<const wp::ui::SpriteNode *>(timeline.childNodeWithName(QStringLiteral("SHUTTLEBAR")));
        const double barX = bar->position().x;
        const double reach = timeline.scaleRate() * bar->size().width / 2;
        const double divisor = speed < 0 ? (barX - reach - 1) / 180 : (barX + reach - 1) / 180;
        return barX + speed * divisor;
    }
    // The session fails: the recorder refuses the open of the day before.
    void failTheDayBefore()
    {
        PlaybackRig &r = *rig;
        r.sim.control("/sim/playback/faults", {{"cmd", "open"}, {"code", -2}});
        r.w->playbackPanel().btnDateBeforeclicked();
        ASSERT_TRUE(spinUntil([&] { return r.state() == PlaybackRig::State::Failed; }, 30s));
        ASSERT_EQ(r.tileStatus(), QStringLiteral("Playback stopped"));
    }
};

// A drag of the shuttle while the session stands failed: the label shows a
// speed the session plays and the pointer stands at its mark once let go, so
// the play button riding on it is where it always is and plays that speed.
TEST_F(PlaybackShuttleSim, ADragWithoutAnOpenSessionShowsWhatPlayWillAskFor)
{
    PlaybackRig &r = *rig;
    ASSERT_TRUE(r.login.ready);
    ASSERT_TRUE(r.openToday());
    failTheDayBefore();
    r.dragSeekBarTo(10 * 3600); // backwards from the day's start would end at once

    r.dragShuttleTo(xOfShuttleSpeed(-3.2));
    EXPECT_EQ(r.speedLabel(), QStringLiteral("-3.0x"));
    EXPECT_NEAR(pointerX(), markOf(-3), 1e-3) << "at the mark of what the session will play";

    r.pressPlay();
    const PlaybackDay::Window yesterday = PlaybackDay::window(QDate::currentDate().addDays(-1));
    EXPECT_TRUE(recorderAt(yesterday, true, 3, -1)) << r.openNow().dump();
    EXPECT_EQ(r.speedLabel(), QStringLiteral("-3.0x"));
}

// Live mode and back keeps the motion chosen while no session was open, not
// the one the last session played.
TEST_F(PlaybackShuttleSim, LiveModeAndBackKeepsTheMotionChosenWithoutASession)
{
    PlaybackRig &r = *rig;
    ASSERT_TRUE(r.login.ready);
    ASSERT_TRUE(r.openToday());
    const PlaybackDay::Window today = PlaybackRig::today();
    r.pressOnTimeline("SHUTTLE_SPEED_ADD");
    ASSERT_TRUE(recorderAt(today, false, 2, 1)) << r.openNow().dump();
    r.dragSeekBarTo(9 * 3600);
    r.sim.control("/sim/playback/stream-faults", {{"end_after", 15}, {"cut_frame", true}});
    r.pressPlay();
    ASSERT_TRUE(spinUntil([&] { return r.tileStatus() == QStringLiteral("Playback stopped"); }, 30s));
    ASSERT_TRUE(spinUntil([&] { return r.openSessions() == 0; }, 30s));

    const wp::ui::SceneNode *bar = r.w.timeline().childNodeWithName(QStringLiteral("SHUTTLEBAR"));
    r.dragShuttleTo(bar->position().x - 55);
    EXPECT_EQ(r.speedLabel(), QStringLiteral("-4.0x"));
    r.w->monitorBtnClicked();
    r.w->playbackBtnClicked();
    EXPECT_EQ(r.speedLabel(), QStringLiteral("-4.0x"));
    EXPECT_NEAR(pointerX(), markOf(-4), 1e-3);

    r.pressPlay();
    EXPECT_TRUE(recorderAt(today, true, 4, -1)) << r.openNow().dump();
}

// A speed the recorder refuses fails the session; the label then shows the
// motion the session played, which is what Play asks for again.
TEST_F(PlaybackShuttleSim, ARefusedSpeedLeavesTheLabelOnWhatPlayAsksFor)
{
    PlaybackRig &r = *rig;
    ASSERT_TRUE(r.login.ready);
    ASSERT_TRUE(r.openToday());
    const PlaybackDay::Window today = PlaybackRig::today();
    r.sim.control("/sim/playback/faults", {{"cmd", "speed"}, {"code", -8}});
    r.pressOnTimeline("SHUTTLE_SPEED_ADD");
    ASSERT_TRUE(spinUntil([&] { return r.state() == PlaybackRig::State::Failed; }, 30s));
    EXPECT_EQ(r.speedLabel(), QStringLiteral("1.0x"));
    EXPECT_NEAR(pointerX(), markOf(1), 1e-3);

    r.pressPlay();
    EXPECT_TRUE(recorderAt(today, true, 1, 1)) << r.openNow().dump();
    EXPECT_EQ(r.speedLabel(), QStringLiteral("1.0x"));
}

// Playing at 1.0x forward, a drag of the shuttle to the left whose turn the
// recorder refuses: refused during the drag (its speed steps after the
// refusal ask for nothing), or after the release (the drag's new speed was
// taken before the turn). Either way the session stops, and the label, the
// pointer and the next Play are on what played, not on a faster forward.
TEST_F(PlaybackShuttleSim, ADragWhoseTurnIsRefusedLeavesTheShuttleOnWhatPlayed)
{
    for (bool refusedDuringTheDrag : {true, false}) {
        SCOPED_TRACE(refusedDuringTheDrag ? "refused during the drag" : "refused after the release");
        rig.reset();
        rig.emplace();
        PlaybackRig &r = *rig;
        ASSERT_TRUE(r.login.ready);
        ASSERT_TRUE(r.openToday());
        const PlaybackDay::Window today = PlaybackRig::today();
        r.dragSeekBarTo(10 * 3600);
        r.pressPlay();
        ASSERT_TRUE(recorderAt(today, true, 1, 1)) << r.openNow().dump();
        r.sim.control("/sim/playback/faults", {{"cmd", "rew"}, {"code", -8}});

        KLTimeSliderLayer &timeline = r.w.timeline();
        const std::optional<wp::ui::Point> from = PlaybackRig::pointOn(timeline, QStringLiteral("SHUTTLE"));
        ASSERT_TRUE(from);
        timeline.mouseDown(*from);
        if (refusedDuringTheDrag) {
            // Backwards at 1x: the turn alone goes to the recorder.
            timeline.mouseDragged({xOfShuttleSpeed(-1.5), from->y});
            ASSERT_TRUE(spinUntil([&] { return r.state() == PlaybackRig::State::Failed; }, 30s));
        } else {
            // Forward at 2x first: a new speed is on its way before the turn.
            timeline.mouseDragged({xOfShuttleSpeed(2.5), from->y});
            for (double speed = 2; speed > -1.5; speed -= 0.5)
                timeline.mouseDragged({xOfShuttleSpeed(speed), from->y});
        }
        for (double speed = -2; speed >= -4.5; speed -= 0.5)
            timeline.mouseDragged({xOfShuttleSpeed(speed), from->y});
        timeline.mouseUp({xOfShuttleSpeed(-4.5), from->y});
        ASSERT_TRUE(spinUntil([&] { return r.state() == PlaybackRig::State::Failed; }, 30s));
        // The close follows the refusal on its own time.
        ASSERT_TRUE(r.waitForRecorder([&] { return !r.session(today, "closed").is_null(); }))
            << r.openNow().dump();
        // What the recorder heard after the play: the refused turn, alone or after the new speed.
        const QStringList words = PlaybackRig::words(r.session(today, "closed"));
        const QStringList afterPlay = words.mid(words.lastIndexOf(QStringLiteral("play")) + 1);
        EXPECT_EQ(afterPlay.mid(afterPlay.size() - 2), (QStringList{"rew", "close"})) << words.join(' ').toStdString();
        EXPECT_EQ(afterPlay.contains(QStringLiteral("speed")), !refusedDuringTheDrag) << words.join(' ').toStdString();
        EXPECT_EQ(r.w->playbackPanel().session()->failureCode(), PlaybackSession::kNothingThere);
        EXPECT_EQ(r.tileStatus(), QStringLiteral("Playback stopped"));
        EXPECT_EQ(r.speedLabel(), QStringLiteral("1.0x"));
        EXPECT_NEAR(pointerX(), markOf(1), 1e-3);
        EXPECT_EQ(r.w->playbackPanel().wantedMotion(), (wp::media::PlaybackMotion{1, 1}));

        r.pressPlay();
        EXPECT_TRUE(recorderAt(today, true, 1, 1)) << r.openNow().dump();
        EXPECT_EQ(r.speedLabel(), QStringLiteral("1.0x"));
    }
}

// Paused at a time the alarm recordings do not cover, the alarm filter's new
// session is sent there: the recorder lands on the next alarm recording, or
// refuses a time after the last one and stays where its open put it (at the
// first). Either way the panel shows where it stands before anything plays,
// also when the recording lists are on their way at the switch.
TEST_F(PlaybackShuttleSim, AFilterSwitchWhilePausedInAGapShowsWhereTheRecorderStands)
{
    const struct {
        const char *what;
        int second;
        bool listsOnTheirWay;
        const char *status;
    } cases[] = {
        {"before the alarm recordings", 9 * 3600 + 49 * 60 + 18, false, ""},
        {"before them, the lists on their way", 9 * 3600 + 49 * 60 + 18, true, ""},
        {"after them", 15 * 3600, false, "There is no recording at 15:00:00 or later."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        rig.reset();
        rig.emplace();
        PlaybackRig &r = *rig;
        ASSERT_TRUE(r.login.ready);
        ASSERT_TRUE(r.openToday());
        r.w->playbackPanel().btnDateBeforeclicked();
        const PlaybackDay::Window yesterday = PlaybackDay::window(QDate::currentDate().addDays(-1));
        ASSERT_TRUE(r.waitForSession(yesterday));
        ASSERT_TRUE(r.waitForLists());
        r.dragSeekBarTo(c.second);
        const QString asked = QTime(0, 0).addSecs(c.second).toString(QStringLiteral("HH:mm:ss"));
        ASSERT_EQ(r.w.timeLabel(), asked);
        ASSERT_TRUE(r.waitForRecorder([&] {
            const nlohmann::json s = r.openOver(yesterday);
            return !s.is_null() && QString::fromStdString(s.at("position").get<std::string>()).mid(8) ==
                                       QString(asked).remove(QLatin1Char(':'));
        })) << "recorded: the recorder stands there " << r.openNow().dump();
        ASSERT_TRUE(spinUntil([&] { return r.w->playbackPanel().session()->isSettled(); }));

        // The lists asked for again come only once the new session has
        // settled; the regular filter asks for the normal lists again and
        // plays what played.
        r.sim.addFault({{"path", "/cgi-bin/rec_file.cgi"}, {"hold", true}});
        if (c.listsOnTheirWay)
            r.w->playbackPanel().menuRecordingtType()->actions().value(2)->trigger();
        r.w->playbackPanel().menuRecordingtType()->actions().value(1)->trigger();
        ASSERT_TRUE(r.waitForRecorder([&] {
            const nlohmann::json s = r.openOver(yesterday);
            return !s.is_null() && s.at("alarm_only") == true &&
                   s.at("position").get<std::string>().substr(8) == "120000";
        })) << r.openNow().dump();
        ASSERT_TRUE(spinUntil([&] { return r.w->playbackPanel().session()->isSettled(); }));
        ASSERT_TRUE(r.releaseHeldLists());
        EXPECT_TRUE(spinUntil([&] { return r.w.timeLabel() == QStringLiteral("12:00:00"); }, 10s))
            << r.w.timeLabel().toStdString();
        EXPECT_EQ(r.w.dateLabel(), PlaybackDay::label(yesterday.start.date()));
        EXPECT_FALSE(r.w.timeline().isPlaying());
        EXPECT_EQ(r.tileStatus(), QLatin1String(c.status));
    }
}

// A day whose lists start at noon shows noon; Play starts there, although
// the recorder would play the camera's own morning first. Pressed before
// the lists are in, Play waits for them: where playing starts does not
// depend on when they come.
TEST(PlaybackShuttleOpening, PlayStartsWhereTheDayShowsItStartsWheneverItsListsCome)
{
    const struct {
        const char *what;
        bool listsHeld; // the recorder holds the day's lists until after the press
    } cases[] = {
        {"the lists in before the press", false},
        {"the press before the lists", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        PlaybackRig r("UTC", "admin", "admin-pass", scenarioWithAnEdgeMorning());
        ASSERT_TRUE(r.login.ready);
        ASSERT_TRUE(r.openToday());
        ASSERT_TRUE(r.waitForLists());
        if (c.listsHeld)
            r.sim.addFault({{"path", "/cgi-bin/rec_file.cgi"}, {"hold", true}});
        r.w->playbackPanel().btnDateBeforeclicked();
        r.w->playbackPanel().btnDateBeforeclicked();
        const QDate day = QDate::currentDate().addDays(-2);
        const PlaybackDay::Window range = PlaybackDay::window(day);
        ASSERT_TRUE(r.waitForSession(range));
        if (c.listsHeld) {
            ASSERT_EQ(r.w.timeLabel(), QStringLiteral("00:00:00")) << "nothing listed yet";
            r.pressPlay();
            EXPECT_TRUE(r.w.timeline().isPlaying()) << "the press shows at once";
            ASSERT_TRUE(r.releaseHeldLists());
        } else {
            ASSERT_TRUE(r.waitForLists());
            ASSERT_EQ(r.w.timeLabel(), QStringLiteral("12:00:00"));
            r.pressPlay();
        }

        ASSERT_TRUE(r.waitForRecorder([&] {
            const nlohmann::json s = r.openOver(range);
            return !s.is_null() && s.at("playing") == true;
        })) << r.openNow().dump();
        EXPECT_EQ(PlaybackRig::seekTimes(r.session(range)).join(QLatin1Char(' ')).toStdString(),
                  (day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("120000")).toStdString())
            << r.session(range).dump();
        ASSERT_TRUE(spinUntil([&] { return r.pictureShown(); }, 30s));
        EXPECT_TRUE(r.w.timeLabel().startsWith(QStringLiteral("12:0"))) << r.w.timeLabel().toStdString();
    }
}

// A Play that waits for the lists goes with a pause or with live mode, as a
// play given to the session would; through a switch to the alarm filter it
// waits for that filter's lists, which say where the new session starts.
TEST(PlaybackShuttleOpening, APlayWaitingForTheListsGoesWithAPauseOrLiveModeAndOutlastsAFilterSwitch)
{
    enum class Then { Pause, LiveMode, AlarmFilter };
    const struct {
        const char *what;
        Then then;
    } cases[] = {
        {"a pause", Then::Pause},
        {"live mode", Then::LiveMode},
        {"the alarm filter", Then::AlarmFilter},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        PlaybackRig r;
        ASSERT_TRUE(r.login.ready);
        ASSERT_TRUE(r.openToday());
        ASSERT_TRUE(r.waitForLists());
        r.sim.addFault({{"path", "/cgi-bin/rec_file.cgi"}, {"hold", true}});
        r.w->playbackPanel().btnDateBeforeclicked();
        const PlaybackDay::Window yesterday = PlaybackDay::window(QDate::currentDate().addDays(-1));
        ASSERT_TRUE(r.waitForSession(yesterday));
        r.pressPlay();
        ASSERT_TRUE(r.w.timeline().isPlaying());
        switch (c.then) {
        case Then::Pause: r.pressPlay(); break;
        case Then::LiveMode: r.w->monitorBtnClicked(); break;
        case Then::AlarmFilter: r.w->playbackPanel().alarmRecording(); break;
        }
        const int heard = r.listsHeard();
        ASSERT_TRUE(r.releaseHeldLists());
        ASSERT_TRUE(spinUntil([&] { return r.listsHeard() > heard; }, 30s));

        const wp::media::PlaybackSession *session = r.w->playbackPanel().session();
        ASSERT_TRUE(session);
        if (c.then != Then::AlarmFilter) {
            EXPECT_FALSE(session->wantsToPlay());
            EXPECT_FALSE(r.w.timeline().isPlaying());
            if (c.then == Then::LiveMode) {
                EXPECT_TRUE(r.waitForRecorder([&] { return r.openNow().empty(); })) << r.openNow().dump();
            }
            continue;
        }
        ASSERT_TRUE(r.waitForRecorder([&] {
            const nlohmann::json s = r.openOver(yesterday);
            return !s.is_null() && s.at("alarm_only") == true && s.at("playing") == true;
        })) << r.openNow().dump();
        ASSERT_TRUE(spinUntil([&] { return r.pictureShown(); }, 30s));
        EXPECT_TRUE(r.w.timeLabel().startsWith(QStringLiteral("12:0"))) << r.w.timeLabel().toStdString();
    }
}

} // namespace
