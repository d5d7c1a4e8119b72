#include "ui/playback/PlaybackThumbnailLookup.h"

#include "media/snapshot/PlaybackThumbnailFile.h"

#include <QDateTime>
#include <QDir>

#include <cstdlib>

namespace wp::ui {

namespace {

const QString kSnapshotTimeFormat = QStringLiteral("yyyyMMddHHmmss");
constexpr qsizetype kSnapshotTimeLength = 14;
constexpr qsizetype kDayLength = 8; // "yyyyMMdd"
const QString kExtension = QStringLiteral(".png");

} // namespace

QString PlaybackThumbnailLookup::find(const QString &folder, const QString &serverAddress, std::uint64_t channel,
                                      const QString &snapshotTime, qint64 nearSeconds)
{
    const QDateTime wanted = QDateTime::fromString(snapshotTime, kSnapshotTimeFormat);
    if (snapshotTime.size() != kSnapshotTimeLength || !wanted.isValid())
        return {};
    // The files of this server, channel and day: the name ends in the seek time.
    const QString sameDay = PlaybackThumbnailFile::fileName(serverAddress, channel, snapshotTime.left(kDayLength));
    const QDir dir(folder);
    QString nearest;
    qint64 nearestDistance = nearSeconds + 1;
    // Compared as text: the names hold brackets, which a name filter reads as a pattern.
    for (const QString &entry : dir.entryList(QDir::Files, QDir::Name)) {
        if (!entry.startsWith(sameDay) || !entry.endsWith(kExtension))
            continue;
        const QString name = entry.chopped(kExtension.size());
        const QDateTime taken = QDateTime::fromString(name.right(kSnapshotTimeLength), kSnapshotTimeFormat);
        if (name.size() != sameDay.size() - kDayLength + kSnapshotTimeLength || !taken.isValid())
            continue;
        // Name order is time order: the earlier of two as near wins.
        const qint64 distance = std::abs(wanted.secsTo(taken));
        if (distance < nearestDistance) {
            nearest = entry;
            nearestDistance = distance;
        }
    }
    return nearest.isEmpty() ? QString() : dir.filePath(nearest);
}

} // namespace wp::ui
