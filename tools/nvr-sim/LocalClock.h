#pragma once

#include <ctime>
#include <optional>
#include <string>

// The simulator's one clock, its local zone (TZ, or the zone --tz pins): it
// names and lists its recording files by it, reads the scenario's times of
// day on its days, and reads and writes the playback times by it, as a
// recorder does on its own clock. Any thread: the C library's zone state is
// read under one lock.
class LocalClock {
public:
    // Makes `zone` ("America/New_York", "UTC") the local zone; before any
    // thread starts. Throws std::invalid_argument for a zone it cannot load.
    static void pin(const std::string &zone);

    static std::tm fields(long long epochSeconds);
    // The instant of the wall time `fields` (out-of-range fields carry over,
    // as 24:00:00 to the next midnight); `fields` is normalised in place.
    // Nothing when the time cannot be represented.
    static std::optional<long long> instant(std::tm &fields);

    // The first second of the day (year, month 1-12, day 1-31, which carry
    // over as in `instant`).
    static long long startOfDay(int year, int month, int day);
    // The first second of the day `daysBack` days before the present one.
    static long long startOfToday(int daysBack = 0);
    // The first second of the wall-clock hour after the one `epochSeconds` is in.
    static long long nextHour(long long epochSeconds);
};
