/*
 * Holds the timings in force in one mutex-guarded copy; current() returns a copy, which a later
 * setCurrent does not change.
 */
#include "playback/KLPlaybackTimings.h"

#include <mutex>

namespace wp {

namespace {
std::mutex timingsLock;
KLPlaybackTimings timingsInForce;
} // namespace

KLPlaybackTimings KLPlaybackTimings::current()
{
    std::lock_guard guard(timingsLock);
    return timingsInForce;
}

void KLPlaybackTimings::setCurrent(const KLPlaybackTimings &timings)
{
    std::lock_guard guard(timingsLock);
    timingsInForce = timings;
}

} // namespace wp
