/*
 * Cuts one type of the scenario's recordings into files per local day and wall-clock hour, and
 * gives their names, sizes and hour directories. filesOfDay builds the only list: it clips each
 * recording to the day, splits it at local hour boundaries and sorts by start. files filters that
 * list by hour and hours groups it by hour, so the two always agree.
 */
#include "RecordingTree.h"

#include "LocalClock.h"

#include <algorithm>
#include <ctime>

namespace {

// 512 kbit/s: enough for a file size that grows with the recording's length.
constexpr long long bytesPerSecond = 65536;

} // namespace

std::string RecordingFile::name() const
{
    const std::tm from = LocalClock::fields(start);
    std::tm to = LocalClock::fields(end);
    // The last second of the day stands for its end at midnight.
    if (to.tm_hour == 0 && to.tm_min == 0 && to.tm_sec == 0)
        to = LocalClock::fields(end - 1);
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%d %H-%M-%S", &from);
    std::string out = text;
    // Only the end's time of day is printed. The date comes from the start, and a file never
    // leaves its hour.
    std::strftime(text, sizeof text, "~%H-%M-%S.avi", &to);
    return out + text;
}

long long RecordingFile::size() const
{
    // For example, a ten-minute file has 600 × 65536 = 39,321,600 bytes.
    return (end - start) * bytesPerSecond;
}

RecordingTree::RecordingTree(const Scenario &scenario, RecordingType type)
    : mScenario(scenario), mType(type)
{
}

std::vector<RecordingFile> RecordingTree::filesOfDay(int channel, long long dayStart, long long dayEnd) const
{
    std::vector<RecordingFile> out;
    for (const auto &recording : mScenario.recordingsOf(channel, {mType}, dayStart, dayEnd)) {
        const long long end = std::min(recording.end, dayEnd);
        // Clipping to [dayStart, dayEnd) splits a recording that crosses midnight, so each day
        // gets its own part.
        for (long long at = std::max(recording.start, dayStart); at < end;) {
            // Each step ends at the next local hour or at the clipped end, whichever is first. For
            // example, 08:40–10:10 becomes 08:40–09:00, 09:00–10:00 and 10:00–10:10.
            const long long next = std::min(end, LocalClock::nextHour(at));
            // The file's hour is the local hour of its start.
            out.push_back({at, next, LocalClock::fields(at).tm_hour});
            at = next;
        }
    }
    // stable_sort keeps scenario order among files with equal starts, such as overlapping
    // recordings.
    std::stable_sort(out.begin(), out.end(),
                     [](const RecordingFile &a, const RecordingFile &b) { return a.start < b.start; });
    return out;
}

std::vector<RecordingFile> RecordingTree::files(int channel, long long dayStart, long long dayEnd, int hour) const
{
    std::vector<RecordingFile> out = filesOfDay(channel, dayStart, dayEnd);
    std::erase_if(out, [hour](const RecordingFile &file) { return file.hour != hour; });
    return out;
}

std::vector<HourDirectory> RecordingTree::hours(int channel, long long dayStart, long long dayEnd) const
{
    std::vector<HourDirectory> out;
    for (const auto &file : filesOfDay(channel, dayStart, dayEnd)) {
        // Looks for an existing entry with a linear search. There are at most 24 entries, since
        // tm_hour is 0..23.
        const auto known = std::find_if(out.begin(), out.end(),
                                        [&](const HourDirectory &directory) { return directory.hour == file.hour; });
        if (known == out.end())
            out.push_back({file.hour, file.end});
        else
            known->lastModified = std::max(known->lastModified, file.end);
    }
    std::sort(out.begin(), out.end(),
              [](const HourDirectory &a, const HourDirectory &b) { return a.hour < b.hour; });
    return out;
}
