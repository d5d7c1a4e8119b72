#include "LocalClock.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <stdexcept>

namespace {

// The C library reloads its zone data inside mktime and localtime_r under a
// lock that ThreadSanitizer cannot see; taking our own makes the order visible.
std::mutex zoneMutex;

} // namespace

void LocalClock::pin(const std::string &zone)
{
    // The C library reads an unknown name as UTC without a word; a typo must not.
    const char *directory = std::getenv("TZDIR");
    const std::filesystem::path data = directory && *directory ? directory : "/usr/share/zoneinfo";
    if (zone.empty() || zone.find("..") != std::string::npos
        || (zone != "UTC" && !std::filesystem::is_regular_file(data / zone)))
        throw std::invalid_argument("unknown time zone \"" + zone + "\"");
    const std::lock_guard lock(zoneMutex);
    setenv("TZ", zone.c_str(), 1);
    tzset();
}

std::tm LocalClock::fields(long long epochSeconds)
{
    const std::time_t time = static_cast<std::time_t>(epochSeconds);
    std::tm parts{};
    const std::lock_guard lock(zoneMutex);
    localtime_r(&time, &parts);
    return parts;
}

std::optional<long long> LocalClock::instant(std::tm &fields)
{
    fields.tm_isdst = -1;
    std::time_t time = 0;
    {
        const std::lock_guard lock(zoneMutex);
        time = std::mktime(&fields);
    }
    if (time == static_cast<std::time_t>(-1))
        return std::nullopt;
    return static_cast<long long>(time);
}

long long LocalClock::startOfDay(int year, int month, int day)
{
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    return instant(parts).value_or(0);
}

long long LocalClock::startOfToday(int daysBack)
{
    const std::tm now = fields(static_cast<long long>(std::time(nullptr)));
    return startOfDay(now.tm_year + 1900, now.tm_mon + 1, now.tm_mday - daysBack);
}

long long LocalClock::nextHour(long long epochSeconds)
{
    const std::tm parts = fields(epochSeconds);
    return epochSeconds - parts.tm_min * 60 - parts.tm_sec + 3600;
}
