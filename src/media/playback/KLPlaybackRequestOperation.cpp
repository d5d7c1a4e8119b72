/*
 * Sends one playback command to the server's kplay.cgi over HTTP and reports the outcome through
 * the actions and the delegate. The factories build the query string. start() hops to the main
 * thread, where startOnMainThread() makes the request. For a plain command, the body is parsed by
 * readReply() when the reply ends; a get stream is fed chunk by chunk to its parser, whose
 * callbacks reach the delegate, and it ends in endOfStream(). mPhase, guarded by mLock, runs
 * Created, Started, Executing, Ended, and every ending path goes through cancel() or end(), which
 * call markFinished().
 */
#include "media/playback/KLPlaybackRequestOperation.h"

#include "service/core/KLLocalized.h"
#include "service/core/KLLog.h"
#include "media/log/MediaLog.h"
#include "service/core/MainThread.h"
#include "service/eventlog/KLLogEvent.h"
#include "service/http/HttpRequest.h"
#include "service/operation/KLTimings.h"
#include "media/playback/KLPlaybackCommands.h"
#include "media/playback/KLPlaybackReply.h"
#include "media/playback/KLPlaybackRequestOperationDelegate.h"
#include "service/records/KLNVRServer.h"
#include "media/stream/KLNVREncodedKPlayStreamParser.h"
#include "service/util/KLNVRDateExtensions.h"
#include "service/util/KLNVRErrorExtensions.h"
#include "service/util/KLURLEscape.h"

#include <QRegularExpression>

#include <utility>

namespace {

constexpr qint64 kDefaultPlaybackInterval = 85800;

// Session ids grant access to recordings: never in the log.
QString redacted(const QString &query)
{
    // Masks each session value up to the next ampersand, so cmd=get&session=abc&x=1 becomes
    // cmd=get&session=***&x=1.
    static const QRegularExpression session(QStringLiteral("(session=)[^&]*"));
    return QString(query).replace(session, QStringLiteral("\\1***"));
}

} // namespace

KLPlaybackRequestOperation::KLPlaybackRequestOperation(std::shared_ptr<KLNVRServer> server, QString sessionID,
                                                       QString command)
    : KLWatchpostBaseOperation(std::move(server))
    , mCommand(std::move(command))
    , mSessionID(std::move(sessionID))
{
}

KLPlaybackRequestOperation::~KLPlaybackRequestOperation()
{
    // The request is cancelled first, because its body handler holds a raw pointer to the parser.
    // The parser then loses its delegate, which is this object, before its decoder is stopped.
    if (mRequest)
        mRequest->cancel();
    if (imageStreamParser_) {
        imageStreamParser_->clearDelegate();
        imageStreamParser_->stopDecoder();
    }
}

std::shared_ptr<KLPlaybackRequestOperation>
KLPlaybackRequestOperation::openSessionWithEvent(std::shared_ptr<KLNVRServer> server, std::shared_ptr<KLLogEvent> event)
{
    std::shared_ptr<KLPlaybackRequestOperation> op(
        new KLPlaybackRequestOperation(std::move(server), QString(), QString()));
    // query_type=1 opens by event, giving the event's id, sequence number, time and channel, with
    // the time range left empty.
    op->setCgiParams(QStringLiteral("cmd=open&data_type=1&query_type=1&event_id=%1&seq_num=%2&event_time=%3&ch=%4"
                                    "&start_time=&end_time=")
                         .arg(event->eventId())
                         .arg(KLURLEscape::escapeQueryValue(event->seq_num()),
                              KLNVRDateExtensions::playbackControlTimeString(event->date_time()))
                         .arg(event->cameraNum()));
    op->mEvent = std::move(event);
    return op;
}

