/*
 * Parses a recording-tree directory path into its tree type, channel, local day bounds and
 * optional hour, and returns nothing for text that does not match exactly. The text is split at
 * every slash. A leading slash gives an empty first part, which parse requires. A trailing slash
 * gives an empty extra part, which then fails the hour check.
 */
#include "RecordingPath.h"

#include "LocalClock.h"

#include <chrono>
#include <vector>

namespace {

std::vector<std::string> components(const std::string &text)
{
    std::vector<std::string> parts;
    std::size_t from = 0;
    while (true) {
        const auto slash = text.find('/', from);
        // Each slash ends a part, so two slashes in a row give an empty part. For example, "a//b"
        // gives "a", "", "b".
        parts.push_back(text.substr(from, slash == std::string::npos ? std::string::npos : slash - from));
        if (slash == std::string::npos)
            return parts;
        from = slash + 1;
    }
}

bool allDigits(const std::string &text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// The first second of the local day "yyyy-MM-dd" and of the next one.
std::optional<std::pair<long long, long long>> dayOf(const std::string &text)
{
    // Checks the shape and digits first, so stoi below only ever sees digit strings.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-' || !allDigits(text.substr(0, 4))
        || !allDigits(text.substr(5, 2)) || !allDigits(text.substr(8, 2)))
        return std::nullopt;
    using namespace std::chrono;
    const int year = std::stoi(text.substr(0, 4));
    const int month = std::stoi(text.substr(5, 2));
    const int day = std::stoi(text.substr(8, 2));
    // Rejects dates that pass the shape check but do not exist, such as 2026-02-30 or month 13.
    if (!year_month_day{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                        std::chrono::day{static_cast<unsigned>(day)}}
             .ok())
        return std::nullopt;
    // Returns the day as a half-open range: its first second, and the first second of the next
    // day.
    return std::pair{LocalClock::startOfDay(year, month, day), LocalClock::startOfDay(year, month, day + 1)};
}

} // namespace

std::optional<RecordingPath> RecordingPath::parse(const std::string &text)
{
    const auto parts = components(text);
    // Four parts is a day directory and five is an hour directory. The empty first part means the
    // text began with a slash.
    if (parts.size() < 4 || parts.size() > 5 || !parts[0].empty())
        return std::nullopt;
    RecordingPath path;
    if (parts[1] == "record_nvr")
        path.type = RecordingType::Normal;
    else if (parts[1] == "record_nvr_alarm")
        path.type = RecordingType::Alarm;
    else
        return std::nullopt;

    const std::string prefix = "channel";
    // Text that does not start with "channel" yields an empty number, which allDigits then
    // refuses.
    const std::string number = parts[2].substr(0, prefix.size()) == prefix ? parts[2].substr(prefix.size()) : "";
    // Accepts 1 to 4 digits with no leading zero, so 1..9999 pass and "channel0" or "channel01"
    // fail. number[0] is read only after allDigits has ruled out an empty string.
    if (!allDigits(number) || number.size() > 4 || number[0] == '0')
        return std::nullopt;
    path.channel = std::stoi(number);

    const auto day = dayOf(parts[3]);
    if (!day)
        return std::nullopt;
    path.dayStart = day->first;
    path.dayEnd = day->second;

    if (parts.size() == 5) {
        // The hour must be exactly two digits, from 00 to 23.
        if (parts[4].size() != 2 || !allDigits(parts[4]) || std::stoi(parts[4]) > 23)
            return std::nullopt;
        path.hour = std::stoi(parts[4]);
    }
    return path;
}
