#include "playback/LocalTimeText.h"

#include <cstdio>
#include <ctime>
#include <mutex>

namespace {

// The C library reloads its zone data inside mktime and localtime_r under a
// lock that ThreadSanitizer cannot see; taking our own makes the order visible.
std::mutex zoneMutex;

std::tm localOf(long long epochSeconds)
{
    const std::time_t time = static_cast<std::time_t>(epochSeconds);
    std::tm parts{};
    const std::lock_guard lock(zoneMutex);
    localtime_r(&time, &parts);
    return parts;
}

} // namespace

std::optional<long long> LocalTimeText::parseCompact(const std::string &text)
{
    if (text.size() != 14)
        return std::nullopt;
    for (const char c : text)
        if (c < '0' || c > '9')
            return std::nullopt;
    const auto field = [&](std::size_t at, std::size_t length) { return std::stoi(text.substr(at, length)); };
    std::tm parts{};
    parts.tm_year = field(0, 4) - 1900;
    parts.tm_mon = field(4, 2) - 1;
    parts.tm_mday = field(6, 2);
    parts.tm_hour = field(8, 2);
    parts.tm_min = field(10, 2);
    parts.tm_sec = field(12, 2);
    parts.tm_isdst = -1;
    if (parts.tm_mon < 0 || parts.tm_mon > 11 || parts.tm_mday < 1 || parts.tm_mday > 31 || parts.tm_hour > 23
        || parts.tm_min > 59 || parts.tm_sec > 59)
        return std::nullopt;
    const std::tm asked = parts;
    std::time_t time = 0;
    {
        const std::lock_guard lock(zoneMutex);
        time = std::mktime(&parts);
    }
    // mktime moves a day that does not exist (31 April) into the next month.
    if (time == static_cast<std::time_t>(-1) || parts.tm_mday != asked.tm_mday || parts.tm_mon != asked.tm_mon)
        return std::nullopt;
    return static_cast<long long>(time);
}

std::string LocalTimeText::compact(long long epochSeconds)
{
    const std::tm parts = localOf(epochSeconds);
    char text[64];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return text;
}

std::string LocalTimeText::clock(long long epochSeconds)
{
    const std::tm parts = localOf(epochSeconds);
    char text[48];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", parts.tm_hour, parts.tm_min, parts.tm_sec);
    return text;
}

std::string LocalTimeText::utcIso(long long epochMs)
{
    const long long seconds = epochMs >= 0 ? epochMs / 1000 : (epochMs - 999) / 1000;
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm parts{};
    gmtime_r(&time, &parts);
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03lldZ", parts.tm_year + 1900,
                  parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
                  epochMs - seconds * 1000);
    return text;
}
