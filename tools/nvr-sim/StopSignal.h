#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

// Raised once when the simulator shuts down; every wait a handler does
// (delays, stream intervals, stalls) goes through it so that shutdown never
// waits for a sleeping worker.
class StopSignal {
public:
    void raise();
    bool raised() const;
    // Waits up to `span`; returns true when the signal was raised.
    bool waitFor(std::chrono::milliseconds span) const;

private:
    mutable std::mutex mMutex;
    mutable std::condition_variable mChanged;
    bool mRaised = false;
};
