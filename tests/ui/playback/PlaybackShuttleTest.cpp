// The speed rules both playback windows' shuttles share: the motion a drag
// or an arrow asks for, what a label shows, and the warning.
#include "ui/playback/PlaybackShuttle.h"

#include <gtest/gtest.h>

#include <tuple>
#include <utility>
#include <vector>

using wp::ui::PlaybackShuttle;
using Motion = wp::media::PlaybackMotion;

namespace {

// The session plays whole times real time up to 4x; 0 is half of real time.
TEST(PlaybackShuttle, SessionSpeedIsWholeAndAtMostFour)
{
    for (const auto &[shuttle, session] : std::vector<std::pair<double, std::int64_t>>{
             {0, 0}, {0.5, 0}, {0.9, 0}, {1, 1}, {2.7, 2}, {4, 4}, {7.4, 4}, {16, 4}})
        EXPECT_EQ(PlaybackShuttle::sessionSpeed(shuttle), session) << shuttle;
}

TEST(PlaybackShuttle, LabelShowsWhatTheSessionPlays)
{
    for (const auto &[speed, direction, shown] : std::vector<std::tuple<std::int64_t, int, double>>{
             {0, 1, 0.5}, {0, -1, -0.5}, {1, 1, 1}, {3, -1, -3}, {4, 1, 4}, {9, 1, 4}})
        EXPECT_EQ(PlaybackShuttle::shownSpeed(speed, direction), shown) << speed << " " << direction;
}

// A drag tells a speed and a direction, each changing only its own half of
// the motion wanted.
TEST(PlaybackShuttle, ADragChangesTheSpeedOrTheDirectionWanted)
{
    const Motion backAtTwo{2, -1};
    EXPECT_EQ(PlaybackShuttle::withSpeed(backAtTwo, 3.7), (Motion{3, -1}));
    EXPECT_EQ(PlaybackShuttle::withSpeed(backAtTwo, 16), (Motion{4, -1})) << "the session plays no faster";
    EXPECT_EQ(PlaybackShuttle::withSpeed(backAtTwo, 0.3), (Motion{0, -1})) << "half of real time";
    EXPECT_EQ(PlaybackShuttle::withDirection(backAtTwo, 1), (Motion{2, 1}));
    EXPECT_EQ(PlaybackShuttle::withDirection(Motion{0, 1}, -1), (Motion{0, -1}));
}

// An arrow steps from the motion wanted through the speeds the session
// plays; past the slowest the direction turns and the speed starts again at 1.
TEST(PlaybackShuttle, ArrowsStepThroughTheSessionsSpeeds)
{
    const struct {
        Motion from;
        bool faster;
        Motion to;
    } steps[] = {
        {{1, 1}, true, {2, 1}},   {{2, 1}, true, {3, 1}},   {{4, 1}, true, {4, 1}},   {{1, 1}, false, {0, 1}},
        {{0, 1}, false, {1, -1}}, {{1, -1}, true, {0, -1}}, {{0, -1}, true, {1, 1}},  {{1, -1}, false, {2, -1}},
        {{4, -1}, false, {4, -1}}, {{0, 1}, true, {1, 1}},  {{3, -1}, true, {2, -1}},
    };
    for (const auto &step : steps)
        EXPECT_EQ(PlaybackShuttle::stepped(step.from, step.faster), step.to)
            << step.from.speed << "x " << step.from.direction << (step.faster ? " faster" : " slower");
}

TEST(PlaybackShuttle, MotionJpegWarningOnlyForwardsBelowTwice)
{
    for (const auto &[speed, direction, warning] : std::vector<std::tuple<std::int64_t, int, bool>>{
             {0, 1, false}, {1, 1, false}, {2, 1, true}, {4, 1, true}, {0, -1, true}, {1, -1, true}})
        EXPECT_EQ(PlaybackShuttle::showsFormatWarning(speed, direction), warning) << speed << " " << direction;
}

} // namespace
