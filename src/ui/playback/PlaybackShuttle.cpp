#include "ui/playback/PlaybackShuttle.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace wp::ui {

namespace {

// The speeds a session plays, slowest first, as a label shows them.
constexpr std::array<double, 5> kSteps{0.5, 1, 2, 3, 4};
constexpr double kSlack = 1e-3;

} // namespace

std::int64_t PlaybackShuttle::sessionSpeed(double shuttleSpeed)
{
    return std::clamp<std::int64_t>(std::int64_t(shuttleSpeed), 0, kMaxSessionSpeed);
}

double PlaybackShuttle::shownSpeed(double shuttleSpeed)
{
    return std::clamp(shuttleSpeed, -double(kMaxSessionSpeed), double(kMaxSessionSpeed));
}

double PlaybackShuttle::shownSpeed(std::int64_t sessionSpeed, int direction)
{
    const double magnitude = sessionSpeed <= 0 ? kSteps.front() : double(std::min(sessionSpeed, kMaxSessionSpeed));
    return direction < 0 ? -magnitude : magnitude;
}

double PlaybackShuttle::nextShownSpeed(double shown, bool faster)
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

} // namespace wp::ui
