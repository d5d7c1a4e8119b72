/*
 * Keeps one process-wide set of export timings behind a mutex: current() returns a copy, and
 * setCurrent() replaces the whole set.
 */
#include "export/KLExportTimings.h"

#include <mutex>

namespace wp {

namespace {
std::mutex timingsLock;
KLExportTimings timingsInForce;
} // namespace

KLExportTimings KLExportTimings::current()
{
    std::lock_guard guard(timingsLock);
    return timingsInForce;
}

void KLExportTimings::setCurrent(const KLExportTimings &timings)
{
    std::lock_guard guard(timingsLock);
    timingsInForce = timings;
}

} // namespace wp