std::shared_ptr<KLPlaybackRequestOperation>
KLPlaybackRequestOperation::openSessionWithChannelID(std::shared_ptr<KLNVRServer> server, quint64 channelID,
                                                     const QDateTime &startTime, const QDateTime &endTime,
                                                     bool alarmVideoOnly)
{
    std::shared_ptr<KLPlaybackRequestOperation> op(
        new KLPlaybackRequestOperation(std::move(server), QString(), QString()));
    // query_type=2 opens by channel and time range, with alarm_only sent as 1 or 0.
    op->setCgiParams(QStringLiteral("cmd=open&data_type=1&query_type=2&event_id=&seq_num=&event_time=&ch=%1"
                                    "&start_time=%2&end_time=%3&alarm_only=%4")
                         .arg(channelID)
                         .arg(KLNVRDateExtensions::playbackControlTimeString(startTime),
                              KLNVRDateExtensions::playbackControlTimeString(endTime))
                         .arg(alarmVideoOnly ? 1 : 0));
    op->mBeginTime = startTime;
    op->mEndTime = endTime;
    op->mChId_ = channelID;
    KLLogDebug(wpMediaPlayback(), QStringLiteral("...  %1  ...").arg(op->cgiParams()));
    return op;
}

std::shared_ptr<KLPlaybackRequestOperation>
KLPlaybackRequestOperation::openSessionWithChannelID(std::shared_ptr<KLNVRServer> server, quint64 channelID,
                                                     qint64 playbackTimeInterval)
{
    std::shared_ptr<KLPlaybackRequestOperation> op(
        new KLPlaybackRequestOperation(std::move(server), QString(), QString()));
    // A negative interval selects kDefaultPlaybackInterval; 0 and above are sent as given.
    op->mTimeInterval = playbackTimeInterval < 0 ? kDefaultPlaybackInterval : playbackTimeInterval;
    op->setCgiParams(
        QStringLiteral("cmd=open&data_type=1&query_type=3&ch=%1&time_val=%2").arg(channelID).arg(op->mTimeInterval));
    return op;
}

std::shared_ptr<KLPlaybackRequestOperation>
KLPlaybackRequestOperation::controlPlaybackStreamWithSessionID(std::shared_ptr<KLNVRServer> server,
                                                               const QString &sessionID, const QString &command,
                                                               const QString &argument)
{
    std::shared_ptr<KLPlaybackRequestOperation> op(new KLPlaybackRequestOperation(std::move(server), sessionID, command));
    QString parameterName;
    // Only seek, rseek and speed carry an argument, and only a non-empty one is sent: seek with
    // argument 30 gives cmd=seek&session=ID&seek_time=30.
    if (command == KLNVRPlaybackSeekCommand || command == KLNVRPlaybackRelativeSeekCommand)
        parameterName = QStringLiteral("seek_time");
    else if (command == KLNVRPlaybackSetSpeedCommand)
        parameterName = QStringLiteral("speed");
    QString extra;
    if (!argument.isEmpty() && !parameterName.isEmpty())
        extra = QStringLiteral("&%1=%2").arg(parameterName, KLURLEscape::escapeQueryValue(argument));
    op->setCgiParams(QStringLiteral("cmd=%1&session=%2%3")
                         .arg(KLURLEscape::escapeQueryValue(command), KLURLEscape::escapeQueryValue(sessionID), extra));
    // Only get streams media, so only get gets a parser, with this operation as its delegate; the
    // parser's presence is what selects the streaming path in startOnMainThread().
    if (command == KLNVRPlaybackGetCommand)
        op->imageStreamParser_ =
            std::make_unique<KLNVREncodedKPlayStreamParser>(static_cast<KLNVRImageStreamParserDelegate *>(op.get()));
    return op;
}

std::shared_ptr<KLPlaybackRequestOperation>
KLPlaybackRequestOperation::playbackStreamWithSessionID(std::shared_ptr<KLNVRServer> server, const QString &sessionID)
{
    return controlPlaybackStreamWithSessionID(std::move(server), sessionID, KLNVRPlaybackGetCommand);
}

void KLPlaybackRequestOperation::setRequest_delegate(std::shared_ptr<KLPlaybackRequestOperationDelegate> delegate)
{
    // The delegate is replaced under mLock, and every parser callback reads it through
    // requestDelegate() under the same lock.
    std::lock_guard guard(mLock);
    request_delegate = std::move(delegate);
}

KLPlaybackRequestOperationDelegate *KLPlaybackRequestOperation::requestDelegate() const
{
    std::lock_guard guard(mLock);
    return request_delegate.get();
}

void KLPlaybackRequestOperation::stopDataParser()
{
    if (!imageStreamParser_)
        return;
    // The parser is fed on the network thread: its reply ends first.
    cancel();
    imageStreamParser_->stopDecoder();
}

