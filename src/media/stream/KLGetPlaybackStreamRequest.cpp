/*
 * Fetches the playback stream of one server session over HTTP and passes its bytes through a
 * per-start Connection, whose splitter reads the text header and cuts frames for a decoder made on
 * the first chunk. start() builds a fresh Connection and request and bumps the generation. The
 * body handler feeds each chunk and pauses the transfer while the decoder's queue is full. The end
 * or failure of the reply leads to endReply, which ignores a connection already replaced, tells
 * the delegate why, then stops. stop() goes through endStreamConnection, which cancels the request
 * before it stops the decoding thread.
 */
#include "media/stream/KLGetPlaybackStreamRequest.h"

#include "service/core/KLLog.h"
#include "media/log/MediaLog.h"
#include "service/core/MainThread.h"
#include "media/decoder/DecoderWrapper.h"
#include "media/frame/KLMediaFrameSplitter.h"
#include "service/http/HttpRequest.h"
#include "service/records/KLNVRServer.h"
#include "media/stream/EndStreamConnection.h"
#include "media/stream/KLMediaTimings.h"

#include <utility>

// One start's worth of stream state. While its HTTP request runs, only the
// network thread touches the splitter; the main thread takes the whole
// connection back after cancel().
struct KLGetPlaybackStreamRequest::Connection {
    // The splitter's frame callback captures this Connection, not the owner. The header callback
    // writes the owner's atomic, which start() has just zeroed, so connStatus() shows the status
    // of the current reply.
    Connection(KLGetPlaybackStreamRequest &owner, bool forExport, bool forSnapshot, bool decoded)
        : isForExport(forExport)
        , handsOverDecoded(decoded)
        , splitter([this](const char *frame, std::size_t size) {
            // A frame that completes before the decoder exists is dropped, but didReceiveData
            // makes the decoder before it feeds the first byte.
            if (pIPPDecoder)
                pIPPDecoder->PushFrame(frame, size);
        })
    {
        splitter.setAudioEnabled(!forSnapshot);
        splitter.expectTextHeader([&owner](std::int64_t status) { owner.m_connStatus.store(status); });
    }

    const bool isForExport;
    const bool handsOverDecoded;
    // Set on a bad frame total or a nonzero header status. The finished handler then reports
    // StreamError rather than Finished or CutOff.
    bool sawStreamError = false; // network thread
    KLMediaFrameSplitter splitter;
    std::unique_ptr<DecoderWrapper> pIPPDecoder; // made with the first chunk
};

// m_self holds only this pointer; the weak copies taken by posted work tell whether the request
// still exists when that work runs.
KLGetPlaybackStreamRequest::KLGetPlaybackStreamRequest(std::shared_ptr<KLNVRServer> server, const QString &sessionID)
    : mServer(std::move(server))
    , m_sessionID(sessionID)
    , m_self(std::make_shared<KLGetPlaybackStreamRequest *>(this))
{
}

KLGetPlaybackStreamRequest::~KLGetPlaybackStreamRequest()
{
    // Cancels the request and stops the decoding thread while every member still exists. m_self
    // goes after this, so posted work that is still queued finds it expired.
    stop();
}

QUrl KLGetPlaybackStreamRequest::streamUrl() const
{
    // The session id is the server's text: it goes into the query encoded.
    const QByteArray session = QUrl::toPercentEncoding(m_sessionID);
    // With SSL off and no export, for example, the URL starts with "http", carries the server's
    // port and uses cmd=get. Under StrictMode, malformed text gives an invalid QUrl instead of a
    // repaired one.
    return QUrl(QString::asprintf("%s://%s:%lld/cgi-bin/kplay.cgi?cmd=%s&session=%s",
                                  mServer->mSSL() ? "https" : "http", mServer->mIPAdderss().toUtf8().constData(),
                                  static_cast<long long>(mServer->mPort()), isForExport ? "get_notime" : "get",
                                  session.constData()),
                QUrl::StrictMode);
}

