/*
 * Keeps entries, each with a sequence number, an event and a time. The constructor seeds them from
 * the scenario without locking. append, repeat and within work under one mutex.
 */
#include "EventLog.h"

#include <algorithm>

EventLog::EventLog(const std::vector<EventSpec> &events, Clock::time_point start)
{
    // Descending age puts the oldest first, so the seeded numbers rise with time. A stable sort
    // keeps the scenario's order among equal ages.
    std::vector<EventSpec> oldestFirst = events;
    std::stable_sort(oldestFirst.begin(), oldestFirst.end(),
                     [](const EventSpec &a, const EventSpec &b) { return a.ageSeconds > b.ageSeconds; });
    for (auto &event : oldestFirst) {
        const auto time = start - std::chrono::seconds(event.ageSeconds);
        mEntries.push_back({mNextSeqNum++, std::move(event), time});
    }
}

long long EventLog::append(EventSpec event)
{
    std::lock_guard lock(mMutex);
    const long long seqNum = mNextSeqNum++;
    mEntries.push_back({seqNum, std::move(event), Clock::now()});
    return seqNum;
}

bool EventLog::repeat(long long seqNum, EventSpec event)
{
    std::lock_guard lock(mMutex);
    // Only a number already given out (1 to mNextSeqNum-1) may be repeated. The repeat becomes
    // another entry and leaves the earlier one in place.
    if (seqNum < 1 || seqNum >= mNextSeqNum)
        return false;
    mEntries.push_back({seqNum, std::move(event), Clock::now()});
    return true;
}

std::vector<EventLog::Entry> EventLog::within(long long seconds) const
{
    const auto now = Clock::now();
    // Clamped so that a huge window cannot overflow the clock.
    const auto from = now - std::chrono::seconds(std::clamp(seconds, 0LL, 4000000000LL));
    std::lock_guard lock(mMutex);
    std::vector<Entry> out;
    for (const auto &entry : mEntries) {
        // Entries dated in the future are left out, and the result keeps insertion order.
        if (entry.time >= from && entry.time <= now)
            out.push_back(entry);
    }
    return out;
}

long long EventLog::maxSeqNum() const
{
    std::lock_guard lock(mMutex);
    // Zero while the log is empty.
    return mNextSeqNum - 1;
}
