// The export's progress: the recorded seconds of its range it has written,
// or the range itself where the recording index lists nothing there.
#include "media/export/ExportProgress.h"
#include "service/records/KLNVRChannel.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

QDateTime utc(int hour, int minute, int second)
{
    return QDateTime(QDate(2026, 12, 1), QTime(hour, minute, second), QTimeZone::utc());
}

ExportProgress::Span span(QTime from, QTime to)
{
    return {utc(from.hour(), from.minute(), from.second()).toSecsSinceEpoch(),
            utc(to.hour(), to.minute(), to.second()).toSecsSinceEpoch()};
}

TEST(ExportProgress, CountsTheRecordedSecondsWrittenElseTheRange)
{
    const QDateTime start = utc(10, 0, 0);
    const QDateTime end = utc(10, 10, 0);
    const struct {
        const char *what;
        std::vector<ExportProgress::Span> recorded;
        QTime picture;
        std::int64_t percent;
    } cases[] = {
        // Recorded for the first two minutes only: those are all of it.
        {"first second", {span({10, 0}, {10, 2})}, {10, 0, 0}, 0},
        {"half", {span({10, 0}, {10, 2})}, {10, 0, 59}, 50},
        {"the last second", {span({10, 0}, {10, 2})}, {10, 1, 59}, 100},
        {"past the recording", {span({10, 0}, {10, 2})}, {10, 5, 0}, 100},
        {"before the range", {span({10, 0}, {10, 2})}, {9, 59, 0}, 0},
        // Touching and overlapping recordings play as one: 10:00 to 10:03.
        {"merged", {span({10, 0}, {10, 1}), span({10, 0, 30}, {10, 2}), span({10, 2}, {10, 3})}, {10, 1, 29}, 50},
        // Only the part inside the range counts.
        {"clipped", {span({9, 50}, {10, 1}), span({10, 20}, {10, 30})}, {10, 0, 29}, 50},
        // Nothing listed in the range: the range counts.
        {"none listed", {}, {10, 5, 0}, 50},
        {"none listed, before", {}, {9, 59, 0}, 0},
        {"none listed, after", {}, {10, 11, 0}, 110},
        {"outside only", {span({11, 0}, {11, 30})}, {10, 1, 0}, 10},
    };
    for (const auto &c : cases) {
        const ExportProgress progress(start, end, c.recorded);
        EXPECT_EQ(progress.percentAt(utc(c.picture.hour(), c.picture.minute(), c.picture.second())), c.percent)
            << c.what;
    }
    EXPECT_EQ(ExportProgress(start, start, {span({10, 0}, {10, 2})}).percentAt(utc(10, 1, 0)), 0) << "no range";
    EXPECT_EQ(ExportProgress(start, end, {}).percentAt(QDateTime()), 0);
}

// The recording index's file names carry the recorder's wall time, which
// the user's zone reads; an alarm-only export writes alarm recordings alone.
TEST(ExportProgress, RecordedSpansComeFromTheChannelsIndex)
{
    KLNVRChannel channel(QStringLiteral("Gate"), 0, nullptr);
    channel.addRecFilesName({QStringLiteral("2026-12-01 08-00-00~09-00-00.avi")},
                            QStringLiteral("/record_nvr/channel1/2026-12-01/08"), QStringLiteral("2026-12-01"),
                            false);
    channel.addRecFilesName({QStringLiteral("2026-12-01 08-10-00~08-20-00.avi"), QStringLiteral("not a file")},
                            QStringLiteral("/record_nvr/channel1/2026-12-01/08"), QStringLiteral("2026-12-01"),
                            true);
    const auto local = [](int hour, int minute) {
        return QDateTime(QDate(2026, 12, 1), QTime(hour, minute)).toSecsSinceEpoch();
    };
    EXPECT_EQ(ExportProgress::recordedSpans(channel, true),
              (std::vector<ExportProgress::Span>{{local(8, 10), local(8, 20)}}));
    auto all = ExportProgress::recordedSpans(channel, false);
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (std::vector<ExportProgress::Span>{{local(8, 0), local(9, 0)}, {local(8, 10), local(8, 20)}}));
}

} // namespace
