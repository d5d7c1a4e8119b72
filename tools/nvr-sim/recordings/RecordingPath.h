#pragma once

#include "Scenario.h"

#include <optional>
#include <string>

// A directory of the recording trees the listing serves:
// "/<tree>/channel<C>/<yyyy-MM-dd>" (a day) or the same followed by "/<HH>"
// (an hour of that day). The normal tree is "record_nvr", the alarm tree
// "record_nvr_alarm"; C counts from 1.
struct RecordingPath {
    RecordingType type = RecordingType::Normal;
    int channel = 1;
    long long dayStart = 0;       // the first second of the simulator's local day
    long long dayEnd = 0;         // the first second of the next one
    std::optional<int> hour;      // 0..23 for an hour directory

    // Nothing for any other text, so that a malformed path reads as unknown.
    static std::optional<RecordingPath> parse(const std::string &text);
};