void KLPlaybackRequestOperation::imageStreamParser(KLNVRImageStreamParser &, std::int64_t headerStatusCode)
{
    // Passes the parser's header status code to the delegate unchanged.
    if (auto *delegate = requestDelegate())
        delegate->PlaybackRequestOperation(*this, headerStatusCode);
}

void KLPlaybackRequestOperation::imageStreamParserDidEncounterError(KLNVRImageStreamParser &)
{
    // Both forms of parser error reach the delegate as NVR error 257; the second form also passes
    // on the parser's code.
    if (auto *delegate = requestDelegate())
        delegate->PlaybackRequestOperationDidEncounterError(*this, KLNVRErrorExtensions::errorWithNVRErrorCode(257));
}

void KLPlaybackRequestOperation::imageStreamParserDidEncounterError(KLNVRImageStreamParser &, std::int64_t code)
{
    if (auto *delegate = requestDelegate())
        delegate->PlaybackRequestOperationDidEncounterError(*this, KLNVRErrorExtensions::errorWithNVRErrorCode(257),
                                                            code);
}

void KLPlaybackRequestOperation::imageStreamParser(KLNVRImageStreamParser &, const QImage &didReceiveEncodedFrameImage,
                                                   const QString &channelName, const QString &timeStampString,
                                                   const ImageInfo &imageInfo)
{
    if (auto *delegate = requestDelegate())
        delegate->PlaybackRequestOperation(*this, didReceiveEncodedFrameImage, channelName, timeStampString,
                                           imageInfo);
}

void KLPlaybackRequestOperation::imageStreamParser(KLNVRImageStreamParser &,
                                                   const QByteArray &didReceiveEncodedFrameAudio,
                                                   const AudioInfo &audioInfo)
{
    if (auto *delegate = requestDelegate())
        delegate->PlaybackRequestOperation(*this, didReceiveEncodedFrameAudio, audioInfo);
}

QString KLPlaybackRequestOperation::localizedPlaybackErrorExplanationForCode(int code)
{
    // Turns a reply code into user-facing text. Any code not listed here, positive or negative,
    // gets the generic message.
    switch (code) {
    case 0:
        return KLLocalized("Connection error or time out. Please check the connection to the server.");
    case 60:
        return KLLocalized("No recorded file for this channel or date range.");
    case -1:
        return KLLocalized("Playback command not specified.");
    case -2:
        return KLLocalized("Failed opening the playback session.");
    case -3:
        return KLLocalized("Event ID not specified.");
    case -4:
        return KLLocalized("Channel ID not specified.");
    case -5:
        return KLLocalized("Start time/end time not specified.");
    case -6:
        return KLLocalized("Session ID not specified.");
    case -7:
        return KLLocalized("Illegal playback command or playback command not supported.");
    case -8:
        return KLLocalized("Playback stream control command failed. Server may not have the recording file for "
                           "the requested channel or date range.");
    case -9:
        return KLLocalized("Event time not specified.");
    case -10:
        return KLLocalized("Sequence number not specified");
    case -11:
        return KLLocalized("Session not found.");
    case -12:
        return KLLocalized("Failed closing the session.");
    default:
        return KLLocalized("Unknown playback session error.");
    }
}

void KLPlaybackRequestOperation::setActionOnComplete(Action action)
{
    // The actions are set under mLock because cancel() and end() clear them under that same lock.
    std::lock_guard guard(mLock);
    actionOnComplete = std::move(action);
}

void KLPlaybackRequestOperation::setActionOnError(Action action)
{
    std::lock_guard guard(mLock);
    actionOnError = std::move(action);
}

void KLPlaybackRequestOperation::setPlaybackComeToEnd(Action action)
{
    std::lock_guard guard(mLock);
    playbackComeToEnd = std::move(action);
}

QString KLPlaybackRequestOperation::sessionID() const
{
    std::lock_guard guard(mLock);
    return mSessionID;
}

int KLPlaybackRequestOperation::detailedErrorCode() const
{
    std::lock_guard guard(mLock);
    return mDetailedErrorCode;
}

KLError KLPlaybackRequestOperation::m_error() const
{
    std::lock_guard guard(mLock);
    return mErrorValue;
}

