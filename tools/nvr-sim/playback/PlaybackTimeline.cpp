/*
 * Builds two sorted span lists from the recordings, each clipped to [from, to): files, cut at the
 * hour boundaries LocalClock::nextHour gives, and runs, which are the files merged where they
 * touch or overlap. Each lookup scans one list linearly, so its cost grows with the number of
 * spans.
 */
#include "playback/PlaybackTimeline.h"

#include "LocalClock.h"

#include <algorithm>

PlaybackTimeline::PlaybackTimeline(const std::vector<RecordingSpec> &recordings, long long from, long long to)
    : mFrom(from), mTo(to)
{
    for (const RecordingSpec &recording : recordings) {
        const long long start = std::max(recording.start, from);
        const long long end = std::min(recording.end, to);
        if (start >= end)
            continue;
        // Each file ends at the next hour or at the recording's end: a recording from 10:40 to
        // 12:15 gives 10:40–11:00, 11:00–12:00 and 12:00–12:15.
        for (long long at = start; at < end; at = std::min(end, LocalClock::nextHour(at)))
            mFiles.push_back({at, std::min(end, LocalClock::nextHour(at))});
    }
    std::sort(mFiles.begin(), mFiles.end());
    for (const Span &file : mFiles) {
        // Using <= merges spans that only touch: [0,10) and [10,20) become [0,20).
        if (!mRuns.empty() && file.first <= mRuns.back().second)
            mRuns.back().second = std::max(mRuns.back().second, file.second);
        else
            mRuns.push_back(file);
    }
}

std::optional<long long> PlaybackTimeline::landForward(long long second) const
{
    for (const Span &run : mRuns) {
        // The first run that ends after second either holds it or lies wholly after it; in the
        // second case the answer is that run's start.
        if (second < run.second)
            return std::max(second, run.first);
    }
    return std::nullopt;
}

std::optional<long long> PlaybackTimeline::landBackward(long long second) const
{
    for (auto run = mRuns.rbegin(); run != mRuns.rend(); ++run) {
        if (second >= run->first)
            return std::min(second, run->second - 1);
    }
    return std::nullopt;
}

std::optional<long long> PlaybackTimeline::nextFile(long long second) const
{
    for (const Span &file : mFiles) {
        if (file.first > second)
            return file.first;
    }
    return std::nullopt;
}

std::optional<long long> PlaybackTimeline::previousFile(long long second) const
{
    std::optional<long long> previous;
    for (const Span &file : mFiles) {
        if (file.first > second)
            break;
        if (second < file.second)
            return previous;   // the file before the one playing
        previous = file.first;
    }
    return previous;           // in a gap: the last file before it
}
