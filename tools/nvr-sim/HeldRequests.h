#pragma once

#include "StopSignal.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

// The requests a "hold" fault keeps unanswered until a test lets them go, so
// that a test decides when a reply comes instead of guessing a delay.
// Shared by all worker threads.
class HeldRequests {
public:
    // Holds the calling request until release(); true then. False when the
    // simulator stops or `peerLeft` says the client has hung up first.
    bool hold(const std::function<bool()> &peerLeft, const StopSignal &stop);
    // Lets every request held now go on; later ones are held again while a
    // hold fault for their path is in force.
    void release();
    // The requests being held now: none at once after a release.
    int count() const;

private:
    mutable std::mutex mMutex;
    std::condition_variable mReleased;
    std::uint64_t mReleases = 0;
    int mHeld = 0;
};