void KLGetPlaybackStreamRequest::start()
{
    // HTTPRequest stays set until stop(), including the stop that endReply makes, so a second
    // start() during a reply changes nothing.
    if (HTTPRequest)
        return;
    stop();
    m_isStarted = true;
    report(StreamConnectStatus::Connecting);
    m_connStatus.store(0);
    m_connection = std::make_shared<Connection>(*this, isForExport, isForSnapshot, m_handsOverDecoded);
    // A restart posted from another thread before this point carries the old generation and is
    // dropped.
    ++m_generation;

    auto request = wp::HttpRequest::create(streamUrl());
    request->setHttpVersion(wp::HttpVersion::Http10);
    request->setCredentials(mServer->mUserName(), mServer->mPassword());
    request->setTimeoutSeconds(wp::KLMediaTimings::current().playbackStreamSilence);
    // A raw pointer is enough here because stop() cancels the request, after which none of its
    // callbacks runs, before it releases the Connection.
    Connection *connection = m_connection.get();
    request->setBodyDataHandler([this, connection](wp::HttpRequest &http, const char *data, std::size_t size) {
        // didReceiveData returns true only when the chunk was accepted, and by then the decoder
        // exists. Only an accepted chunk can pause the transfer.
        if (didReceiveData(http, *connection, data, size) && connection->pIPPDecoder->pauseIfQueueFull())
            http.pauseReceiving();
        return true;
    });
    // The end of the reply is taken to the main thread, where starts and
    // stops happen; a connection replaced in the meantime is left alone.
    std::weak_ptr<Connection> ended = m_connection;
    // The frames already queued are decoded and reported first: the end of a
    // range is its last picture, not the last bytes read.
    request->setFinishedHandler([this, connection, ended](wp::HttpRequest &) {
        // For example, a clean end with half a frame still held by the splitter gives CutOff. An
        // earlier status 4 gives StreamError in every case.
        const KLPlaybackStreamEnd end = connection->sawStreamError ? KLPlaybackStreamEnd::StreamError
            : connection->splitter.holdsPartialFrame()             ? KLPlaybackStreamEnd::CutOff
                                                                   : KLPlaybackStreamEnd::Finished;
        // The ending runs on the main thread only if the request still exists. If the connection
        // was replaced, ended.lock() is null and endReply returns at once.
        auto endOnMainThread = [this, ended, end, alive = std::weak_ptr(m_self)] {
            wp::MainThread::post([this, ended, end, alive] {
                if (alive.lock())
                    endReply(ended.lock(), end);
            });
        };
        // Without a decoder no data ever came, so nothing is left to drain.
        if (connection->pIPPDecoder)
            connection->pIPPDecoder->whenQueueEmpty(std::move(endOnMainThread));
        else
            endOnMainThread();
    });
    request->setFailedHandler([this, ended](wp::HttpRequest &http) {
        // A time-out gives TimedOut; any other failure gives Failed. A replaced connection locks
        // to null and is ignored.
        const bool timedOut = http.failure().kind == wp::HttpFailureKind::TimedOut;
        endReply(ended.lock(), timedOut ? KLPlaybackStreamEnd::TimedOut : KLPlaybackStreamEnd::Failed);
    });
    // Stored before the start so that stop() can cancel it.
    HTTPRequest = std::move(request);
    HTTPRequest->startAsynchronous();
}

void KLGetPlaybackStreamRequest::endReply(const std::shared_ptr<Connection> &connection, KLPlaybackStreamEnd end)
{
    if (!connection || connection != m_connection)
        return;
    // Decides only which log line is written.
    const bool replyEnded = end == KLPlaybackStreamEnd::Finished || end == KLPlaybackStreamEnd::StreamError
        || end == KLPlaybackStreamEnd::CutOff;
    KLLogDebug(wpMediaPlayback(), replyEnded ? QStringLiteral("[KLGetPlaybackStreamRequest] requestFinished")
                     : QStringLiteral("[KLGetPlaybackStreamRequest] requestFailed"));
    // The delegate hears why the reply ended before stop() reports status 0.
    if (auto *receiver = delegate())
        receiver->playbackStreamDidEnd(end);
    stop();
}

