#pragma once

#include "media/MediaClip.h"

#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

// The encoded seconds of recorded video: one clip per second of recording
// time, starting with a key frame; the whole second (`fps` frames) or, for
// fast and backward play, its key frame alone. Keeps the clips used last, so
// a second played again (pause, seek back, a second viewer) is not encoded
// again; streams that need the same clip wait for the one encoding it.
class RecordingClipCache {
public:
    std::shared_ptr<const VideoClip> second(const VideoClipKey &format, long long epochSecond, bool keyOnly);
    // How many seconds are kept (at least one); a benchmark raises it to keep
    // a whole exported range encoded.
    void setCapacity(std::size_t seconds);

private:
    using Key = std::tuple<VideoClipKey, long long, bool>;
    struct Slot {
        std::mutex mutex;
        std::shared_ptr<const VideoClip> clip;   // guarded by mutex
    };

    std::mutex mMutex;
    std::map<Key, std::shared_ptr<Slot>> mSlots;   // guarded by mMutex
    std::list<Key> mRecent;                        // guarded; most recent first
    // A few minutes of 25 fps video at a modest size: some tens of megabytes.
    std::size_t mCapacity = 300;                   // guarded by mMutex
};
