/*
 * Hands out encoded seconds from a map of per-key slots with a recency list. The map lock is held
 * only to find or create the slot and to evict, while the encoding runs under the slot's own lock,
 * so different seconds can encode at once and a second is encoded by whichever caller locks its
 * slot first.
 */
#include "playback/RecordingClipCache.h"

#include "media/VideoClipEncoder.h"
#include "playback/RecordingPicture.h"

#include <algorithm>

std::shared_ptr<const VideoClip> RecordingClipCache::second(const VideoClipKey &format, long long epochSecond,
                                                            bool keyOnly)
{
    const Key key{format, epochSecond, keyOnly};
    std::shared_ptr<Slot> slot;
    {
        std::lock_guard lock(mMutex);
        auto &entry = mSlots[key];
        if (!entry)
            entry = std::make_shared<Slot>();
        slot = entry;
        mRecent.remove(key);
        mRecent.push_front(key);
        // Eviction drops only the map's slot, so a caller that already holds it still gets its
        // clip; mRecent.remove is linear in the list's length.
        while (mRecent.size() > mCapacity) {
            mSlots.erase(mRecent.back());
            mRecent.pop_back();
        }
    }
    std::lock_guard lock(slot->mutex);
    if (!slot->clip) {
        const int frames = keyOnly ? 1 : format.fps;
        slot->clip = std::make_shared<const VideoClip>(VideoClipEncoder::encodePictures(
            format, frames, [&](const PlanarPicture &picture, int frameIndex) {
                RecordingPicture::paint(picture, epochSecond, frameIndex, format.fps, format.channelNumber);
            }));
    }
    return slot->clip;
}

void RecordingClipCache::setCapacity(std::size_t seconds)
{
    std::lock_guard lock(mMutex);
    // A capacity of 0 is raised to 1, so the slot just taken is never evicted by its own call.
    mCapacity = std::max<std::size_t>(seconds, 1);
}
