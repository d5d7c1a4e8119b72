#include "ui/playback/PlaybackShuttle.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace wp::ui {

namespace {

// The speeds a session plays, slowest first, as a label shows them.
constexpr std::array<double, 5> kSteps{0.5, 1, 2, 3, 4};
constexpr double kSlack = 1e-3;

double nextShownSpeed(double shown, bool faster)
{
    const int direction = shown < 0 ? -1 : 1;
    const double magnitude = std::fabs(shown);
    // Faster forward or slower backward is a larger magnitude on the same side.
    if ((direction == 1) == faster) {
        for (const double step : kSteps)
            if (step > magnitude + kSlack)
                return direction * step;
        return direction * kSteps.back();
    }
    for (auto step = kSteps.rbegin(); step != kSteps.rend(); ++step)
        if (*step < magnitude - kSlack)
            return direction * *step;
    // Past the slowest step: the other way round, at real time.
    return -direction * 1.0;
}

} // namespace

std::int64_t PlaybackShuttle::sessionSpeed(double shuttleSpeed)
{
    return std::clamp<std::int64_t>(std::int64_t(shuttleSpeed), 0, Motion::kFastestSpeed);
}

PlaybackShuttle::Motion PlaybackShuttle::withSpeed(Motion wanted, double shuttleSpeed)
{
    return {int(sessionSpeed(std::fabs(shuttleSpeed))), wanted.direction};
}

PlaybackShuttle::Motion PlaybackShuttle::withDirection(Motion wanted, int direction)
{
    return {wanted.speed, direction < 0 ? -1 : 1};
}

PlaybackShuttle::Motion PlaybackShuttle::stepped(Motion wanted, bool faster)
{
    const double next = nextShownSpeed(shownSpeed(wanted), faster);
    return {int(sessionSpeed(std::fabs(next))), next < 0 ? -1 : 1};
}

double PlaybackShuttle::shownSpeed(std::int64_t sessionSpeed, int direction)
{
    const double magnitude =
        sessionSpeed <= 0 ? kSteps.front() : double(std::min<std::int64_t>(sessionSpeed, Motion::kFastestSpeed));
    return direction < 0 ? -magnitude : magnitude;
}

} // namespace wp::ui
