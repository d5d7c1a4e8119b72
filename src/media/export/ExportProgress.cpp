/*
 * Turns a picture's time into an export percentage. The constructor clips the recorded spans to
 * the export range, drops empty ones, then sorts, merges and sums them; percentAt counts the
 * recorded seconds up to the picture, or the range itself when nothing was recorded in it.
 */
#include "media/export/ExportProgress.h"

#include "service/records/KLNVRChannel.h"
#include "service/util/KLRecFileName.h"

#include <algorithm>

ExportProgress::ExportProgress(const QDateTime &start, const QDateTime &end, std::vector<Span> recorded)
    : start_(start.toSecsSinceEpoch()), end_(end.toSecsSinceEpoch())
{
    for (Span &span : recorded) {
        span = {std::max(span.first, start_), std::min(span.second, end_)};
    }
    // A span outside the range clips to first >= second and is removed here.
    std::erase_if(recorded, [](const Span &span) { return span.first >= span.second; });
    std::sort(recorded.begin(), recorded.end());
    // Recordings that touch or overlap play as one run.
    for (const Span &span : recorded) {
        // Sorted by start, a span beginning at or before the current run's end extends it: [10,20)
        // and [20,30) become [10,30).
        if (!recorded_.empty() && span.first <= recorded_.back().second)
            recorded_.back().second = std::max(recorded_.back().second, span.second);
        else
            recorded_.push_back(span);
    }
    for (const Span &span : recorded_)
        recordedSeconds_ += span.second - span.first;
}

std::vector<ExportProgress::Span> ExportProgress::recordedSpans(const KLNVRChannel &channel, bool alarmOnly)
{
    std::vector<Span> spans;
    const auto add = [&spans](const KLNVRChannel::RecFileIndex &index) {
        for (const QStringList &day : index) {
            for (const QString &entry : day) {
                const KLRecFileName name = KLRecFileName::fromEntry(entry);
                if (!name.isValid())
                    continue;
                // The names carry wall times, read as the user's own.
                const QDateTime from(name.start.date(), name.start.time());
                const QDateTime to(name.end.date(), name.end.time());
                spans.emplace_back(from.toSecsSinceEpoch(), to.toSecsSinceEpoch());
            }
        }
    };
    add(channel.mDictionaryAlarmRecFiles());
    if (!alarmOnly)
        add(channel.mDictionaryRecFiles());
    return spans;
}

std::int64_t ExportProgress::percentAt(const QDateTime &pictureTime) const
{
    if (start_ >= end_ || !pictureTime.isValid())
        return 0;
    const qint64 t = pictureTime.toSecsSinceEpoch();
    if (recordedSeconds_ == 0) {
        const auto value = std::int64_t(double(t - start_) / double(end_ - start_) * 100.0);
        return std::max<std::int64_t>(value, 0);
    }
    qint64 written = 0;
    for (const Span &span : recorded_)
        written += std::clamp(t + 1, span.first, span.second) - span.first;
    return std::int64_t(double(written) / double(recordedSeconds_) * 100.0);
}
