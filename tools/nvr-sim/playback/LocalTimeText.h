#pragma once

#include <optional>
#include <string>

// The playback queries carry times as the client's wall clock
// ("yyyyMMddHHmmss") and the pictures show the recording time as a wall
// clock; both read and write it on the simulator's one clock (LocalClock),
// as a recorder set to the same zone as its viewers does.
class LocalTimeText {
public:
    // Seconds since 1970-01-01 UTC, or nothing when the text is not exactly
    // fourteen digits of a valid time.
    static std::optional<long long> parseCompact(const std::string &text);
    static std::string compact(long long epochSeconds);       // "yyyyMMddHHmmss"
    static std::string clock(long long epochSeconds);         // "HH:MM:SS"
    static std::string utcIso(long long epochMs);             // "yyyy-MM-ddTHH:MM:SS.mmmZ", for the log
};
