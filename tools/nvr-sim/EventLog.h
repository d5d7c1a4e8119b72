#pragma once

#include "Scenario.h"

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

// The server's event log; it grows while the simulator runs.
class EventLog {
public:
    using Clock = std::chrono::system_clock;

    struct Entry {
        long long seqNum = 0;
        EventSpec event;
        Clock::time_point time;
    };

    // The scenario's events, dated relative to `start`, oldest first.
    EventLog(const std::vector<EventSpec> &events, Clock::time_point start);

    // Appends an event that happens now; returns its sequence number.
    long long append(EventSpec event);
    // Appends an event that happens now under a number given before (as a
    // recorder that amends a record does, e.g. a disk's fill level); false,
    // and nothing appended, for a number not given yet.
    bool repeat(long long seqNum, EventSpec event);
    // Entries with a time in [now - seconds, now], oldest first.
    std::vector<Entry> within(long long seconds) const;
    long long maxSeqNum() const;

private:
    mutable std::mutex mMutex;
    std::vector<Entry> mEntries;   // guarded by mMutex
    long long mNextSeqNum = 1;     // guarded by mMutex
};
