// PlaybackSession's rules read without a window or a recorder: a scripted
// control answers each command when the test says so, and the session's
// state, motion and position, its signals and the commands it sends are
// what is checked.
#include "EventLoop.h"
#include "ScriptedSessionControl.h"

#include <gtest/gtest.h>

#include <optional>

namespace wp::test {
namespace {

using wp::media::PlaybackMotion;
using wp::media::PlaybackSession;
using State = PlaybackSession::State;

const QDateTime kDayStart(QDate(2014, 4, 21), QTime(0, 0));

QString seekTo(const QDateTime &time)
{
    return QStringLiteral("seek ") + time.toString(QStringLiteral("yyyyMMddHHmmss"));
}

class PlaybackSessionRules : public ::testing::Test {
protected:
    PlaybackSessionRules() { connectSpies(); }

    PlaybackSession::Source day() const { return {3, nullptr, kDayStart, kDayStart.addDays(1), false}; }
    void openPaused()
    {
        session.open();
        script.answerAll();
        ASSERT_EQ(session.state(), State::Paused);
        script.sent.clear();
        motions.clear();
    }
    void connectSpies()
    {
        QObject::connect(&session, &PlaybackSession::motionChanged, [this](PlaybackMotion m) { motions.push_back(m); });
    }

    SessionScript script;
    PlaybackSession session{nullptr, day(), script.maker()};
    std::vector<PlaybackMotion> motions;
};

// A change of motion while open shows once the server has taken all of it;
// the steps between (the new speed before its turn) never show.
TEST_F(PlaybackSessionRules, AMotionShowsOnceTheServerHasTakenIt)
{
    openPaused();
    int settled = 0;
    QObject::connect(&session, &PlaybackSession::settled, [&] {
        EXPECT_TRUE(session.isSettled());
        ++settled;
    });
    session.setMotion({3, -1});
    EXPECT_EQ(session.wantedMotion(), (PlaybackMotion{3, -1}));
    EXPECT_EQ(session.motion(), PlaybackMotion{}) << "not taken yet";
    ASSERT_EQ(script.oldestWaiting(), QStringLiteral("speed 3"));
    script.answer();
    EXPECT_EQ(session.motion(), PlaybackMotion{}) << "half of it";
    ASSERT_EQ(script.oldestWaiting(), QStringLiteral("rew"));
    EXPECT_EQ(settled, 0);
    script.answer();
    EXPECT_EQ(session.motion(), (PlaybackMotion{3, -1}));
    EXPECT_EQ(motions, (std::vector<PlaybackMotion>{{3, -1}}));
    EXPECT_TRUE(session.isSettled());
    EXPECT_EQ(settled, 1) << "told once all of it is taken";
    EXPECT_EQ(session.state(), State::Paused) << "paused, the motion still goes to the server at once";
}

// A speed or turn the server refuses fails the session; what is left of it
// is closed, and the session wants (and shows) the motion the server had
// taken whole before: a change is taken all or not at all, so a new speed
// the server took before refusing its turn is not wanted either, and at an
// open that is the open's own real time forward. The next Play does not
// ask for the refused motion again.
TEST_F(PlaybackSessionRules, ARefusedMotionIsNotWantedAnyMore)
{
    const struct {
        const char *what;
        std::optional<PlaybackMotion> played; // taken before the change; none: asked before the open
        PlaybackMotion asked;
        QStringList taken; // answered OK before the refusal
        const char *refused;
        PlaybackMotion wanted;
    } cases[] = {
        {"a speed", PlaybackMotion{1, -1}, {2, -1}, {}, "speed 2", {1, -1}},
        {"a turn", PlaybackMotion{1, -1}, {1, 1}, {}, "ff", {1, -1}},
        {"a turn after its new speed", PlaybackMotion{1, -1}, {3, 1}, {"speed 3"}, "ff", {1, -1}},
        {"a turn asked before the open", std::nullopt, {4, -1}, {"open", "speed 4"}, "rew", {1, 1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SessionScript freshScript;
        PlaybackSession fresh(nullptr, day(), freshScript.maker());
        std::vector<PlaybackMotion> seen;
        int failures = 0;
        QObject::connect(&fresh, &PlaybackSession::stateChanged, [&](State state) {
            failures += state == State::Failed ? 1 : 0;
        });
        if (c.played) {
            fresh.setMotion(*c.played);
            fresh.open();
            freshScript.answerAll();
            ASSERT_EQ(fresh.motion(), *c.played);
        }
        QObject::connect(&fresh, &PlaybackSession::motionChanged, [&](PlaybackMotion m) { seen.push_back(m); });
        fresh.setMotion(c.asked);
        if (!c.played)
            fresh.open();
        for (const QString &word : c.taken) {
            ASSERT_EQ(freshScript.oldestWaiting(), word);
            freshScript.answer();
        }
        ASSERT_EQ(freshScript.oldestWaiting(), QLatin1String(c.refused));
        freshScript.refuse(PlaybackSession::kNothingThere);
        EXPECT_EQ(fresh.state(), State::Failed);
        EXPECT_EQ(failures, 1);
        EXPECT_EQ(fresh.failureCode(), PlaybackSession::kNothingThere);
        EXPECT_EQ(fresh.wantedMotion(), c.wanted);
        EXPECT_EQ(fresh.motion(), c.wanted);
        if (c.played)
            EXPECT_TRUE(seen.empty()) << "neither the refused motion nor a part of it showed";
        else
            EXPECT_EQ(seen, (std::vector<PlaybackMotion>{c.asked, c.wanted})) << "wanted before the open, then not";
        EXPECT_EQ(freshScript.oldestWaiting(), QStringLiteral("close")) << "what is left of it is closed";
        freshScript.answerAll();

        freshScript.sent.clear();
        fresh.play(fresh.wantedMotion());
        freshScript.answerAll();
        EXPECT_EQ(fresh.state(), State::Playing);
        EXPECT_FALSE(freshScript.sent.contains(QLatin1String(c.refused)));
        EXPECT_EQ(fresh.motion(), c.wanted);
    }
}

// While nothing is open at the server the motion shown is the one wanted,
// which the next open asks for; the open's own real time does not show.
TEST_F(PlaybackSessionRules, WithoutAnOpenSessionTheMotionShownIsTheOneWanted)
{
    session.setMotion({4, -1});
    EXPECT_EQ(session.state(), State::Closed);
    EXPECT_TRUE(script.sent.isEmpty()) << "nothing is opened for it";
    EXPECT_EQ(session.motion(), (PlaybackMotion{4, -1}));
    session.setMotion({9, -1});
    EXPECT_EQ(session.motion(), (PlaybackMotion{4, -1})) << "no faster than the server plays";

    session.play(session.wantedMotion());
    script.answer(); // the open
    EXPECT_EQ(session.state(), State::Paused);
    EXPECT_EQ(session.motion(), (PlaybackMotion{4, -1}));
    script.answerAll();
    EXPECT_EQ(session.state(), State::Playing);
    EXPECT_EQ(script.sent, (QStringList{"open", "speed 4", "rew", "play"}));
    EXPECT_EQ(motions, (std::vector<PlaybackMotion>{{4, -1}}));
}

// Played to the range's end, the session pauses there and says so; a stream
// that ends elsewhere is asked about: nothing after it (-8) is the end of the
// recordings too, anything more is a failure.
TEST_F(PlaybackSessionRules, TheEndOfTheRangeIsNoFailure)
{
    const struct {
        const char *what;
        QDateTime last;
        std::optional<int> probeAnswer; // the seek after the last picture: taken, or refused with it
        State after;
    } cases[] = {
        {"at the range's end", kDayStart.addDays(1).addSecs(-1), std::nullopt, State::Paused},
        {"nothing recorded after it", kDayStart.addSecs(3600), PlaybackSession::kNothingThere, State::Paused},
        {"more recorded after it", kDayStart.addSecs(3600), 0, State::Failed},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SessionScript freshScript;
        PlaybackSession fresh(nullptr, day(), freshScript.maker());
        int playedOut = 0;
        QObject::connect(&fresh, &PlaybackSession::playedOut, [&] { ++playedOut; });
        fresh.seek(c.last.addSecs(-5));
        fresh.play({});
        freshScript.answerAll();
        freshScript.picture(c.last);
        freshScript.sent.clear();

        freshScript.streamEnds(KLPlaybackStreamEnd::Finished);
        if (c.probeAnswer) {
            ASSERT_EQ(freshScript.oldestWaiting(), seekTo(c.last.addSecs(1)));
            if (*c.probeAnswer == 0)
                freshScript.answer();
            else
                freshScript.refuse(*c.probeAnswer);
        }
        freshScript.answerAll();
        EXPECT_EQ(fresh.state(), c.after);
        EXPECT_EQ(playedOut, c.after == State::Paused ? 1 : 0);
        EXPECT_FALSE(fresh.wantsToPlay());
        EXPECT_EQ(fresh.position(), c.last);
        EXPECT_TRUE(freshScript.sent.contains(c.after == State::Paused ? "pause" : "close"));
    }
}

// A close while the open is on its way closes the session the open brings,
// once it has answered, and sends nothing else; an open refused then leaves
// nothing to close.
TEST_F(PlaybackSessionRules, ACloseDuringTheOpenClosesWhatTheOpenBrings)
{
    for (bool openTaken : {true, false}) {
        SCOPED_TRACE(openTaken ? "open taken" : "open refused");
        SessionScript freshScript;
        PlaybackSession fresh(nullptr, day(), freshScript.maker());
        fresh.seek(kDayStart.addSecs(600));
        fresh.play({2, 1});
        ASSERT_EQ(fresh.state(), State::Opening);
        fresh.close();
        EXPECT_EQ(fresh.state(), State::Opening) << "until the open answers";
        EXPECT_EQ(freshScript.sent, QStringList{"open"}) << "the open is not cancelled";

        if (openTaken)
            freshScript.answer();
        else
            freshScript.refuse(-2);
        freshScript.answerAll();
        EXPECT_EQ(fresh.state(), State::Closed);
        EXPECT_EQ(freshScript.sent, openTaken ? QStringList({"open", "close"}) : QStringList{"open"});
        EXPECT_TRUE(fresh.sessionID().isEmpty());
        EXPECT_TRUE(fresh.isSettled());
    }
}

// A session that failed, or was closed, opens again where it showed last:
// at its last picture, with the motion it wanted.
TEST_F(PlaybackSessionRules, AReopenStartsAtTheLastPosition)
{
    const QDateTime last = kDayStart.addSecs(9 * 3600 + 42);
    for (bool failed : {true, false}) {
        SCOPED_TRACE(failed ? "after a failure" : "after a close");
        SessionScript freshScript;
        PlaybackSession fresh(nullptr, day(), freshScript.maker());
        fresh.play({2, -1});
        freshScript.answerAll();
        freshScript.picture(last);
        if (failed)
            freshScript.streamEnds(KLPlaybackStreamEnd::Failed);
        else
            fresh.close();
        freshScript.answerAll();
        ASSERT_EQ(fresh.state(), failed ? State::Failed : State::Closed);
        EXPECT_EQ(fresh.motion(), (PlaybackMotion{2, -1}));
        ASSERT_TRUE(spinUntilQueuedWorkRan()) << "the first control goes";

        freshScript.sent.clear();
        fresh.play(fresh.wantedMotion());
        freshScript.answerAll();
        EXPECT_EQ(fresh.state(), State::Playing);
        EXPECT_EQ(freshScript.sent, (QStringList{"open", "speed 2", "rew", seekTo(last), "play"}));
        EXPECT_EQ(fresh.position(), last);
    }
}

// A time the server refuses (-8: nothing there or later) leaves the session
// where it stood: at its last position when it was open, and without one
// when the time was asked for before the open, which put the server
// somewhere only a picture will tell.
TEST_F(PlaybackSessionRules, ARefusedSeekLeavesThePositionWhereTheServerStands)
{
    const QDateTime shown = kDayStart.addSecs(3600);
    const QDateTime asked = kDayStart.addSecs(15 * 3600);
    for (bool open : {true, false}) {
        SCOPED_TRACE(open ? "asked while open" : "asked before the open");
        SessionScript freshScript;
        PlaybackSession fresh(nullptr, day(), freshScript.maker());
        std::vector<QDateTime> refused;
        QObject::connect(&fresh, &PlaybackSession::seekRefused,
                         [&](const QDateTime &time, int) { refused.push_back(time); });
        if (open) {
            fresh.seek(shown);
            fresh.open();
            freshScript.answerAll();
        }
        fresh.seek(asked);
        EXPECT_EQ(fresh.position(), open ? shown : asked) << "sent, not answered";
        EXPECT_TRUE(fresh.positionSought());
        if (!open) {
            fresh.open();
            freshScript.answer();
        }
        ASSERT_EQ(freshScript.oldestWaiting(), seekTo(asked));
        freshScript.refuse(PlaybackSession::kNothingThere);
        freshScript.answerAll();
        EXPECT_EQ(refused, std::vector<QDateTime>{asked});
        EXPECT_EQ(fresh.state(), State::Paused);
        EXPECT_EQ(fresh.position(), open ? shown : QDateTime());
        EXPECT_EQ(fresh.standsWhereItOpens(), !open);
    }
}

// Until a picture or a seek moves it, a session stands where its open puts
// it: the window then knows to send it to the time it shows.
TEST_F(PlaybackSessionRules, StandsWhereItOpensUntilAPictureOrASeekMovesIt)
{
    EXPECT_TRUE(session.standsWhereItOpens());
    openPaused();
    EXPECT_TRUE(session.standsWhereItOpens());
    session.seek(kDayStart.addSecs(60));
    EXPECT_FALSE(session.standsWhereItOpens()) << "a seek on its way";
    script.answerAll();
    EXPECT_FALSE(session.standsWhereItOpens());
    EXPECT_EQ(session.position(), kDayStart.addSecs(60));

    SessionScript otherScript;
    PlaybackSession other(nullptr, day(), otherScript.maker());
    other.play({});
    otherScript.answerAll();
    EXPECT_TRUE(other.standsWhereItOpens());
    otherScript.picture(kDayStart.addSecs(5));
    EXPECT_FALSE(other.standsWhereItOpens());
}

} // namespace
} // namespace wp::test
