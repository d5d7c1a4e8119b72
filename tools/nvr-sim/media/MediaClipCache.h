#pragma once

#include "media/MediaClip.h"

#include <map>
#include <memory>
#include <mutex>

// Encodes each clip on first use and keeps it for the simulator's life.
// Streams of different formats encode at the same time; streams that need
// the same clip wait for the one encoding it. Throws what the encoders throw.
class MediaClipCache {
public:
    std::shared_ptr<const VideoClip> video(const VideoClipKey &key);
    std::shared_ptr<const AudioClip> audio(const AudioClipKey &key);

private:
    template <typename Clip>
    struct Slot {
        std::mutex mutex;
        std::shared_ptr<const Clip> clip;
    };
    template <typename Key, typename Clip, typename Encode>
    std::shared_ptr<const Clip> find(std::map<Key, std::shared_ptr<Slot<Clip>>> &slots, const Key &key,
                                     Encode encode);

    std::mutex mMutex;
    std::map<VideoClipKey, std::shared_ptr<Slot<VideoClip>>> mVideo;
    std::map<AudioClipKey, std::shared_ptr<Slot<AudioClip>>> mAudio;
};
