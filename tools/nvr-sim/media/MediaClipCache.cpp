#include "media/MediaClipCache.h"

#include "media/AudioClipEncoder.h"
#include "media/VideoClipEncoder.h"

template <typename Key, typename Clip, typename Encode>
std::shared_ptr<const Clip> MediaClipCache::find(std::map<Key, std::shared_ptr<Slot<Clip>>> &slots,
                                                 const Key &key, Encode encode)
{
    std::shared_ptr<Slot<Clip>> slot;
    {
        std::lock_guard lock(mMutex);
        auto &entry = slots[key];
        if (!entry)
            entry = std::make_shared<Slot<Clip>>();
        slot = entry;
    }
    std::lock_guard lock(slot->mutex);
    if (!slot->clip)
        slot->clip = std::make_shared<const Clip>(encode(key));
    return slot->clip;
}

std::shared_ptr<const VideoClip> MediaClipCache::video(const VideoClipKey &key)
{
    return find(mVideo, key, VideoClipEncoder::encode);
}

std::shared_ptr<const AudioClip> MediaClipCache::audio(const AudioClipKey &key)
{
    return find(mAudio, key, AudioClipEncoder::encode);
}
