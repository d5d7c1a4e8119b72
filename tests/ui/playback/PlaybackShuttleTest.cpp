// The shuttle rules both playback windows share: what each request sends to
// the session, and the speed, direction, pause and warning it leaves.
#include "ui/playback/PlaybackShuttle.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using wp::ui::PlaybackShuttle;
using wp::ui::PlaybackShuttleHost;
using wp::ui::ShuttleCommand;

namespace {

class RecordingSession final : public PlaybackShuttleHost {
public:
    bool hasShuttleSession() const override { return open; }
    void sendShuttleCommand(const ShuttleCommand &command) override { sent.push_back(command); }

    bool open = true;
    std::vector<ShuttleCommand> sent;
};

using Kind = ShuttleCommand::Kind;

ShuttleCommand cmd(Kind kind, std::uint64_t speed = 0, std::string position = {})
{
    return {kind, speed, std::move(position)};
}

TEST(PlaybackShuttle, RequestsSendTheirCommandsAndLeaveTheirState)
{
    struct Case {
        const char *name;
        bool session;
        std::function<void(PlaybackShuttle &)> request;
        std::vector<ShuttleCommand> sent;
        std::int64_t speed;
        int direction;
        bool paused;
        bool warning;
    };
    // Every case starts paused at 1x backwards, as the instant window opens.
    const Case cases[] = {
        {"play forwards at 2x", true, [](PlaybackShuttle &s) { s.startFromPause(2.7, 1); },
         {cmd(Kind::SpeedFromPause, 2), cmd(Kind::FastForwardFromPause), cmd(Kind::PlayFromPause)}, 2, 1, true, true},
        {"play backwards at 1x", true, [](PlaybackShuttle &s) { s.startFromPause(1, -1); },
         {cmd(Kind::SpeedFromPause, 1), cmd(Kind::RewindFromPause), cmd(Kind::PlayFromPause)}, 1, -1, true, true},
        {"play forwards at 1x, from a chosen time", true,
         [](PlaybackShuttle &s) { s.startFromPause(1, 1, "20140305115856"); },
         {cmd(Kind::SpeedFromPause, 1),
          cmd(Kind::FastForwardFromPause),
          cmd(Kind::SeekFromPause, 0, "20140305115856"),
          cmd(Kind::PlayFromPause)},
         1, 1, true, false},
        {"play without a session changes nothing", false, [](PlaybackShuttle &s) { s.startFromPause(3, 1); }, {}, 1,
         -1, true, true},
        {"pause", true, [](PlaybackShuttle &s) { s.pause(); }, {cmd(Kind::Pause)}, 1, -1, true, true},
        {"pause without a session still pauses", false, [](PlaybackShuttle &s) { s.pause(); }, {}, 1, -1, true, true},
        {"speed", true, [](PlaybackShuttle &s) { s.changeSpeed(3); }, {cmd(Kind::Speed, 3)}, 3, -1, true, true},
        {"speed above what the session plays asks for its most", true, [](PlaybackShuttle &s) { s.changeSpeed(7); },
         {cmd(Kind::Speed, 4)}, 4, -1, true, true},
        {"play above what the session plays", true, [](PlaybackShuttle &s) { s.startFromPause(16, 1); },
         {cmd(Kind::SpeedFromPause, 4), cmd(Kind::FastForwardFromPause), cmd(Kind::PlayFromPause)}, 4, 1, true, true},
        {"speed without a session is kept", false, [](PlaybackShuttle &s) { s.changeSpeed(3); }, {}, 3, -1, true,
         true},
        {"forwards", true, [](PlaybackShuttle &s) { s.changeDirection(1); }, {cmd(Kind::FastForward)}, 1, 1, true,
         false},
        {"backwards", true, [](PlaybackShuttle &s) { s.changeDirection(-1); }, {cmd(Kind::Rewind)}, 1, -1, true, true},
        {"the session plays", true, [](PlaybackShuttle &s) { s.sessionStartedPlaying(); }, {}, 1, -1, false, true},
        {"the session opened playing forwards", true, [](PlaybackShuttle &s) { s.sessionOpened(1, 1); }, {}, 1, 1,
         true, false},
    };
    for (const Case &c : cases) {
        RecordingSession session;
        session.open = c.session;
        PlaybackShuttle shuttle(session, 1, -1);
        shuttle.setPaused();
        c.request(shuttle);
        EXPECT_EQ(session.sent, c.sent) << c.name;
        EXPECT_EQ(shuttle.currentSpeed(), c.speed) << c.name;
        EXPECT_EQ(shuttle.currentDirection(), c.direction) << c.name;
        EXPECT_EQ(shuttle.isPaused(), c.paused) << c.name;
        EXPECT_EQ(shuttle.showsFormatWarning(), c.warning) << c.name;
    }
}

// The label shows the speed the session is asked for: up to its 4x either way.
TEST(PlaybackShuttle, LabelSpeedStopsAtWhatTheSessionPlays)
{
    for (const auto &[shuttle, shown] : std::vector<std::pair<double, double>>{
             {0.2, 0.2}, {-0.9, -0.9}, {3.5, 3.5}, {4, 4}, {7, 4}, {16, 4}, {-16, -4}})
        EXPECT_EQ(PlaybackShuttle::shownSpeed(shuttle), shown) << shuttle;
}

TEST(PlaybackShuttle, MotionJpegWarningOnlyForwardsBelowTwice)
{
    RecordingSession session;
    PlaybackShuttle shuttle(session, 1, 1);
    EXPECT_FALSE(shuttle.showsFormatWarning());
    for (const auto &[speed, direction, warning] :
         std::vector<std::tuple<double, int, bool>>{{0, 1, false}, {1.9, 1, false}, {2, 1, true}, {0, -1, true}}) {
        shuttle.changeDirection(direction);
        shuttle.changeSpeed(speed);
        EXPECT_EQ(shuttle.showsFormatWarning(), warning) << speed << " " << direction;
    }
}

} // namespace
