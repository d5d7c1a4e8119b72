#pragma once

#include "Scenario.h"

#include <optional>
#include <utility>
#include <vector>

// What one playback session can play: the channel's recordings clipped to
// the session's span, in whole seconds since 1970-01-01 UTC. Recordings that
// touch or overlap play as one run; the seconds between runs are skipped.
// A "file" is a recording cut at every full hour of the wall clock, as the
// recorder stores it (RecordingTree).
class PlaybackTimeline {
public:
    PlaybackTimeline(const std::vector<RecordingSpec> &recordings, long long from, long long to);

    long long from() const { return mFrom; }
    long long to() const { return mTo; }
    bool empty() const { return mRuns.empty(); }

    // The first recorded second at or after `second`, or nothing past the end.
    std::optional<long long> landForward(long long second) const;
    // The last recorded second at or before `second`, or nothing before the start.
    std::optional<long long> landBackward(long long second) const;
    // The start of the file after / before the one that holds `second`; in a
    // gap, of the first file after it / the last file before it.
    std::optional<long long> nextFile(long long second) const;
    std::optional<long long> previousFile(long long second) const;

private:
    using Span = std::pair<long long, long long>;   // [first, second)

    long long mFrom;
    long long mTo;
    std::vector<Span> mRuns;    // merged, sorted
    std::vector<Span> mFiles;   // sorted by start
};
