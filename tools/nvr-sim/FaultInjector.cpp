/*
 * Keeps the faults in a mutex-guarded vector. take returns the first match, in the order the
 * faults were added, whose path and stage fit.
 */
#include "FaultInjector.h"

void FaultInjector::add(Fault fault)
{
    std::lock_guard lock(mMutex);
    mFaults.push_back(std::move(fault));
}

void FaultInjector::clear()
{
    std::lock_guard lock(mMutex);
    mFaults.clear();
}

std::optional<Fault> FaultInjector::take(const std::string &path, Stage stage)
{
    const bool beforeAuthentication = stage == Stage::BeforeAuthentication;
    std::lock_guard lock(mMutex);
    for (auto it = mFaults.begin(); it != mFaults.end(); ++it) {
        if (it->path != path || (it->status == 401) != beforeAuthentication)
            continue;
        Fault taken = *it;
        // Faults with times -1 are never counted down. A fault with times 1 is erased at once. The
        // copy returned still shows the count from before this use.
        if (it->times > 0 && --it->times == 0)
            mFaults.erase(it);
        return taken;
    }
    return std::nullopt;
}
