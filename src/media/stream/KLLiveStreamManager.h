#pragma once

#include "service/operation/DelayedCalls.h"
#include "media/stream/StreamConnectStatus.h"

#include <QSize>
#include <QtGlobal>

#include <atomic>
#include <cstdint>
#include <memory>

class KLLiveStreamManagerDelegate;
class QImage;
struct ImageInfo;
class KLNVRChannel;
class KLNVRGetStreamRequest;
class KLNVRServer;

// The live source of one video tile: runs the stream request of one channel
// and stream id while started, reconnects it after a stream error (at once,
// then with a doubling delay while no picture comes in between) and after
// the reply ended (with a growing delay), and hands every picture, audio
// frame and status to its delegate on the main thread.
//
// Threads: everything here runs on the main thread; results from the
// request's other threads come over through wp::MainThread, where only the
// newest picture not yet delivered waits (see droppedPictureCount). Nothing
// reaches the delegate from a request that was stopped (the stop's own
// status 0 aside) or after the manager is gone.
class KLLiveStreamManager {
public:
    KLLiveStreamManager(std::shared_ptr<KLNVRServer> server, std::shared_ptr<KLNVRChannel> channel,
                        qint64 channelID, bool audioEnable, qint64 streamID);
    ~KLLiveStreamManager();
    KLLiveStreamManager(const KLLiveStreamManager &) = delete;
    KLLiveStreamManager &operator=(const KLLiveStreamManager &) = delete;

    // Not owned.
    void setDelegate(KLLiveStreamManagerDelegate *delegate) { delegate_ = delegate; }
    void start();
    void stop();
    // Whether the stream asks the server for audio from now on, also for a
    // start still to come. A running stream that asked otherwise is opened
    // again at once, quietly: the delegate keeps its picture and hears
    // nothing until the new connection's first data (status 2).
    void EnableAudio(bool enable);
    // The size the tile wants its pictures in, scaled and converted on the
    // decoding thread; the next pictures have it. An empty size (the
    // default) gives each picture its own size. Any time, started or not.
    void setOutputSize(const QSize &size);

    bool isStarted() const { return b_isStarted; }
    bool isAudioAvailable() const { return b_audioAvailable; }
    // Seconds before the next reconnection after the reply ended.
    double delayTimeInterval() const { return delayTimeInterval_; }
    // Pictures replaced by a newer one before the main thread could deliver
    // them, since creation.
    std::uint64_t droppedPictureCount() const { return m_droppedPictures.load(); }

private:
    class RequestLink;

    void handlePicture(const QImage &picture, const ImageInfo &info);
    void handleStatus(StreamConnectStatus status);
    void restartAfterStreamError();
    // Opens the running request again; its start is not reported.
    void reopen();
    void deliverStatus(StreamConnectStatus status);

    KLLiveStreamManagerDelegate *delegate_ = nullptr;
    const std::shared_ptr<KLNVRServer> m_server;
    const std::shared_ptr<KLNVRChannel> m_channel;
    const qint64 m_channelID;
    const qint64 m_streamID;
    bool b_audioAvailable;
    // The link is the request's delegate; it lives exactly as long as the
    // request, so a result queued by a stopped request finds it gone.
    std::shared_ptr<RequestLink> m_link;
    std::unique_ptr<KLNVRGetStreamRequest> m_liveStreamRequest;
    bool b_isStarted = false;
    QSize m_outputSize;
    std::atomic<std::uint64_t> m_droppedPictures{0};
    double delayTimeInterval_;
    // Stream errors since the last decoded picture; spaces their restarts out.
    int m_streamErrors = 0;
    wp::DelayedCalls m_reconnection;
    // Gone with the manager: queued work that outlives it does nothing.
    const std::shared_ptr<const int> m_alive = std::make_shared<const int>(0);
};
