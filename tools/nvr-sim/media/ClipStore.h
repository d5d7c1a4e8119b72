#pragma once

#include "media/MediaClip.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

// Encoded clips kept on disk, so that the simulators of a test run encode
// each clip once between them rather than once each. The clips of one build
// of the simulator sit in a folder of their own, named by the executable's
// build id, and the folders of other builds are removed: a changed encoder
// or test pattern is never served from an older build's files. A clip is
// written to a file of its own and renamed into place, so a reader finds a
// whole file or none; a file that does not read back as the clip asked for
// is encoded again and replaced. While one simulator encodes a clip, the
// others that need it wait for it (a lock file per clip).
class ClipStore {
public:
    // Null, with a warning, when the executable has no build id or the
    // folder cannot be made.
    static std::unique_ptr<ClipStore> open(const std::filesystem::path &root);

    // The stored clip, or the one `encode` makes, which is then stored.
    // Throws what `encode` throws.
    VideoClip video(const VideoClipKey &key, const std::function<VideoClip()> &encode) const;
    AudioClip audio(const AudioClipKey &key, const std::function<AudioClip()> &encode) const;

private:
    explicit ClipStore(std::filesystem::path folder) : folder_(std::move(folder)) {}
    template <typename Clip>
    Clip find(const std::string &keyText, const std::function<Clip()> &encode) const;
    void save(const std::filesystem::path &target, const std::string &bytes) const;

    const std::filesystem::path folder_;
};
