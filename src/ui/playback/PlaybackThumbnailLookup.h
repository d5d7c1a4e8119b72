#pragma once

#include <QString>

#include <cstdint>

namespace wp::ui {

// Finds the timeline thumbnail to show for a dragged time among the files
// the thumbnail grabber wrote (PlaybackThumbnailFile). The files are taken
// in name order, which is time order for one server and channel: the first
// of the same minute wins; failing that, the last of the same hour. Main
// thread or any other; it only reads the folder.
class PlaybackThumbnailLookup {
public:
    // `snapshotTime` is "yyyyMMddHHmmss". The full path of the chosen file,
    // or an empty text when there is none.
    static QString find(const QString &folder, const QString &serverAddress, std::uint64_t channel,
                        const QString &snapshotTime);
};

} // namespace wp::ui
