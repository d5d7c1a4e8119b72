/*
 * Streams one channel's live media over HTTP and hands the body to a splitter and decoder that are
 * rebuilt for every start. Each start() makes a fresh Connection and a request whose body handler
 * feeds that Connection on the network thread. The request's end, whether it finishes or fails,
 * tears the stream down through stopByType(1), but only if that Connection is still the current
 * one. stop, restart and the destructor tear down through stopByType(0). The status reports run in
 * this order: 1 on start, 2 on the first chunk, 4 on a bad frame, then 0 or 5.
 */
#include "media/stream/KLNVRGetStreamRequest.h"

#include "service/core/MainThread.h"
#include "media/decoder/DecoderWrapper.h"
#include "media/frame/KLMediaFrameSplitter.h"
#include "service/http/HttpRequest.h"
#include "service/records/KLNVRServer.h"
#include "media/stream/EndStreamConnection.h"

#include <utility>

// One start's worth of stream state. While its HTTP request runs, only the
// network thread touches it; the main thread takes it back after cancel().
struct KLNVRGetStreamRequest::Connection {
    // The splitter hands over each complete frame. The decoder front end is made before the first
    // chunk is fed, so by then it always exists.
    explicit Connection(bool audio)
        : splitter([this](const char *frame, std::size_t size) {
            if (pIPPDecoder)
                pIPPDecoder->PushFrame(frame, size);
        })
    {
        // Fixed from the audio flag in force at start(); EnableAudio changes it later.
        splitter.setAudioEnabled(audio);
    }

    KLMediaFrameSplitter splitter;
    std::unique_ptr<DecoderWrapper> pIPPDecoder; // made with the first chunk
};

KLNVRGetStreamRequest::KLNVRGetStreamRequest(std::shared_ptr<KLNVRServer> server, qint64 channelId,
                                             qint64 streamId)
    : mServer(std::move(server))
    , mChannelId(channelId)
    , mStreamId(streamId)
{
}

KLNVRGetStreamRequest::~KLNVRGetStreamRequest()
{
    // Reports Stopped to a delegate that is still set, then ends any running request.
    stopByType(0);
}

void KLNVRGetStreamRequest::EnableAudio(bool enable)
{
    // Stored first so that a connection made later also picks it up.
    m_isAudioAvailable.store(enable);
    if (m_connection)
        m_connection->splitter.setAudioEnabled(enable);
}

QUrl KLNVRGetStreamRequest::streamUrl() const
{
    // For example, HTTP to port 80 with channel 2, stream 1 and audio off asks for
    // ".../cgi-bin/getstream.cgi?ch=2&stream_id=1&audio=0".
    return QUrl(QString::asprintf("%s://%s:%lld/cgi-bin/getstream.cgi?ch=%llu&stream_id=%llu&audio=%d",
                                  mServer->mSSL() ? "https" : "http",
                                  mServer->mIPAdderss().toUtf8().constData(),
                                  static_cast<long long>(mServer->mPort()),
                                  static_cast<unsigned long long>(mChannelId),
                                  static_cast<unsigned long long>(mStreamId), m_isAudioAvailable.load() ? 1 : 0));
}

void KLNVRGetStreamRequest::start()
{
    // A request that is already running is left as it is; restart() is the way to begin again.
    if (HTTPRequest)
        return;
    // Clears a connection that ended but was not yet taken down.
    stopByType(0);
    report(StreamConnectStatus::Connecting);
    m_connection = std::make_shared<Connection>(m_isAudioAvailable.load());

    auto request = wp::HttpRequest::create(streamUrl());
    request->setHttpVersion(wp::HttpVersion::Http10);
    request->setCredentials(mServer->mUserName(), mServer->mPassword());
    Connection *connection = m_connection.get();
    request->setBodyDataHandler([this, connection](wp::HttpRequest &, const char *data, std::size_t size) {
        return didReceiveData(*connection, data, size);
    });
    // The end of the reply is taken to the main thread, where starts and
    // stops happen; a connection replaced in the meantime is left alone.
    std::weak_ptr<Connection> ended = m_connection;
    // The weak reference keeps the lambda from holding the connection alive, and the comparison
    // ignores an end that arrives after a restart.
    auto endOnMainThread = [this, ended] {
        const auto current = ended.lock();
        if (current && current == m_connection)
            stopByType(1);
    };
    request->setFinishedHandler([endOnMainThread](wp::HttpRequest &) { wp::MainThread::post(endOnMainThread); });
    // Unlike the finish handler, a failure calls the teardown check directly, without a post.
    request->setFailedHandler([endOnMainThread](wp::HttpRequest &) { endOnMainThread(); });
    HTTPRequest = std::move(request);
    HTTPRequest->startAsynchronous();
}

void KLNVRGetStreamRequest::restart()
{
    stopByType(0);
    start();
}

void KLNVRGetStreamRequest::stop()
{
    stopByType(0);
}

void KLNVRGetStreamRequest::stopByType(int type)
{
    // Any other type tears down silently.
    if (type == 0)
        report(StreamConnectStatus::Stopped);
    else if (type == 1)
        report(StreamConnectStatus::RequestEnded);
    endStreamConnection(HTTPRequest, m_connection);
}

bool KLNVRGetStreamRequest::didReceiveData(Connection &connection, const char *data, std::size_t size)
{
    // The first chunk of each connection reports FirstDataReceived and builds the decoder with the
    // output size in force at that moment.
    if (!connection.pIPPDecoder) {
        report(StreamConnectStatus::FirstDataReceived);
        DecoderWrapperDelegate *grapper = this;
        connection.pIPPDecoder = std::make_unique<DecoderWrapper>(grapper);
        connection.pIPPDecoder->setRequestedSize(m_outputSize);
    }
    // An empty chunk is skipped. A frame with an impossible total is reported, but the body keeps
    // flowing.
    if (size > 0 && connection.splitter.feed(data, size) == KLMediaFrameSplitter::FeedResult::BadTotal)
        report(StreamConnectStatus::StreamError);
    // Always true: the body is never refused from here.
    return true;
}
