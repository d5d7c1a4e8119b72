#pragma once

#include <QString>

#include <cstdint>

namespace wp::ui {

// Finds the timeline thumbnail to show for a dragged time among the files
// the thumbnail grabber wrote (PlaybackThumbnailFile): of that server and
// channel and of the dragged time's day, the one whose time lies nearest,
// if it lies within `nearSeconds`; on a tie the earlier one. Main thread or
// any other; it only reads the folder.
class PlaybackThumbnailLookup {
public:
    // `snapshotTime` is "yyyyMMddHHmmss" in the user's zone, as the files are
    // named. The full path of the chosen file, or an empty text when none is
    // near enough.
    static QString find(const QString &folder, const QString &serverAddress, std::uint64_t channel,
                        const QString &snapshotTime, qint64 nearSeconds);
};

} // namespace wp::ui
