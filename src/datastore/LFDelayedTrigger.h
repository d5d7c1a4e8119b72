#pragma once

#include "datastore/LFClock.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

// Calls an action once a delay has passed since the last request: a burst of
// requests leads to one call. The action runs on the trigger's own thread.
class LFDelayedTrigger
{
public:
    LFDelayedTrigger(std::shared_ptr<const LFClock> clock, std::chrono::milliseconds delay,
                     std::function<void()> action);
    LFDelayedTrigger(const LFDelayedTrigger &) = delete;
    LFDelayedTrigger &operator=(const LFDelayedTrigger &) = delete;
    // A pending call is made at once before the thread stops.
    ~LFDelayedTrigger();

    // Cancels the pending call, if any, and arms a new one after the delay.
    void restart();

private:
    void run();

    const std::shared_ptr<const LFClock> clock_;
    const std::chrono::milliseconds delay_;
    const std::function<void()> action_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<std::chrono::steady_clock::time_point> deadline_;
    bool stopping_ = false;
    std::thread worker_;
};
