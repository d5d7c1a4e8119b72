/*
 * Runs an action on its own worker thread once a deadline set by restart() has passed; each
 * restart pushes the deadline out, so only the last of several quick requests fires. The worker
 * sleeps on a condition variable and wakes on restart, on destruction or after a short recheck
 * interval, then reads the clock again.
 */
#include "datastore/LFDelayedTrigger.h"

#include <algorithm>

namespace {
// The clock may be a test clock that moves without waking anybody, so a
// pending deadline is checked again at least this often.
constexpr std::chrono::milliseconds kRecheck(50);
} // namespace

LFDelayedTrigger::LFDelayedTrigger(std::shared_ptr<const LFClock> clock, std::chrono::milliseconds delay,
                                   std::function<void()> action)
    : clock_(std::move(clock)), delay_(delay), action_(std::move(action)), worker_([this] { run(); })
{
}

LFDelayedTrigger::~LFDelayedTrigger()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    worker_.join();
}

void LFDelayedTrigger::restart()
{
    {
        std::lock_guard lock(mutex_);
        deadline_ = clock_->steadyNow() + delay_;
    }
    changed_.notify_all();
}

void LFDelayedTrigger::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        if (!deadline_) {
            if (stopping_)
                return;
            changed_.wait(lock);
            continue;
        }
        const auto remaining = *deadline_ - clock_->steadyNow();
        // Stopping fires a pending action at once instead of waiting for it. The lock is dropped
        // around the action so that the action may call restart() without deadlocking.
        if (stopping_ || remaining <= std::chrono::steady_clock::duration::zero()) {
            deadline_.reset();
            lock.unlock();
            action_();
            lock.lock();
            continue;
        }
        changed_.wait_for(lock, std::min<std::chrono::steady_clock::duration>(remaining, kRecheck));
    }
}
