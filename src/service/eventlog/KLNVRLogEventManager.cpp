/*
 * Merges event-log batches into one store per server and tells the registered listeners what
 * arrived. Records sit in a hash per server key, and within it a hash from sequence number to
 * record, so a record sent again replaces the stored one. One mutex guards both the store and the
 * listener list. Writers copy what they need under it and call or release listeners after it is
 * unlocked, while readers copy the record pointers under it and sort them outside.
 */
#include "service/eventlog/KLNVRLogEventManager.h"

#include "service/eventlog/KLLogEvent.h"
#include "service/eventlog/KLNVRLogEventManagerDelegate.h"
#include "service/records/KLNVRServer.h"

#include <algorithm>

namespace {

// Sorts latest first; each record's time is read once into a pair, so every comparison works on
// fixed keys.
KLNVRLogEventManager::EventList newestFirst(KLNVRLogEventManager::EventList events)
{
    QList<std::pair<QDateTime, std::shared_ptr<KLLogEvent>>> dated;
    dated.reserve(events.size());
    for (const auto &event : events)
        dated.append({event->date_time(), event});
    // Stable, so records with equal times keep their input order; for one server that is the
    // hash's order, which is unspecified.
    std::stable_sort(dated.begin(), dated.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    KLNVRLogEventManager::EventList sorted;
    sorted.reserve(dated.size());
    for (const auto &entry : dated)
        sorted.append(entry.second);
    return sorted;
}

} // namespace

// Keyed by address and port: two servers behind one address number their
// records independently, and sharing one map would swallow the second
// server's records as already known.
QString KLNVRLogEventManager::serverKey(const KLNVRServer &server)
{
    return QStringLiteral("%1:%2").arg(server.mIPAdderss()).arg(server.mPort());
}

void KLNVRLogEventManager::addEvents(const EventList &events, const std::shared_ptr<KLNVRServer> &server)
{
    // A null server is ignored: no store is created and no listener hears of it.
    if (!server)
        return;
    const QString key = serverKey(*server);

    bool notify = false;
    qint32 newCount = 0;
    qint32 diskCount = 0;
    EventList announced;
    std::vector<std::shared_ptr<KLNVRLogEventManagerDelegate>> listeners;
    {
        std::lock_guard guard(mLock);
        auto entry = mDictionaryLogEvents.find(key);
        // A server's first batch: every record is stored, the whole batch is announced, and
        // listeners are told even when the batch is empty.
        if (entry == mDictionaryLogEvents.end()) {
            EventMap &stored = mDictionaryLogEvents[key];
            for (const auto &event : events) {
                stored.insert(event->seq_num(), event);
                if (event->isDiskEvent())
                    ++diskCount;
            }
            notify = true;
            // Counts distinct sequence numbers, so a batch of 3 records sharing one number stores
            // and counts 1.
            newCount = qint32(stored.size());
            announced = events;
        } else {
            EventMap &stored = entry.value();
            const qsizetype before = stored.size();
            bool amended = false;
            for (const auto &event : events) {
                const auto known = stored.constFind(event->seq_num());
                if (known == stored.cend()) {
                    announced.append(event);
                    if (event->isDiskEvent())
                        ++diskCount;
                } else if (!known.value()->sameRecordAs(*event)) {
                    amended = true;
                }
                // Stored even when known, so the store keeps the latest copy of each record.
                stored.insert(event->seq_num(), event);
            }
            // For example, 5 stored and a batch of 3 with 2 unknown numbers gives 7 - 5 = 2.
            newCount = qint32(stored.size() - before);
            // A record the server changed under a known number is news to a
            // list that shows it, though nothing is new: it hears (0, 0, none)
            // and reads the store again.
            notify = newCount > 0 || amended;
        }
        if (notify)
            listeners = mArrayLogEventListener;
    }
    // Called with no lock held, so a listener may read the store or change the listener list.
    for (const auto &listener : listeners)
        listener->notifyLogEventUpdate(newCount, diskCount, announced);
}

void KLNVRLogEventManager::clearAllLogEventsOfNVR(const std::shared_ptr<KLNVRServer> &server)
{
    if (!server)
        return;
    const QString key = serverKey(*server);
    std::lock_guard guard(mLock);
    mDictionaryLogEvents.remove(key);
}

void KLNVRLogEventManager::clearAllLogEvents()
{
    std::lock_guard guard(mLock);
    mDictionaryLogEvents.clear();
}

KLNVRLogEventManager::EventList KLNVRLogEventManager::getLogEventsOfNVR(const std::shared_ptr<KLNVRServer> &server) const
{
    if (!server)
        return {};
    const QString key = serverKey(*server);
    EventList events;
    {
        std::lock_guard guard(mLock);
        const auto entry = mDictionaryLogEvents.constFind(key);
        if (entry != mDictionaryLogEvents.cend())
            events = entry.value().values();
    }
    // Sorting runs after the lock is released, on the copied pointers.
    return newestFirst(events);
}

KLNVRLogEventManager::EventList KLNVRLogEventManager::getAllEvents() const
{
    EventList events;
    {
        std::lock_guard guard(mLock);
        for (const EventMap &stored : mDictionaryLogEvents)
            events.append(stored.values());
    }
    return newestFirst(events);
}

bool KLNVRLogEventManager::addListener(const std::shared_ptr<KLNVRLogEventManagerDelegate> &listener)
{
    if (!listener)
        return false;
    std::lock_guard guard(mLock);
    // Duplicates are found by pointer identity, not by value.
    if (std::find(mArrayLogEventListener.cbegin(), mArrayLogEventListener.cend(), listener) !=
        mArrayLogEventListener.cend())
        return false;
    mArrayLogEventListener.push_back(listener);
    return true;
}

void KLNVRLogEventManager::removeListener(const std::shared_ptr<KLNVRLogEventManagerDelegate> &listener)
{
    // The store may hold the last reference: release it outside the lock.
    std::shared_ptr<KLNVRLogEventManagerDelegate> released;
    // Declared before the guard, the released pointer is destroyed after the guard unlocks, so a
    // listener's destructor never runs under the lock.
    std::lock_guard guard(mLock);
    const auto found = std::find(mArrayLogEventListener.begin(), mArrayLogEventListener.end(), listener);
    if (found != mArrayLogEventListener.end()) {
        released = std::move(*found);
        mArrayLogEventListener.erase(found);
    }
}

void KLNVRLogEventManager::stopAndremoveAllListener()
{
    // Takes and drops the lock on its own, so records and listeners are cleared in two separate
    // steps.
    clearAllLogEvents();
    std::vector<std::shared_ptr<KLNVRLogEventManagerDelegate>> released;
    {
        std::lock_guard guard(mLock);
        released.swap(mArrayLogEventListener);
    }
    // The listeners are released here, outside the lock.
}