void KLPlaybackRequestOperation::start()
{
    // A cancel() before start() leaves the phase Ended without marking the operation finished.
    // start() marks it finished here, and cancel() relies on that in its Created case.
    bool cancelledBeforeStart = false;
    {
        std::lock_guard guard(mLock);
        cancelledBeforeStart = mPhase == Phase::Ended;
        // Only Created moves to Started. A repeated start() still posts, but once the first run
        // has moved the phase on, the phase check in startOnMainThread() makes the second run
        // return.
        if (mPhase == Phase::Created)
            mPhase = Phase::Started;
    }
    if (cancelledBeforeStart) {
        markFinished();
        return;
    }
    // The posted lambda holds a shared_ptr, so the operation lives until the main thread runs it.
    wp::MainThread::post([self = std::static_pointer_cast<KLPlaybackRequestOperation>(shared_from_this())] {
        self->startOnMainThread();
    });
}

void KLPlaybackRequestOperation::startOnMainThread()
{
    const auto server = mServer();
    const QUrl url(urlStringWithCGICommand(QStringLiteral("kplay.cgi?")) + cgiParams());
    auto request = wp::HttpRequest::create(url);
    request->setHttpVersion(wp::HttpVersion::ClientDefault);
    request->setTimeoutSeconds(wp::KLTimings::current().requestTimeout);
    if (server)
        request->setCredentials(server->mUserName(), server->mPassword());
    // The handlers hold only a weak pointer, so an outstanding reply does not keep the operation
    // alive, and a reply that arrives after the operation is gone is dropped.
    const std::weak_ptr<KLPlaybackRequestOperation> weak =
        std::static_pointer_cast<KLPlaybackRequestOperation>(shared_from_this());
    if (imageStreamParser_) {
        // The parser is fed each chunk as it arrives, on whatever thread the request delivers the
        // body.
        request->setBodyDataHandler([parser = imageStreamParser_.get()](wp::HttpRequest &, const char *data,
                                                                        std::size_t size) {
            parser->feed(data, size);
            return true;
        });
        // For a stream, the body has already gone to the parser, so the end only posts
        // endOfStream() to the main thread.
        request->setFinishedHandler([weak](wp::HttpRequest &) {
            wp::MainThread::post([weak] {
                if (const auto self = weak.lock())
                    self->endOfStream();
            });
        });
    } else {
        request->setFinishedHandler([weak](wp::HttpRequest &r) {
            // For a plain command, the whole body is copied into the posted lambda and parsed on
            // the main thread.
            wp::MainThread::post([weak, body = r.responseData()] {
                if (const auto self = weak.lock())
                    self->readReply(body);
            });
        });
    }
    // Failures are not posted: fail() runs on the thread where the request calls this handler.
    request->setFailedHandler([weak](wp::HttpRequest &r) {
        const wp::HttpFailure failure = r.failure();
        if (const auto self = weak.lock())
            self->fail(httpError(failure));
    });
    {
        std::lock_guard guard(mLock);
        if (mPhase != Phase::Started)
            return; // cancelled on its way to the main thread
        // Phase and request are set together under the lock, so from here on a cancel() goes
        // through end(), which cancels this request.
        mPhase = Phase::Executing;
        mRequest = request;
    }
    markExecuting();
    request->startAsynchronous();
}

void KLPlaybackRequestOperation::readReply(const QByteArray &body)
{
    const KLPlaybackReply reply = KLPlaybackReply::parse(body);
    bool opened = false;
    {
        std::lock_guard guard(mLock);
        // A reply that arrives after cancel() or end() is ignored.
        if (mPhase != Phase::Executing)
            return;
        mDetailedErrorCode = reply.code;
        // Only the first session id is kept. An operation created with an id, which covers every
        // command but open, never takes a new one.
        if (reply.ok && mSessionID.isEmpty() && !reply.sessionID.isNull()) {
            mSessionID = reply.sessionID;
            opened = true;
        }
    }
    // An open that names no session has opened nothing the client could use.
    const bool isOpen = mCommand.isEmpty();
    if (!reply.ok || (isOpen && !opened)) {
        KLLogDebug(wpMediaPlayback(), QStringLiteral("playback return fail"));
        KLLogDebug(wpMediaPlayback(), mCommand);
        fail(KLNVRErrorExtensions::errorWithNVRErrorCode(259));
        return;
    }
    if (opened)
        KLLogDebug(wpMediaPlayback(), QStringLiteral(" [Operation] sessionID is  ***"));
    {
        std::lock_guard guard(mLock);
        // finish() runs actionOnComplete only when this flag is set, and the flag records whether
        // an action was present at the time of a good reply.
        isActionOnComplete = bool(actionOnComplete);
    }
    finish();
}

