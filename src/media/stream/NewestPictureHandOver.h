#pragma once

#include "media/decoder/ImageInfo.h"

#include <QImage>

#include <atomic>
#include <cstdint>
#include <mutex>

// Carries pictures from a decoding thread to a screen on the main thread,
// keeping only the newest one not yet delivered: a main thread that falls
// behind skips pictures instead of building a backlog. A picture replaced
// before its delivery is counted as dropped.
class NewestPictureHandOver {
public:
    // The counter is the owner's, kept over all the hand-overs it makes.
    explicit NewestPictureHandOver(std::atomic<std::uint64_t> &droppedPictures) : m_dropped(droppedPictures) {}

    // Decoding thread. True when no delivery was pending: the caller posts one.
    bool offer(const QImage &picture, const ImageInfo &info);
    // Main thread, in the delivery posted: false when there is nothing to give.
    bool take(QImage &picture, ImageInfo &info);

private:
    std::atomic<std::uint64_t> &m_dropped;
    std::mutex m_lock;
    QImage m_picture;
    ImageInfo m_info;
    bool m_pending = false;
};
