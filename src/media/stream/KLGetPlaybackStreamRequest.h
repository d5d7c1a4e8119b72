#pragma once

#include "media/decoder/RequestedPictureSize.h"
#include "media/stream/KLGetPlaybackStreamRequestDelegate.h"
#include "media/stream/StreamConnectStatus.h"
#include "media/stream/StreamResultRelay.h"

#include <QString>
#include <QUrl>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

class KLNVRServer;
namespace wp {
class HttpRequest;
}

// The media stream of one server playback session: fetches the endless reply
// of "kplay.cgi" with "get" (or "get_notime" for export), skips its two-line
// text header, whose second line is the server's status, cuts the rest into
// media frames and decodes them in its own decoder front end.
//
// Modes, set before start():
// - export: the server sends without timing, the front end decodes every
//   codec itself, and no frame is ever dropped: while the front end's queue
//   is full the transfer is paused, and reading resumes once it has room. A
//   delegate that takes its time in decodedFrameImage/decodedFrameAudio
//   therefore holds the stream back instead of losing pictures.
// - snapshot: only video frames are decoded.
//
// Threads: construction, start, stop, restart and destruction belong to the
// main thread; restart() called on another thread (as in answer to a status 4
// reported on the network thread) is carried over to the main thread. Once
// stop() returns, or the request is destroyed, nothing more is reported.
class KLGetPlaybackStreamRequest : private StreamResultRelay<KLGetPlaybackStreamRequestDelegate> {
public:
    KLGetPlaybackStreamRequest(std::shared_ptr<KLNVRServer> server, const QString &sessionID);
    ~KLGetPlaybackStreamRequest() override;
    KLGetPlaybackStreamRequest(const KLGetPlaybackStreamRequest &) = delete;
    KLGetPlaybackStreamRequest &operator=(const KLGetPlaybackStreamRequest &) = delete;

    // Not owned. A delegate that goes away must be unset first.
    using StreamResultRelay::setDelegate;
    void setIsForExport(bool forExport) { isForExport = forExport; }
    void setIsForSnapshot(bool forSnapshot) { isForSnapshot = forSnapshot; }
    // Pictures go to decodedVideoFrame as the codec made them, unconverted,
    // instead of to decodedFrameImage (for an export, which encodes them again).
    void setHandsOverDecodedFrames(bool decoded) { m_handsOverDecoded = decoded; }

    // Does nothing while the reply of the last start still runs; otherwise
    // stops (reporting 0 when started), reports 1 and asks for the stream.
    void start();
    // Reports 0 when started, then ends the reply and the decoding thread.
    void stop();
    // Counts a restart, then stop() and start(): the new reply's text header
    // is read again.
    void restart();

    const QString &sessionID() const { return m_sessionID; }
    bool isStarted() const { return m_isStarted; }
    std::uint64_t reconnectTimes() const { return m_reconnectTimes.load(); }
    // The status on the second line of the current reply's header; 0 until read.
    std::int64_t connStatus() const { return m_connStatus.load(); }

    // The size of the pictures from the next one on; empty: their own size.
    // Main thread; also while the stream runs.
    void setOutputSize(const QSize &size) { m_outputSize->set(size); }

    // The URL the next start asks for.
    QUrl streamUrl() const;

private:
    struct Connection;

    void report(StreamConnectStatus status);
    void report(StreamConnectStatus status, std::int64_t errorCode);
    // False when the rest of the chunk was dropped.
    bool didReceiveData(wp::HttpRequest &http, Connection &connection, const char *data, std::size_t size);
    void endReply(const std::shared_ptr<Connection> &connection, KLPlaybackStreamEnd end);

    const std::shared_ptr<KLNVRServer> mServer;
    const std::shared_ptr<RequestedPictureSize> m_outputSize = std::make_shared<RequestedPictureSize>();
    const QString m_sessionID;
    std::atomic<std::uint64_t> m_reconnectTimes{0};
    std::atomic<std::int64_t> m_connStatus{0};
    std::atomic<std::uint64_t> m_generation{0}; // starts so far
    // Lets a restart carried over to the main thread find out whether the
    // request still exists.
    const std::shared_ptr<KLGetPlaybackStreamRequest *> m_self;

    // Main thread. The connection's splitter and decoder front end are the
    // network thread's while the HTTP request runs.
    bool isForExport = false;
    bool isForSnapshot = false;
    bool m_handsOverDecoded = false;
    bool m_isStarted = false;
    std::shared_ptr<wp::HttpRequest> HTTPRequest;
    std::shared_ptr<Connection> m_connection;
};
