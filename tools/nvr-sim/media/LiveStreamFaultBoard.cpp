/*
 * Holds the posted faults under one mutex. add checks a fault by applying it to a throwaway plan
 * before storing it. take returns the first fault that matches the channel and counts one use of
 * it. clear drops all faults.
 */
#include "media/LiveStreamFaultBoard.h"

#include "media/LiveStreamPlan.h"

#include <stdexcept>

void LiveStreamFaultBoard::add(const nlohmann::json &fault)
{
    if (!fault.is_object())
        throw std::invalid_argument("a live stream fault is a JSON object");
    // apply throws std::invalid_argument on a bad fault, so nothing is stored; the check runs
    // before the lock is taken.
    LiveStreamPlan check;
    check.apply(fault);
    std::lock_guard lock(mMutex);
    mFaults.push_back(fault);
}

void LiveStreamFaultBoard::clear()
{
    std::lock_guard lock(mMutex);
    mFaults.clear();
}

std::optional<nlohmann::json> LiveStreamFaultBoard::take(long long channel)
{
    std::lock_guard lock(mMutex);
    for (auto it = mFaults.begin(); it != mFaults.end(); ++it) {
        // A negative or absent "channel" matches every channel.
        const long long only = it->value("channel", -1LL);
        if (only >= 0 && only != channel)
            continue;
        // The fault is copied first because erase invalidates `it`.
        nlohmann::json fault = *it;
        // With a "times" of 1 the fault is removed after this use, and above 1 the count is
        // lowered by one. Any value below 1 leaves the fault to match every later request.
        const long long times = it->value("times", -1LL);
        if (times == 1)
            mFaults.erase(it);
        else if (times > 1)
            (*it)["times"] = times - 1;
        return fault;
    }
    return std::nullopt;
}
