#pragma once

#include <QDateTime>

#include <cstdint>
#include <utility>
#include <vector>

class KLNVRChannel;

// How far an export has come, in whole percent, at a picture's time. It
// counts what the export writes: the recorded seconds of its range, as the
// channel's recording index lists them (alarm recordings alone for an
// alarm-only export), so that a range with little recorded in it, or
// recordings that end early, still reaches 100. Without any listed
// recording in the range it counts the range itself. Immutable once made;
// any thread.
class ExportProgress {
public:
    // [first second, second after the last) in seconds since 1970.
    using Span = std::pair<qint64, qint64>;

    ExportProgress(const QDateTime &start, const QDateTime &end, std::vector<Span> recorded);

    // The recordings the channel's index lists, as spans of the recorder's
    // wall time read in the user's zone (as the timeline draws them).
    static std::vector<Span> recordedSpans(const KLNVRChannel &channel, bool alarmOnly);

    // Over the recorded seconds: those up to the end of the picture's
    // second, 0 to 100. Over the range: from its start to the picture, 0
    // before it and more than 100 past its end.
    std::int64_t percentAt(const QDateTime &pictureTime) const;

private:
    qint64 start_;
    qint64 end_;
    std::vector<Span> recorded_; // clipped to the range, merged, in order
    qint64 recordedSeconds_ = 0;
};
