#pragma once

#include <QImage>
#include <QString>

#include <cstdint>

// The timeline thumbnails: one PNG file per seek time, in the application's
// cache folder, named "tb-[address]-ch[channel]-yyyyMMddHHmmss". Files stay
// there, so thumbnails of earlier sessions and runs remain available.
class PlaybackThumbnailFile {
public:
    // The folder, created (with its parents) when missing.
    static QString folder();
    // The name without folder or extension; the address is made safe for a
    // file name.
    static QString fileName(const QString &serverAddress, std::uint64_t channel, const QString &seekTime);
    static QString path(const QString &name);
    // Writes the picture atomically, replacing a file of the same name.
    static bool write(const QImage &picture, const QString &name);
};
