#pragma once

#include "media/ClipStore.h"
#include "media/MediaClip.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

// Encodes each clip on first use (or finds it in the store) and keeps it
// for the simulator's life. Streams of different formats encode at the same
// time; streams that need the same clip wait for the one encoding it.
// Throws what the encoders throw.
class MediaClipCache {
public:
    // `store`: where clips are kept between runs; none keeps them in memory only.
    explicit MediaClipCache(std::unique_ptr<ClipStore> store = nullptr) : mStore(std::move(store)) {}

    std::shared_ptr<const VideoClip> video(const VideoClipKey &key);
    std::shared_ptr<const AudioClip> audio(const AudioClipKey &key);

    // Makes the clips side by side and returns once each is made or has
    // failed, so that their first use does not wait for an encoder. One that
    // failed fails again at its first use, with its reason.
    void prepare(const std::vector<VideoClipKey> &video, const std::vector<AudioClipKey> &audio);

private:
    template <typename Clip>
    struct Slot {
        std::mutex mutex;
        std::shared_ptr<const Clip> clip;
    };
    template <typename Key, typename Clip, typename Encode>
    std::shared_ptr<const Clip> find(std::map<Key, std::shared_ptr<Slot<Clip>>> &slots, const Key &key,
                                     Encode encode);

    const std::unique_ptr<ClipStore> mStore;
    std::mutex mMutex;
    std::map<VideoClipKey, std::shared_ptr<Slot<VideoClip>>> mVideo;
    std::map<AudioClipKey, std::shared_ptr<Slot<AudioClip>>> mAudio;
};
