/*
 * Keeps observer registrations in one vector under a mutex, each with a new id. A post runs every
 * callback registered under that name on the main thread, either at once or through a posted task.
 * Delivery copies the matching callbacks under the lock and calls them outside it. Removal moves
 * the dropped registrations out, so their callbacks are destroyed after the lock is released.
 */
#include "service/dataservice/KLNotificationCenter.h"

#include "service/core/MainThread.h"

#include <algorithm>
#include <iterator>
#include <utility>

KLNotificationCenter &KLNotificationCenter::defaultCenter()
{
    static KLNotificationCenter center;
    return center;
}

KLNotificationCenter::ObserverId KLNotificationCenter::addObserver(const void *observer, const QString &name,
                                                                  std::function<void()> callback)
{
    std::lock_guard guard(mLock);
    // Ids start at 1 and only grow, so an id removed earlier never matches a later registration.
    const ObserverId id = mNextId++;
    mRegistrations.push_back(Registration{id, observer, name, std::move(callback)});
    return id;
}

void KLNotificationCenter::removeObserver(ObserverId id)
{
    // Declared before the guard, so it is destroyed after the guard unlocks.
    std::vector<Registration> removed; // callbacks released outside the lock
    std::lock_guard guard(mLock);
    auto it = std::stable_partition(mRegistrations.begin(), mRegistrations.end(),
                                    [id](const Registration &r) { return r.id != id; });
    std::move(it, mRegistrations.end(), std::back_inserter(removed));
    mRegistrations.erase(it, mRegistrations.end());
}

void KLNotificationCenter::removeObserver(const void *observer, const QString &name)
{
    std::vector<Registration> removed;
    std::lock_guard guard(mLock);
    auto it = std::stable_partition(mRegistrations.begin(), mRegistrations.end(), [&](const Registration &r) {
        // Kept unless it is this observer's; a null name drops all its registrations, while an
        // empty, non-null name drops only those named "".
        return r.observer != observer || (!name.isNull() && r.name != name);
    });
    std::move(it, mRegistrations.end(), std::back_inserter(removed));
    mRegistrations.erase(it, mRegistrations.end());
}

void KLNotificationCenter::postNotificationName(const QString &name)
{
    if (wp::MainThread::isCurrent()) {
        deliver(name);
        return;
    }
    wp::MainThread::post([this, name] { deliver(name); });
}

void KLNotificationCenter::deliver(const QString &name)
{
    std::vector<std::pair<ObserverId, std::function<void()>>> matching;
    {
        std::lock_guard guard(mLock);
        for (const Registration &r : mRegistrations) {
            if (r.name == name)
                matching.emplace_back(r.id, r.callback);
        }
    }
    // Called outside the lock: an observer may add or remove observers.
    for (const auto &[id, callback] : matching) {
        // Checked again per call, so an observer removed by an earlier callback of this delivery
        // is skipped.
        if (isRegistered(id))
            callback();
    }
}

bool KLNotificationCenter::isRegistered(ObserverId id) const
{
    std::lock_guard guard(mLock);
    return std::any_of(mRegistrations.begin(), mRegistrations.end(),
                       [id](const Registration &r) { return r.id == id; });
}