void KLPlaybackRequestOperation::endOfStream()
{
    // Holds a reference so the operation outlives playbackComeToEnd and finish(), either of which
    // may drop the creator's last reference.
    const auto keepAlive = shared_from_this();
    Action onEnd;
    {
        std::lock_guard guard(mLock);
        if (mPhase != Phase::Executing)
            return;
        // The action is copied out under the lock and called after the lock is released, so it can
        // call methods of this operation that take mLock.
        onEnd = playbackComeToEnd;
    }
    if (onEnd)
        onEnd(*this);
    finish();
}

void KLPlaybackRequestOperation::fail(const KLError &error)
{
    // The action may make the creator drop its queue, and with it this operation.
    const auto keepAlive = shared_from_this();
    Action onError;
    {
        std::lock_guard guard(mLock);
        // Only an executing operation fails; a later failure, such as one arriving after a cancel,
        // is ignored.
        if (mPhase != Phase::Executing)
            return;
        mErrorValue = error;
        onError = actionOnError;
    }
    setMError(error);
    if (onError)
        onError(*this);
    // cancel() finds the phase still Executing, unless the action already ended the operation, and
    // so ends through end().
    cancel();
}

void KLPlaybackRequestOperation::finish()
{
    const auto keepAlive = shared_from_this();
    Action onComplete;
    {
        std::lock_guard guard(mLock);
        if (isActionOnComplete)
            onComplete = actionOnComplete;
    }
    // The action may cancel this very operation (a creator that closes): it
    // still counts as sent, and the operation ends right after.
    if (onComplete)
        onComplete(*this);
    // When the action already ended the operation, end() returns false here, so the operation is
    // marked finished only once on this path.
    end();
}

void KLPlaybackRequestOperation::cancel()
{
    // Created and Started are ended here under the lock, with the actions cleared. Executing is
    // left to end(), which also takes the request.
    Phase was = Phase::Ended;
    {
        std::lock_guard guard(mLock);
        was = mPhase;
        if (was == Phase::Created || was == Phase::Started) {
            mPhase = Phase::Ended;
            actionOnComplete = actionOnError = playbackComeToEnd = nullptr;
        }
    }
    switch (was) {
    case Phase::Ended:
        return;
    case Phase::Created:
        // Not started by its queue yet: start() reports it finished there.
        KLLogDebug(wpMediaPlayback(), QStringLiteral("[Operation]  cancelled before it was sent: %1").arg(mCommand));
        return;
    case Phase::Started:
        // On its way to the main thread: it will not be sent.
        KLLogDebug(wpMediaPlayback(), QStringLiteral("[Operation]  cancelled before it was sent: %1").arg(mCommand));
        // Marked finished now, because startOnMainThread() will return at its phase check without
        // reporting anything.
        markFinished();
        return;
    case Phase::Executing:
        break;
    }
    KLLogDebug(wpMediaPlayback(), QStringLiteral("[Operation]  ===  cancel,ERROR:%1 ===").arg(m_error().description));
    // The query goes through redacted() before it is logged.
    KLLogDebug(wpMediaPlayback(), QStringLiteral("[Operation]  %1").arg(redacted(cgiParams())));
    end();
}

bool KLPlaybackRequestOperation::end()
{
    std::shared_ptr<wp::HttpRequest> request;
    {
        std::lock_guard guard(mLock);
        if (mPhase == Phase::Ended)
            return false;
        // Phase, actions and request are taken in one locked step, so of two racing callers only
        // the first cancels the request and marks the operation finished; the second gets false.
        mPhase = Phase::Ended;
        actionOnComplete = actionOnError = playbackComeToEnd = nullptr;
        request = std::move(mRequest);
    }
    // The request is cancelled after the lock is released.
    if (request)
        request->cancel();
    markFinished();
    return true;
}
