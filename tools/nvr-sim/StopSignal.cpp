/*
 * A one-way flag under a mutex: raise sets it and wakes every waiter, and waitFor wakes early,
 * returning true, once it is set.
 */
#include "StopSignal.h"

void StopSignal::raise()
{
    {
        std::lock_guard lock(mMutex);
        mRaised = true;
    }
    mChanged.notify_all();
}

bool StopSignal::raised() const
{
    std::lock_guard lock(mMutex);
    return mRaised;
}

bool StopSignal::waitFor(std::chrono::milliseconds span) const
{
    std::unique_lock lock(mMutex);
    return mChanged.wait_for(lock, span, [this] { return mRaised; });
}
