/*
 * Hands out encoded clips by format and makes each one at most once per key. `find` holds the
 * cache-wide mutex only long enough to find or create the key's slot, then holds that slot's own
 * mutex while encoding, so different keys encode at the same time while callers of one key wait
 * for its first encoder. `video` and `audio` pass `find` an encode step that goes through the
 * store when there is one. `prepare` runs those same lookups on worker threads that pull job
 * indices from a shared counter.
 */
#include "media/MediaClipCache.h"

#include "media/AudioClipEncoder.h"
#include "media/VideoClipEncoder.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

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
    // Held across the whole encode. If `encode` throws, `clip` stays empty, so the next caller of
    // this key encodes again and gets the same exception; this is how a clip that failed in
    // `prepare` fails at its first use.
    std::lock_guard lock(slot->mutex);
    if (!slot->clip)
        slot->clip = std::make_shared<const Clip>(encode(key));
    return slot->clip;
}

std::shared_ptr<const VideoClip> MediaClipCache::video(const VideoClipKey &key)
{
    return find(mVideo, key, [this](const VideoClipKey &wanted) {
        const auto encode = [&wanted] { return VideoClipEncoder::encode(wanted); };
        return mStore ? mStore->video(wanted, encode) : encode();
    });
}

std::shared_ptr<const AudioClip> MediaClipCache::audio(const AudioClipKey &key)
{
    return find(mAudio, key, [this](const AudioClipKey &wanted) {
        const auto encode = [&wanted] { return AudioClipEncoder::encode(wanted); };
        return mStore ? mStore->audio(wanted, encode) : encode();
    });
}

void MediaClipCache::prepare(const std::vector<VideoClipKey> &video, const std::vector<AudioClipKey> &audio)
{
    std::vector<std::function<void()>> jobs;
    for (const VideoClipKey &key : video)
        jobs.emplace_back([this, key] { this->video(key); });
    for (const AudioClipKey &key : audio)
        jobs.emplace_back([this, key] { this->audio(key); });
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        // `next++` is atomic, so each index goes to exactly one worker. With 3 jobs and 2 workers,
        // the workers take 0 and 1, one of them takes 2, and both then read 3 or more and stop.
        for (std::size_t job = next++; job < jobs.size(); job = next++) {
            try {
                jobs[job]();
            } catch (const std::exception &) {
                // Told at the clip's first use, to whoever asks for it.
            }
        }
    };
    // `hardware_concurrency` may return 0, hence the floor of 1. For example, 5 jobs on 8 cores
    // start 5 threads. With no jobs the count is 0, no thread starts, and the call returns at
    // once.
    const std::size_t count = std::min<std::size_t>(jobs.size(), std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::thread> workers;
    for (std::size_t i = 0; i < count; ++i)
        workers.emplace_back(work);
    for (std::thread &worker : workers)
        worker.join();
}
