#pragma once

#include "frame/MediaFrameHeader.h"

#include <QByteArray>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

// Cuts a media stream body, arriving in chunks of any size, into complete
// media frames. Each frame is handed on as soon as its last byte arrives, so
// nothing waits for the next chunk and the end of a reply loses nothing.
//
// The splitter knows nothing of the transport: a stream whose body begins
// with something else (such as the playback stream's text lines) reads that
// part itself and feeds the splitter the bytes after it.
//
// Threads: feed() and reset() belong to the thread that feeds the stream;
// setAudioEnabled() may be called from any thread.
class KLMediaFrameSplitter {
public:
    // One complete frame, header first. The bytes are valid during the call
    // only: the receiver copies what it keeps.
    using FrameHandler = std::function<void(const char *frame, std::size_t size)>;

    enum class FeedResult {
        Ok,
        // A header with an impossible length (status 4 of the stream). The
        // splitter ignores every byte after it until reset().
        BadTotal,
    };

    explicit KLMediaFrameSplitter(FrameHandler onFrame,
                                  std::uint64_t maxFrameTotal = wp::media::kMaxFrameTotalLength);

    FeedResult feed(const char *data, std::size_t size);
    // Forgets pending bytes and a bad total: the state of a new stream.
    void reset();

    // Audio frames are handed on only while enabled (off at creation); the
    // setting applies from the next complete frame.
    void setAudioEnabled(bool enabled) { m_audioEnabled.store(enabled, std::memory_order_relaxed); }
    bool isAudioEnabled() const { return m_audioEnabled.load(std::memory_order_relaxed); }
    bool isBroken() const { return m_broken; }

private:
    void deliver(const char *frame, std::size_t size, const VideoFrameHeader &header);

    FrameHandler m_onFrame;
    std::uint64_t m_maxFrameTotal;
    std::atomic<bool> m_audioEnabled{false};
    // Bytes of a frame that began in an earlier chunk (the header included).
    QByteArray m_pending;
    VideoFrameHeader m_pendingHeader;
    std::uint64_t m_expectedLength = 0; // 0 while no header has been read
    bool m_broken = false;
};
