/*
 * Converts between epoch seconds and text. Compact local times are read through
 * LocalClock::instant and written through LocalClock::fields, and the clock text is also written
 * through LocalClock::fields. `utcIso` uses gmtime_r instead, so it is always UTC.
 */
#include "playback/LocalTimeText.h"

#include "LocalClock.h"

#include <cstdio>
#include <ctime>

std::optional<long long> LocalTimeText::parseCompact(const std::string &text)
{
    // Length and digit checks come first, so `std::stoi` below only ever sees digits and does not
    // throw.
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
    // Any four-digit year passes. A month of "00" becomes -1 and is refused, as is a day of "00".
    if (parts.tm_mon < 0 || parts.tm_mon > 11 || parts.tm_mday < 1 || parts.tm_mday > 31 || parts.tm_hour > 23
        || parts.tm_min > 59 || parts.tm_sec > 59)
        return std::nullopt;
    const std::tm asked = parts;
    // The fields are compared after the call. For example, "20230229120000" moves on to 1 March,
    // its day no longer matches 29, and it is refused.
    const auto time = LocalClock::instant(parts);
    // A day that does not exist (31 April) carries over into the next month.
    if (!time || parts.tm_mday != asked.tm_mday || parts.tm_mon != asked.tm_mon)
        return std::nullopt;
    return time;
}

std::string LocalTimeText::compact(long long epochSeconds)
{
    const std::tm parts = LocalClock::fields(epochSeconds);
    char text[64];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return text;
}

std::string LocalTimeText::clock(long long epochSeconds)
{
    const std::tm parts = LocalClock::fields(epochSeconds);
    char text[48];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", parts.tm_hour, parts.tm_min, parts.tm_sec);
    return text;
}

std::string LocalTimeText::utcIso(long long epochMs)
{
    // Division rounded toward minus infinity. For example, -1 ms gives second -1 and millisecond
    // 999, written as 1969-12-31T23:59:59.999Z; -1000 ms gives second -1 and millisecond 0.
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
