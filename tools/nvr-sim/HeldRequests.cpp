#include "HeldRequests.h"

#include <chrono>

bool HeldRequests::hold(const std::function<bool()> &peerLeft, const StopSignal &stop)
{
    // The client and the stop are looked at between short waits: neither
    // can wake this one.
    constexpr auto step = std::chrono::milliseconds(50);
    std::unique_lock lock(mMutex);
    const std::uint64_t heldAt = mReleases;
    ++mHeld;
    while (!mReleased.wait_for(lock, step, [&] { return mReleases != heldAt; })) {
        lock.unlock();
        const bool gaveUp = stop.raised() || peerLeft();
        lock.lock();
        // A release that came meanwhile still counts.
        if (gaveUp && mReleases == heldAt) {
            --mHeld;
            return false;
        }
    }
    return true;
}

void HeldRequests::release()
{
    {
        std::lock_guard lock(mMutex);
        ++mReleases;
        // No longer held from now on, whenever their threads wake.
        mHeld = 0;
    }
    mReleased.notify_all();
}

int HeldRequests::count() const
{
    std::lock_guard lock(mMutex);
    return mHeld;
}
