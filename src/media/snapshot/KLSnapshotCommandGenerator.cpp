/*
 * Spaces a pass's seek times evenly over a range and hands them out one by one, oldest first. Each
 * time handed out also names its thumbnail file, and can be wrapped as a seek query of the kept
 * session.
 */
#include "media/snapshot/KLSnapshotCommandGenerator.h"

#include "service/core/KLLog.h"
#include "media/log/MediaLog.h"
#include "media/snapshot/PlaybackThumbnailFile.h"

#include <algorithm>

KLSnapshotCommandGenerator::KLSnapshotCommandGenerator(const QString &serverIP, std::int64_t port,
                                                       std::uint64_t chIdx, int needSnapshotCount,
                                                       const QDateTime &fromTime, const QDateTime &toTime)
    : mServerIP(serverIP)
    , mServerPort(port)
    , mChIdx(chIdx)
{
    // A count of zero or less is treated as one.
    const int count = std::max(needSnapshotCount, 1);
    const double interval = double(fromTime.msecsTo(toTime)) / 1000.0;
    KLLogDebug(wpMediaThumbnails(), QString::asprintf("timeInterval:%f", interval));
    // The step is whole seconds, truncated. For 10:00:00 to 11:00:00 with 4 times it is 900,
    // giving 10:15:00, 10:30:00, 10:45:00 and 11:00:00. For 100 s and 3 times it is 33, so the
    // last time lands at 99 s.
    const auto step = static_cast<std::int32_t>(interval / count);
    const QDateTime start = fromTime.toLocalTime();
    for (int k = 1; k <= count; ++k) {
        const QDateTime time = start.addSecs(std::int64_t(k) * step);
        const QDate day = time.date();
        const QTime clock = time.time();
        mArrayTimestamps.append(QString::asprintf("%i%02i%02i%02i%02i%02i", day.year(), day.month(), day.day(),
                                                  clock.hour(), clock.minute(), clock.second()));
    }
}

std::optional<QString> KLSnapshotCommandGenerator::getSeekgTimeStamp()
{
    if (mArrayTimestamps.isEmpty())
        return std::nullopt;
    // Each time is handed out once. The file name changes with each call, including those made
    // through getSeekgCommand().
    const QString time = mArrayTimestamps.takeFirst();
    fileName = PlaybackThumbnailFile::fileName(mServerIP, mChIdx, time);
    return time;
}

std::optional<QString> KLSnapshotCommandGenerator::getSeekgCommand()
{
    const auto time = getSeekgTimeStamp();
    if (!time)
        return std::nullopt;
    // Uses whatever session was last kept.
    return QStringLiteral("cmd=seek&session=%1&seek_time=%2").arg(mSavedSession, *time);
}
