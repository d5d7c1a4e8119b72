/*
 * Maps a server, channel and seek time to a PNG path in the cache folder, and writes pictures
 * there atomically.
 */
#include "media/snapshot/PlaybackThumbnailFile.h"

#include "media/snapshot/SafeFileName.h"

#include <QDir>
#include <QSaveFile>
#include <QStandardPaths>

QString PlaybackThumbnailFile::folder()
{
    const QString location = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    QDir().mkpath(location);
    return location;
}

QString PlaybackThumbnailFile::fileName(const QString &serverAddress, std::uint64_t channel, const QString &seekTime)
{
    // Address "host/x", channel 3 and time T give "tb-[host_x]-ch[3]-T".
    return QStringLiteral("tb-[%1]-ch[%2]-%3")
        .arg(wp::media::safeFileNamePart(serverAddress))
        .arg(channel)
        .arg(wp::media::safeFileNamePart(seekTime));
}

QString PlaybackThumbnailFile::path(const QString &name)
{
    // Calling folder() each time recreates the folder if it was removed.
    return QStringLiteral("%1/%2.png").arg(folder(), name);
}

bool PlaybackThumbnailFile::write(const QImage &picture, const QString &name)
{
    if (picture.isNull() || name.isEmpty())
        return false;
    QSaveFile file(path(name));
    // The PNG is encoded straight into the save file. On failure nothing is committed.
    if (!file.open(QIODevice::WriteOnly) || !picture.save(&file, "PNG"))
        return false;
    return file.commit();
}
