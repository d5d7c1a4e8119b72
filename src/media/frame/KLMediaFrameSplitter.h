#pragma once

#include "media/frame/MediaFrameHeader.h"

#include <QByteArray>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

// Cuts a media stream body, arriving in chunks of any size, into complete
// media frames. Each frame is handed on as soon as its last byte arrives, so
// nothing waits for the next chunk and the end of a reply loses nothing.
//
// The splitter knows nothing of the transport. Its policies: the longest
// frame it accepts, whether audio frames are handed on, and whether the body
// begins with a two-line text header (the playback streams), whose second
// line is the server's status.
//
// Threads: feed(), reset() and expectTextHeader() belong to the thread that
// feeds the stream; setAudioEnabled() may be called from any thread.
class KLMediaFrameSplitter {
public:
    // One complete frame, header first. The bytes are valid during the call
    // only: the receiver copies what it keeps.
    using FrameHandler = std::function<void(const char *frame, std::size_t size)>;
    // The integer value of the text header's second line, once it is complete.
    using HeaderStatusHandler = std::function<void(std::int64_t status)>;

    enum class FeedResult {
        Ok,
        // A header with an impossible length (status 4 of the stream). The
        // splitter ignores every byte after it until reset().
        BadTotal,
        // Text header streams only: a line end where a frame should start.
        // The server sent text instead of media; the rest of the chunk is
        // dropped, and the next chunk is read as starting with a frame.
        TextInsteadOfFrame,
    };

    explicit KLMediaFrameSplitter(FrameHandler onFrame,
                                  std::uint64_t maxFrameTotal = wp::media::kMaxFrameTotalLength);

    // From now on (and after every reset) the body begins with a two-line
    // text header, skipped before the first frame.
    void expectTextHeader(HeaderStatusHandler onStatus);

    FeedResult feed(const char *data, std::size_t size);
    // Forgets pending bytes, a bad total and the text header read so far:
    // the state of a new stream.
    void reset();
    // Forgets the frame being assembled and a bad total, but not the text
    // header: the next byte fed is read as the start of a frame.
    void dropPendingFrame();

    // Audio frames are handed on only while enabled (off at creation); the
    // setting applies from the next complete frame.
    void setAudioEnabled(bool enabled) { m_audioEnabled.store(enabled, std::memory_order_relaxed); }
    bool isAudioEnabled() const { return m_audioEnabled.load(std::memory_order_relaxed); }
    bool isBroken() const { return m_broken; }
    // A frame (or its header) has begun and is not complete: a body that
    // ends now has cut it off.
    bool holdsPartialFrame() const { return !m_pending.isEmpty(); }
    // The status read from the text header; 0 until its second line is complete.
    std::int64_t headerStatus() const { return m_headerStatus; }

private:
    void deliver(const char *frame, std::size_t size, const VideoFrameHeader &header);
    // Consumes header bytes from data; returns how many.
    std::size_t readTextHeader(const char *data, std::size_t size);
    void keepStatusCharacter(char c);

    FrameHandler m_onFrame;
    std::uint64_t m_maxFrameTotal;
    std::atomic<bool> m_audioEnabled{false};
    // Bytes of a frame that began in an earlier chunk (the header included).
    QByteArray m_pending;
    VideoFrameHeader m_pendingHeader;
    std::uint64_t m_expectedLength = 0; // 0 while no header has been read
    bool m_broken = false;

    // Text header policy: on while m_onHeaderStatus is set.
    HeaderStatusHandler m_onHeaderStatus;
    int m_headerLineCount = 0;      // line ends seen, 0 to 2
    QByteArray m_statusLine;        // what the second line's value depends on, cut at kMaxStatusLine bytes
    std::int64_t m_headerStatus = 0;
};
