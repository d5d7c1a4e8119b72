/*
 * Keeps one process-wide KLMediaTimings behind a mutex: current() returns a copy and setCurrent()
 * replaces the whole set under the same lock.
 */
#include "stream/KLMediaTimings.h"

#include <mutex>

namespace wp {
namespace {

std::mutex &timingsLock()
{
    static std::mutex lock;
    return lock;
}

KLMediaTimings &timingsInForce()
{
    static KLMediaTimings timings;
    return timings;
}

} // namespace

KLMediaTimings KLMediaTimings::current()
{
    std::lock_guard guard(timingsLock());
    return timingsInForce();
}

void KLMediaTimings::setCurrent(const KLMediaTimings &timings)
{
    std::lock_guard guard(timingsLock());
    timingsInForce() = timings;
}

} // namespace wp
