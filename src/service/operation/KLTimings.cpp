/*
 * Keeps one process-wide KLTimings behind a mutex: current() returns a copy and setCurrent()
 * replaces the whole set, so a reader never sees it half written.
 */
#include "operation/KLTimings.h"

#include <mutex>

namespace wp {
namespace {

std::mutex &timingsLock()
{
    static std::mutex lock;
    return lock;
}

KLTimings &timingsInForce()
{
    static KLTimings timings;
    return timings;
}

} // namespace

KLTimings KLTimings::current()
{
    std::lock_guard guard(timingsLock());
    return timingsInForce();
}

void KLTimings::setCurrent(const KLTimings &timings)
{
    std::lock_guard guard(timingsLock());
    timingsInForce() = timings;
}

} // namespace wp
