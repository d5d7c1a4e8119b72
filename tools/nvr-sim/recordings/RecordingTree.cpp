#include "RecordingTree.h"

#include <algorithm>
#include <ctime>

namespace {

constexpr long long hourSeconds = 3600;
constexpr long long daySeconds = 86400;
// 512 kbit/s: enough for a file size that grows with the recording's length.
constexpr long long bytesPerSecond = 65536;

std::tm utcParts(long long seconds)
{
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm parts{};
    gmtime_r(&time, &parts);
    return parts;
}

} // namespace

std::string RecordingFile::name() const
{
    const std::tm from = utcParts(start);
    // The last second of the day stands for its end at midnight.
    const bool toMidnight = end % daySeconds == 0;
    const std::tm to = utcParts(toMidnight ? end - 1 : end);
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%d %H-%M-%S", &from);
    std::string out = text;
    std::strftime(text, sizeof text, "~%H-%M-%S.avi", &to);
    return out + text;
}

long long RecordingFile::size() const
{
    return (end - start) * bytesPerSecond;
}

RecordingTree::RecordingTree(const Scenario &scenario, RecordingType type)
    : mScenario(scenario), mType(type)
{
}

std::vector<RecordingFile> RecordingTree::files(int channel, long long day, int hour) const
{
    const long long from = day + hour * hourSeconds;
    const long long to = from + hourSeconds;
    std::vector<RecordingFile> out;
    for (const auto &recording : mScenario.recordingsOf(channel, {mType}, from, to))
        out.push_back({std::max(recording.start, from), std::min(recording.end, to)});
    return out;
}

std::vector<HourDirectory> RecordingTree::hours(int channel, long long day) const
{
    std::vector<HourDirectory> out;
    for (int hour = 0; hour < 24; ++hour) {
        const auto inHour = files(channel, day, hour);
        if (inHour.empty())
            continue;
        long long lastModified = 0;
        for (const auto &file : inHour)
            lastModified = std::max(lastModified, file.end);
        out.push_back({hour, lastModified});
    }
    return out;
}
