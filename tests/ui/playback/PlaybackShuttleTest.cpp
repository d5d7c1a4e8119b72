// The speed rules both playback windows' shuttles share: the session speed
// a shuttle asks for, what a label shows, the arrows' steps and the warning.
#include "ui/playback/PlaybackShuttle.h"

#include <gtest/gtest.h>

#include <tuple>
#include <utility>
#include <vector>

using wp::ui::PlaybackShuttle;

namespace {

// The session plays whole times real time up to 4x; 0 is half of real time.
TEST(PlaybackShuttle, SessionSpeedIsWholeAndAtMostFour)
{
    for (const auto &[shuttle, session] : std::vector<std::pair<double, std::int64_t>>{
             {0, 0}, {0.5, 0}, {0.9, 0}, {1, 1}, {2.7, 2}, {4, 4}, {7.4, 4}, {16, 4}})
        EXPECT_EQ(PlaybackShuttle::sessionSpeed(shuttle), session) << shuttle;
}

// While dragged the label follows the pointer, up to what the session plays
// either way; otherwise it shows what the session plays.
TEST(PlaybackShuttle, LabelShowsWhatTheSessionPlays)
{
    for (const auto &[shuttle, shown] : std::vector<std::pair<double, double>>{
             {0.2, 0.2}, {-0.9, -0.9}, {3.5, 3.5}, {4, 4}, {7, 4}, {16, 4}, {-16, -4}})
        EXPECT_EQ(PlaybackShuttle::shownSpeed(shuttle), shown) << shuttle;
    for (const auto &[speed, direction, shown] : std::vector<std::tuple<std::int64_t, int, double>>{
             {0, 1, 0.5}, {0, -1, -0.5}, {1, 1, 1}, {3, -1, -3}, {4, 1, 4}, {9, 1, 4}})
        EXPECT_EQ(PlaybackShuttle::shownSpeed(speed, direction), shown) << speed << " " << direction;
}

// An arrow steps through the speeds the session plays; past the slowest the
// direction turns and the speed starts again at 1. A label between two steps
// (left by a drag) goes to the next step its way.
TEST(PlaybackShuttle, ArrowsStepThroughTheSessionsSpeeds)
{
    const struct {
        double from;
        bool faster;
        double to;
    } steps[] = {
        {1, true, 2},     {2, true, 3},    {4, true, 4},      {1, false, 0.5},  {0.5, false, -1},
        {-1, true, -0.5}, {-0.5, true, 1}, {-1, false, -2},   {-4, false, -4},  {0, true, 0.5},
        {0, false, -1},   {2.6, true, 3},  {2.6, false, 2},   {-2.6, true, -2}, {3.4, false, 3},
    };
    for (const auto &step : steps)
        EXPECT_EQ(PlaybackShuttle::nextShownSpeed(step.from, step.faster), step.to)
            << step.from << (step.faster ? " faster" : " slower");
}

TEST(PlaybackShuttle, MotionJpegWarningOnlyForwardsBelowTwice)
{
    for (const auto &[speed, direction, warning] : std::vector<std::tuple<std::int64_t, int, bool>>{
             {0, 1, false}, {1, 1, false}, {2, 1, true}, {4, 1, true}, {0, -1, true}, {1, -1, true}})
        EXPECT_EQ(PlaybackShuttle::showsFormatWarning(speed, direction), warning) << speed << " " << direction;
}

} // namespace
