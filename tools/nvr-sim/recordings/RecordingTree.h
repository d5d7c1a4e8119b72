#pragma once

#include "Scenario.h"

#include <string>
#include <vector>

// One recording file as the recorder keeps it: the stretch of a recording that
// lies inside one wall-clock hour of one of the simulator's local days.
struct RecordingFile {
    long long start = 0;   // seconds since 1970, UTC
    long long end = 0;     // exclusive
    int hour = 0;          // the wall-clock hour it lies in, 0..23

    // "yyyy-MM-dd HH-mm-ss~HH-mm-ss.avi" in local wall time: date and start
    // of the file, then its end. A file that runs to midnight ends at
    // 23-59-59, since a name has no way to say 24-00-00 and 00-00-00 would
    // read as a file that ends before it starts.
    std::string name() const;
    long long size() const;   // bytes, from the duration at a fixed bit rate
};

struct HourDirectory {
    int hour = 0;               // 0..23
    long long lastModified = 0; // the end of its last file
};

// The recordings of the scenario of one type, laid out the way the recorder
// stores them: a directory per local day and channel, a directory per
// wall-clock hour in it, and a file for each recording's stretch in that hour.
// A day is given by its first second and the next day's.
class RecordingTree {
public:
    RecordingTree(const Scenario &scenario, RecordingType type);

    // Hours of the day that hold a file, in order.
    std::vector<HourDirectory> hours(int channel, long long dayStart, long long dayEnd) const;
    // Files of one hour, in start order.
    std::vector<RecordingFile> files(int channel, long long dayStart, long long dayEnd, int hour) const;

private:
    // Every file of the day, in start order.
    std::vector<RecordingFile> filesOfDay(int channel, long long dayStart, long long dayEnd) const;

    const Scenario &mScenario;
    RecordingType mType;
};
