#include "ui/playback/PlaybackThumbnailLookup.h"

#include "media/snapshot/PlaybackThumbnailFile.h"

#include <QDir>

namespace wp::ui {

namespace {

constexpr qsizetype kSnapshotTimeLength = 14; // "yyyyMMddHHmmss"

} // namespace

QString PlaybackThumbnailLookup::find(const QString &folder, const QString &serverAddress, std::uint64_t channel,
                                      const QString &snapshotTime)
{
    if (snapshotTime.size() != kSnapshotTimeLength)
        return {};
    const QString sameMinute = PlaybackThumbnailFile::fileName(serverAddress, channel, snapshotTime.chopped(2));
    const QString sameHour = PlaybackThumbnailFile::fileName(serverAddress, channel, snapshotTime.chopped(4));
    const QDir dir(folder);
    QString lastOfHour;
    for (const QString &entry : dir.entryList(QDir::Files, QDir::Name)) {
        if (entry.startsWith(sameMinute))
            return dir.filePath(entry);
        if (entry.startsWith(sameHour))
            lastOfHour = entry;
    }
    return lastOfHour.isEmpty() ? QString() : dir.filePath(lastOfHour);
}

} // namespace wp::ui