void KLGetPlaybackStreamRequest::stop()
{
    // A second stop() reports no second status 0.
    if (!m_isStarted)
        return;
    m_isStarted = false;
    report(StreamConnectStatus::Stopped);
    endStreamConnection(HTTPRequest, m_connection);
}

void KLGetPlaybackStreamRequest::restart()
{
    if (!wp::MainThread::isCurrent()) {
        // Asked from the network thread (a status 4) or a decoding thread:
        // the request's state belongs to the main thread. A stop or start
        // in the meantime has settled the matter, so the restart is dropped.
        wp::MainThread::post([alive = std::weak_ptr(m_self), generation = m_generation.load()] {
            const auto self = alive.lock();
            if (self && (*self)->m_isStarted && (*self)->m_generation.load() == generation)
                (*self)->restart();
        });
        return;
    }
    // Counted before the stop, even when start() then does nothing.
    ++m_reconnectTimes;
    stop();
    start();
}

bool KLGetPlaybackStreamRequest::didReceiveData(wp::HttpRequest &http, Connection &connection, const char *data,
                                                std::size_t size)
{
    // The first chunk, even an empty one, reports status 2 on the network thread and builds the
    // decoder with this request as its delegate.
    if (!connection.pIPPDecoder) {
        report(StreamConnectStatus::FirstDataReceived);
        DecoderWrapperDelegate *grapper = this;
        connection.pIPPDecoder = std::make_unique<DecoderWrapper>(grapper);
        // The size object is shared, so setOutputSize() during a running stream reaches this
        // decoder.
        connection.pIPPDecoder->setRequestedSize(m_outputSize);
        connection.pIPPDecoder->handOverDecodedFrames(connection.handsOverDecoded);
        if (connection.isForExport) {
            // Export decodes every codec in the front end, and each frame it keeps resumes the
            // paused transfer.
            connection.pIPPDecoder->useNativeDecoder(false);
            // The decoder's stopThread() comes before the request is let go,
            // so the request still exists whenever this runs.
            connection.pIPPDecoder->keepEveryFrame([request = http.shared_from_this()] { request->resumeReceiving(); });
        }
    }
    // An empty chunk only makes the decoder.
    if (size == 0)
        return true;
    switch (connection.splitter.feed(data, size)) {
    case KLMediaFrameSplitter::FeedResult::Ok:
        return true;
    // The frame total could not be read: status 4 is reported, and returning false skips the pause
    // check.
    case KLMediaFrameSplitter::FeedResult::BadTotal:
        connection.sawStreamError = true;
        report(StreamConnectStatus::StreamError);
        return false;
    case KLMediaFrameSplitter::FeedResult::TextInsteadOfFrame:
        // A text with header status 0 reports nothing, but the chunk is still dropped.
        if (const std::int64_t status = connection.splitter.headerStatus()) {
            connection.sawStreamError = true;
            report(StreamConnectStatus::StreamError, status);
        }
        return false;
    }
    return false;
}

void KLGetPlaybackStreamRequest::report(StreamConnectStatus status, std::int64_t errorCode)
{
    // Logs the error code, then passes the status on through the one-argument overload.
    KLLogWarning(wpMediaPlayback(), QStringLiteral("[KLGetPlaybackStreamRequest] Error Occurs >>>"));
    KLLogWarning(wpMediaPlayback(), QStringLiteral("[KLGetPlaybackStreamRequest] error code: %1").arg(errorCode));
    report(status);
}

void KLGetPlaybackStreamRequest::report(StreamConnectStatus status)
{
    // The enum's integer value is what gets logged.
    const int value = static_cast<int>(status);
    if (status == StreamConnectStatus::StreamError)
        KLLogWarning(wpMediaPlayback(), QStringLiteral("[KLGetPlaybackStreamRequest] ERROR Status >>> %1").arg(value));
    KLLogDebug(wpMediaPlayback(), QStringLiteral("[KLGetPlaybackStreamRequest] Status: %1").arg(value));
    StreamResultRelay::report(status);
}
