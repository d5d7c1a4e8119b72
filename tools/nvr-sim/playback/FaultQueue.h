#pragma once

#include <mutex>
#include <optional>
#include <vector>

// Injected faults waiting for the requests they apply to, oldest first.
// A fault has an `int times`: the requests it still applies to, -1 for all.
template <typename Fault>
class FaultQueue {
public:
    void add(Fault fault)
    {
        std::lock_guard lock(mMutex);
        mFaults.push_back(std::move(fault));
    }

    void clear()
    {
        std::lock_guard lock(mMutex);
        mFaults.clear();
    }

    // The first fault that `applies`, counted as used.
    template <typename Predicate>
    std::optional<Fault> take(Predicate applies)
    {
        std::lock_guard lock(mMutex);
        for (auto it = mFaults.begin(); it != mFaults.end(); ++it) {
            if (!applies(*it))
                continue;
            Fault taken = *it;
            if (it->times > 0 && --it->times == 0)
                mFaults.erase(it);
            return taken;
        }
        return std::nullopt;
    }

private:
    std::mutex mMutex;
    std::vector<Fault> mFaults;   // guarded by mMutex
};
