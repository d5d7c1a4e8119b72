#pragma once

#include "media/decoder/RequestedPictureSize.h"
#include "media/stream/KLNVRGetStreamRequestDelegate.h"
#include "media/stream/StreamConnectStatus.h"
#include "media/stream/StreamResultRelay.h"

#include <QUrl>

#include <atomic>
#include <cstddef>
#include <memory>

class KLNVRServer;
namespace wp {
class HttpRequest;
}

// The live media stream of one channel and stream id: fetches the endless
// body of "getstream.cgi", cuts it into media frames and decodes them in its
// own decoder front end, reporting pictures, audio and its status.
//
// Threads: construction, start, stop, restart, EnableAudio and destruction
// belong to the main thread. The body is split on the HTTP client's network
// thread, which reports 2 and 4 there; every other status is reported on the
// main thread (the end of a reply is carried over to it, so the teardown
// never races a start or stop). Pictures and audio come from the decoding
// thread. Once stop() returns, nothing more is reported for that connection.
class KLNVRGetStreamRequest : private StreamResultRelay<KLNVRGetStreamRequestDelegate> {
public:
    KLNVRGetStreamRequest(std::shared_ptr<KLNVRServer> server, qint64 channelId, qint64 streamId);
    ~KLNVRGetStreamRequest() override;
    KLNVRGetStreamRequest(const KLNVRGetStreamRequest &) = delete;
    KLNVRGetStreamRequest &operator=(const KLNVRGetStreamRequest &) = delete;

    // Not owned. A delegate that goes away must be unset first.
    using StreamResultRelay::setDelegate;
    // Applies from the next complete frame, and in the URL of the next start.
    void EnableAudio(bool enable);
    bool isAudioAvailable() const { return m_isAudioAvailable.load(); }

    void start();
    void restart();
    void stop();
    // 0: reports 0, 1: reports 5, anything else: reports nothing; then tears down.
    void stopByType(int type);

    // The size of the pictures from the next one on; empty: their own size.
    // Main thread; also while the stream runs.
    void setOutputSize(const QSize &size) { m_outputSize->set(size); }

    // The URL the next start asks for.
    QUrl streamUrl() const;

private:
    struct Connection;

    bool didReceiveData(Connection &connection, const char *data, std::size_t size);

    const std::shared_ptr<KLNVRServer> mServer;
    const std::shared_ptr<RequestedPictureSize> m_outputSize = std::make_shared<RequestedPictureSize>();
    const qint64 mChannelId;
    const qint64 mStreamId;
    std::atomic<bool> m_isAudioAvailable{false};

    // Main thread. The connection's splitter and decoder front end are the
    // network thread's while the HTTP request runs.
    std::shared_ptr<wp::HttpRequest> HTTPRequest;
    std::shared_ptr<Connection> m_connection;
};
