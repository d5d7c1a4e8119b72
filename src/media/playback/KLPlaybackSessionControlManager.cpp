#include "media/playback/KLPlaybackSessionControlManager.h"

#include "service/core/KLLog.h"
#include "media/log/MediaLog.h"
#include "service/core/MainThread.h"
#include "service/eventlog/KLLogEvent.h"
#include "service/operation/OperationQueue.h"
#include "media/playback/KLPlaybackCommands.h"
#include "media/playback/KLPlaybackRequestOperation.h"
#include "media/playback/KLPlaybackSessionControlManagerDelegate.h"
#include "media/playback/KLPlaybackStreamManagerDelegate.h"
#include "media/playback/KLPlaybackThumbnailRequester.h"
#include "media/playback/KLPlaybackTimings.h"
#include "service/records/KLNVRChannel.h"
#include "service/records/KLNVRServer.h"
#include "media/stream/KLGetPlaybackStreamRequest.h"
#include "media/stream/NewestPictureHandOver.h"
#include "service/util/KLNVRDateExtensions.h"

#include <QTimeZone>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace {

constexpr qint64 kEventMargin = 30;
constexpr qint64 kIntervalMargin = 600;
constexpr quint64 kMaxPlayingSpeed = 4;

std::unique_ptr<wp::OperationQueue> newCommandQueue()
{
    return std::make_unique<wp::OperationQueue>(QStringLiteral("playback session"), 1);
}

} // namespace

// Carries one stream request's results, from whatever thread reports them,
// to the manager on the main thread. Queued work runs only while this link
// (and so the stream it belongs to) still exists.
//
// How pictures travel depends on who takes them: a screen gets only the
// newest picture not yet delivered; thumbnails get every picture; an export
// gets every picture and frame, with the decoding thread held back while
// kMaxFramesInFlight of them wait (a decoded picture until its consumer has
// let go of its last copy, that is until the writer has encoded it), so a
// slow consumer pauses the stream instead of piling up decoded pictures.
class KLPlaybackSessionControlManager::StreamLink : public KLGetPlaybackStreamRequestDelegate,
                                                    public std::enable_shared_from_this<StreamLink> {
public:
    enum class Pictures { Newest, Every, EveryBounded };
    static constexpr int kMaxFramesInFlight = 16;

    StreamLink(KLPlaybackSessionControlManager &manager, Pictures pictures)
        : m_manager(manager)
        , m_pictures(pictures)
        , m_newest(manager.m_droppedPictures)
    {
    }

    void decodedFrameImage(const QImage &picture, const ImageInfo &info) override
    {
        if (m_pictures == Pictures::Newest) {
            if (m_newest.offer(picture, info))
                queue([](KLPlaybackSessionControlManager &manager, StreamLink &link) {
                    QImage newest;
                    ImageInfo newestInfo;
                    if (link.m_newest.take(newest, newestInfo))
                        manager.streamPicture(newest, newestInfo);
                });
            return;
        }
        waitForRoom();
        queueFrame([picture, info](KLPlaybackSessionControlManager &manager) { manager.streamPicture(picture, info); });
    }

    void decodedVideoFrame(const DecodedVideoFrame &picture, const ImageInfo &info) override
    {
        waitForRoom();
        // In an export the picture waits until the writer has encoded it and
        // let go of its last copy, not only until the main thread passed it on.
        const DecodedVideoFrame handed = bounded() ? picture.withLease(leaseFrame()) : picture;
        queue([handed, info](KLPlaybackSessionControlManager &manager, StreamLink &) {
            manager.streamDecodedFrame(handed, info);
        });
    }

    void decodedFrameAudio(const QByteArray &audio, const AudioInfo &info) override
    {
        waitForRoom();
        queueFrame([audio, info](KLPlaybackSessionControlManager &manager) {
            if (manager.delegate_)
                manager.delegate_->decodedFrameAudio(audio, info);
        });
    }

    // Lets the decoding thread run free until the stream starts again:
    // stopping the stream joins that thread. A stream reports 0 at the start
    // of every stop (restarts too) and 1 when it starts; a stop without
    // delegate calls this first.
    void release() { setReleased(true); }

    void requestConnectStatusChanged(StreamConnectStatus status) override
    {
        if (status == StreamConnectStatus::Stopped || status == StreamConnectStatus::Connecting)
            setReleased(status == StreamConnectStatus::Stopped);
        queue([status](KLPlaybackSessionControlManager &manager, StreamLink &) { manager.streamStatus(status); });
    }

    void playbackStreamDidEnd(KLPlaybackStreamEnd end) override
    {
        queue([end](KLPlaybackSessionControlManager &manager, StreamLink &) { manager.streamEnded(end); });
    }

private:
    bool bounded() const { return m_pictures == Pictures::EveryBounded; }

    template <typename Work>
    void queue(Work work)
    {
        wp::MainThread::post([link = weak_from_this(), work = std::move(work)] {
            if (const auto self = link.lock())
                work(self->m_manager, *self);
        });
    }

    template <typename Work>
    void queueFrame(Work work)
    {
        wp::MainThread::post([link = weak_from_this(), work = std::move(work)] {
            if (const auto self = link.lock()) {
                work(self->m_manager);
                self->frameDone();
            }
        });
    }

    void waitForRoom()
    {
        if (!bounded())
            return;
        std::unique_lock lock(m_gateLock);
        m_gateChanged.wait(lock, [this] { return m_released || m_framesInFlight < kMaxFramesInFlight; });
        ++m_framesInFlight;
    }

    void setReleased(bool released)
    {
        if (!bounded())
            return;
        {
            std::lock_guard lock(m_gateLock);
            m_released = released;
        }
        m_gateChanged.notify_all();
    }

    std::shared_ptr<const void> leaseFrame()
    {
        return std::shared_ptr<const void>(nullptr, [link = weak_from_this()](const void *) {
            if (const auto self = link.lock())
                self->frameDone();
        });
    }

    void frameDone()
    {
        if (!bounded())
            return;
        {
            std::lock_guard lock(m_gateLock);
            --m_framesInFlight;
        }
        m_gateChanged.notify_all();
    }

    KLPlaybackSessionControlManager &m_manager;
    const Pictures m_pictures;
    NewestPictureHandOver m_newest;
    std::mutex m_gateLock;
    std::condition_variable m_gateChanged;
    int m_framesInFlight = 0;
    bool m_released = false;
};

KLPlaybackSessionControlManager::KLPlaybackSessionControlManager(std::shared_ptr<KLNVRServer> server)
    : m_server(std::move(server))
    , requestQueue(newCommandQueue())
{
}

KLPlaybackSessionControlManager::KLPlaybackSessionControlManager(std::shared_ptr<KLNVRServer> server,
                                                                 std::shared_ptr<KLLogEvent> event)
    : m_server(std::move(server))
    , m_event(std::move(event))
    , requestQueue(newCommandQueue())
{
    if (m_event) {
        const QDateTime time = m_event->date_time();
        estimatedStartTime = time.addSecs(-kEventMargin);
        estimatedEndTime = time.addSecs(kEventMargin);
    }
}

KLPlaybackSessionControlManager::KLPlaybackSessionControlManager(std::shared_ptr<KLNVRServer> server,
                                                                 qint64 channelID, const QDateTime &start,
                                                                 const QDateTime &end, bool alarmOnly)
    : m_server(std::move(server))
    , m_channelID(channelID)
    , startTime(start)
    , endTime(end)
    , alarmVideoOnly(alarmOnly)
    , requestQueue(newCommandQueue())
{
}

KLPlaybackSessionControlManager::KLPlaybackSessionControlManager(std::shared_ptr<KLNVRServer> server,
                                                                 std::shared_ptr<KLNVRChannel> channel,
                                                                 const QDateTime &start, const QDateTime &end,
                                                                 bool alarmOnly)
    : m_server(std::move(server))
    , m_channel(std::move(channel))
    , m_channelID(m_channel ? m_channel->mSortOrder() : 0)
    , startTime(start)
    , endTime(end)
    , alarmVideoOnly(alarmOnly)
    , requestQueue(newCommandQueue())
{
}

KLPlaybackSessionControlManager::~KLPlaybackSessionControlManager()
{
    stopKeepLiveTimer();
    window_delegate = nullptr;
    delegate_ = nullptr;
    forceReset();
    requestQueue.reset();
}

void KLPlaybackSessionControlManager::setNewStartTime(const QDateTime &start, const QDateTime &end)
{
    if (start.isValid())
        startTime = start;
    if (end.isValid())
        endTime = end;
}

QString KLPlaybackSessionControlManager::serverIP() const
{
    return m_server ? m_server->mIPAdderss() : QString();
}

qint64 KLPlaybackSessionControlManager::serverPort() const
{
    return m_server ? m_server->mPort() : 0;
}

bool KLPlaybackSessionControlManager::isKeepingAlive() const
{
    return keepLiveTimer && keepLiveTimer->isActive();
}

// --- commands ---------------------------------------------------------------

void KLPlaybackSessionControlManager::queueCommand(const std::shared_ptr<KLPlaybackRequestOperation> &operation,
                                                   Handler onComplete, Handler onError)
{
    // Only the manager's own queue holds its operations, and it cancels them
    // (so their actions are dropped) before it goes away.
    if (onComplete)
        operation->setActionOnComplete([this, onComplete](KLPlaybackRequestOperation &op) { (this->*onComplete)(op); });
    if (onError)
        operation->setActionOnError([this, onError](KLPlaybackRequestOperation &op) { (this->*onError)(op); });
    requestQueue->addOperation(operation);
}

bool KLPlaybackSessionControlManager::allows(Command command) const
{
    return needsAreMet(commandRow(command).needs);
}

bool KLPlaybackSessionControlManager::send(Command command, const QString &argument)
{
    const CommandRow &row = commandRow(command);
    if (!needsAreMet(row.needs))
        return false;
    queueCommand(KLPlaybackRequestOperation::controlPlaybackStreamWithSessionID(m_server, sessionID, row.word, argument),
                 row.onComplete, row.onError);
    return true;
}

bool KLPlaybackSessionControlManager::needsAreMet(Needs needs) const
{
    switch (needs) {
    case Needs::Nothing: return true;
    case Needs::Session: return !sessionID.isEmpty();
    case Needs::Stopped: return !sessionID.isEmpty() && !streamRequest;
    case Needs::Playing: return !sessionID.isEmpty() && streamRequest;
    }
    return false;
}

const KLPlaybackSessionControlManager::CommandRow &KLPlaybackSessionControlManager::commandRow(Command command)
{
    using M = KLPlaybackSessionControlManager;
    // Every session command: the word sent, what it needs of the session,
    // and where its outcome goes.
    static const CommandRow rows[] = {
        {Command::Play, KLNVRPlaybackPlayCommand, Needs::Stopped, &M::sessionDidStartPlaying, &M::sharedErrorHandler},
        {Command::PlayFromPause, KLNVRPlaybackPlayCommand, Needs::Stopped, &M::sessionDidStartPlayingFromPause,
         &M::sharedErrorHandler},
        {Command::Pause, KLNVRPlaybackPauseCommand, Needs::Playing, &M::sessionDidPausePlaying, &M::sharedErrorHandler},
        {Command::FastForward, KLNVRPlaybackFastForwardCommand, Needs::Playing, &M::sharedActionOnCompleteHandler,
         &M::sharedErrorHandler},
        {Command::Rewind, KLNVRPlaybackRewindCommand, Needs::Playing, &M::sharedActionOnCompleteHandler,
         &M::sharedErrorHandler},
        {Command::FastForwardFromPause, KLNVRPlaybackFastForwardCommand, Needs::Stopped,
         &M::sharedActionOnCompleteHandler, &M::sharedErrorHandler},
        {Command::RewindFromPause, KLNVRPlaybackRewindCommand, Needs::Stopped, &M::sharedActionOnCompleteHandler,
         &M::sharedErrorHandler},
        {Command::SetSpeed, KLNVRPlaybackSetSpeedCommand, Needs::Playing, &M::sharedActionOnCompleteHandler,
         &M::sharedErrorHandler},
        {Command::SetSpeedFromPause, KLNVRPlaybackSetSpeedCommand, Needs::Stopped, &M::sharedActionOnCompleteHandler,
         &M::sharedErrorHandler},
        {Command::Seek, KLNVRPlaybackSeekCommand, Needs::Playing, &M::sessionDidSetPlaybackPosition,
         &M::playbackPositionFailHandler},
        {Command::SeekFromPause, KLNVRPlaybackSeekCommand, Needs::Stopped, &M::sessionDidSetPlaybackPosition,
         &M::playbackPositionFailHandler},
        {Command::RelativeSeek, KLNVRPlaybackRelativeSeekCommand, Needs::Playing, &M::sharedActionOnCompleteHandler,
         &M::sharedErrorHandler},
        {Command::RelativeSeekFromPause, KLNVRPlaybackRelativeSeekCommand, Needs::Stopped,
         &M::sharedActionOnCompleteHandler, &M::sharedErrorHandler},
        {Command::NextFile, KLNVRPlaybackNextFileCommand, Needs::Playing, &M::sharedActionOnCompleteHandler,
         &M::playNextFileErrorHandler},
        {Command::PreviousFile, KLNVRPlaybackPreviousFileCommand, Needs::Playing, &M::sharedActionOnCompleteHandler,
         &M::playPreviousFileErrorHandler},
        {Command::Close, KLNVRPlaybackCloseSessionCommand, Needs::Session, &M::sessionDidClose,
         &M::sessionCloseErrorHandler},
        {Command::SilentClose, KLNVRPlaybackCloseSessionCommand, Needs::Session, &M::_silentCloseHandler,
         &M::_silentCloseHandler},
        {Command::KeepAlive, KLNVRPlaybackKeepLiveCommand, Needs::Stopped, nullptr, &M::sharedErrorHandler},
    };
    return *std::find_if(std::begin(rows), std::end(rows), [command](const CommandRow &row) {
        return row.command == command;
    });
}

bool KLPlaybackSessionControlManager::openSession()
{
    if (!sessionID.isEmpty())
        return false;
    KLLogDebug(wpMediaPlayback(), QStringLiteral("open session"));
    std::shared_ptr<KLPlaybackRequestOperation> operation;
    if (m_event) {
        operation = KLPlaybackRequestOperation::openSessionWithEvent(m_server, m_event);
    } else if (!endTime.isValid()) {
        return false;
    } else if (startTime.isValid()) {
        operation = KLPlaybackRequestOperation::openSessionWithChannelID(m_server, quint64(m_channelID), startTime,
                                                                         endTime, alarmVideoOnly);
        KLLogDebug(wpMediaPlayback(), QStringLiteral("open session 1"));
    } else {
        operation = KLPlaybackRequestOperation::openSessionWithChannelID(m_server, quint64(m_channelID), -1);
        KLLogDebug(wpMediaPlayback(), QStringLiteral("open session 2"));
    }
    queueCommand(operation, &KLPlaybackSessionControlManager::sessionDidOpen,
                 &KLPlaybackSessionControlManager::sharedErrorHandler);
    return true;
}

bool KLPlaybackSessionControlManager::play()
{
    return send(Command::Play);
}

bool KLPlaybackSessionControlManager::playFromPause()
{
    return send(Command::PlayFromPause);
}

bool KLPlaybackSessionControlManager::pause()
{
    if (!send(Command::Pause))
        return false;
    startKeepLiveTimer();
    return true;
}

void KLPlaybackSessionControlManager::keepAlive()
{
    if (allows(Command::KeepAlive))
        startKeepLiveTimer();
}

void KLPlaybackSessionControlManager::startKeepLiveTimer()
{
    stopKeepLiveTimer();
    keepLiveTimer = std::make_unique<QTimer>();
    keepLiveTimer->setInterval(std::chrono::milliseconds(
        qint64(std::llround(wp::KLPlaybackTimings::current().keepAliveInterval * 1000.0))));
    QObject::connect(keepLiveTimer.get(), &QTimer::timeout, keepLiveTimer.get(), [this] { _keepliveMethod(); });
    keepLiveTimer->start();
}

bool KLPlaybackSessionControlManager::fastForward()
{
    return send(Command::FastForward);
}

bool KLPlaybackSessionControlManager::rewind()
{
    return send(Command::Rewind);
}

bool KLPlaybackSessionControlManager::fastForwardFromPause()
{
    return send(Command::FastForwardFromPause);
}

bool KLPlaybackSessionControlManager::rewindFromPause()
{
    return send(Command::RewindFromPause);
}

bool KLPlaybackSessionControlManager::setPlaybackSpeed(quint64 speed)
{
    if (speed > kMaxPlayingSpeed || !allows(Command::SetSpeed))
        return false;
    playbackSpeed = speed;
    return send(Command::SetSpeed, QString::number(speed));
}

bool KLPlaybackSessionControlManager::setPlaybackSpeedFromPause(quint64 speed)
{
    if (!allows(Command::SetSpeedFromPause))
        return false;
    stopKeepLiveTimer();
    // What still waits is dropped, so the new speed is the only command in
    // flight. The queue itself stays: owners may hold on to it.
    requestQueue->cancelAllOperations();
    playbackSpeed = speed;
    return send(Command::SetSpeedFromPause, QString::number(speed));
}

bool KLPlaybackSessionControlManager::setPlaybackPositionWithTimeStamp(const QString &timeStamp)
{
    return send(Command::Seek, timeStamp);
}

bool KLPlaybackSessionControlManager::setPlaybackPositionFromPause(const QString &timeStamp)
{
    return send(Command::SeekFromPause, timeStamp);
}

bool KLPlaybackSessionControlManager::relativeSeekFromPause(qint64 seconds)
{
    return send(Command::RelativeSeekFromPause, QString::number(seconds));
}

bool KLPlaybackSessionControlManager::setPlaybackPosition(double fraction)
{
    if (!estimatedStartTime.isValid() || !estimatedEndTime.isValid() || estimatedStartTime >= estimatedEndTime)
        return false;
    const qint64 span = estimatedStartTime.secsTo(estimatedEndTime);
    const QDateTime position = estimatedStartTime.addSecs(qint64(double(span) * fraction));
    return send(Command::Seek, KLNVRDateExtensions::playbackControlTimeString(position));
}

bool KLPlaybackSessionControlManager::relativeSeek(qint64 seconds)
{
    return send(Command::RelativeSeek, QString::number(seconds));
}

bool KLPlaybackSessionControlManager::playNextFile()
{
    return send(Command::NextFile);
}

bool KLPlaybackSessionControlManager::playPreviousFile()
{
    return send(Command::PreviousFile);
}

bool KLPlaybackSessionControlManager::close()
{
    return send(Command::Close);
}

bool KLPlaybackSessionControlManager::forcedSilentClose()
{
    return send(Command::SilentClose);
}

bool KLPlaybackSessionControlManager::stopAndClose()
{
    if (!allows(Command::SilentClose))
        return false;
    forceReset();
    return forcedSilentClose();
}

void KLPlaybackSessionControlManager::_keepliveMethod()
{
    send(Command::KeepAlive);
}

void KLPlaybackSessionControlManager::forceReset()
{
    KLLogDebug(wpMediaPlayback(), QStringLiteral("===  forceReset ==="));
    requestQueue->cancelAllOperations();
    dropStream();
}

void KLPlaybackSessionControlManager::playbackEnded()
{
    reOpen = true;
    b_firstImage = true;
    close();
}

void KLPlaybackSessionControlManager::stopKeepLiveTimer()
{
    keepLiveTimer.reset();
}

// --- command outcomes ---------------------------------------------------------

void KLPlaybackSessionControlManager::sessionDidOpen(KLPlaybackRequestOperation &operation)
{
    opened = true;
    sessionID = operation.sessionID();
    KLLogDebug(wpMediaPlayback(), QStringLiteral(" [Session Manager]  sessionID is  ***"));
    if (reOpen)
        dropStream();
    if (operation.beginTime().isValid() && operation.endTime().isValid() && !isForExport_ && asksForThumbnails_)
        KLPlaybackThumbnailRequester::shared()->queryPlaybackSnapshotforServer(
            operation.serverIPAddress(), operation.serverPort(), operation.mChId(), sessionID, operation.beginTime(),
            operation.endTime(), KLPlaybackThumbnailRequester::kThumbnailsPerRange);
    if (window_delegate)
        window_delegate->playbackSessionDidOpen(*this);
}

void KLPlaybackSessionControlManager::sessionDidStartPlaying(KLPlaybackRequestOperation &)
{
    startStream();
    const bool jump = std::exchange(reOpen, false);
    // The window may let go of the manager while it is told: nothing of the
    // manager is touched after that.
    auto *const window = window_delegate;
    if (!window)
        return;
    window->playbackSessionDidStartPlaying(*this);
    if (jump)
        window->jumpToBeginTime();
}

void KLPlaybackSessionControlManager::sessionDidStartPlayingFromPause(KLPlaybackRequestOperation &)
{
    startStream();
    const bool jump = std::exchange(reOpen, false);
    // The window may let go of the manager while it is told: nothing of the
    // manager is touched after that.
    auto *const window = window_delegate;
    if (!window)
        return;
    window->sessionDidStartPlayingFromPause(*this);
    if (jump)
        window->jumpToBeginTime();
}

void KLPlaybackSessionControlManager::sessionDidPausePlaying(KLPlaybackRequestOperation &)
{
    dropStream();
    if (window_delegate)
        window_delegate->playbackSessionDidPausePlaying(*this);
}

void KLPlaybackSessionControlManager::sessionDidSetPlaybackPosition(KLPlaybackRequestOperation &)
{
    if (window_delegate)
        window_delegate->playbackSessionDidSetPlaybackPosition(*this);
}

void KLPlaybackSessionControlManager::sessionDidClose(KLPlaybackRequestOperation &)
{
    opened = false;
    sessionID.clear();
    KLLogDebug(wpMediaPlayback(), QStringLiteral(" [Session Manager] Session closed - ID is  ***"));
    if (reOpen)
        openSession();
    else if (window_delegate)
        window_delegate->playbackSessionDidClose(*this);
}

void KLPlaybackSessionControlManager::failed(KLPlaybackRequestOperation &operation)
{
    lastFailureCode_ = operation.detailedErrorCode();
}

void KLPlaybackSessionControlManager::sessionCloseErrorHandler(KLPlaybackRequestOperation &operation)
{
    failed(operation);
    opened = false;
    sessionID.clear();
    if (window_delegate)
        window_delegate->playbackSessionCloseSessionDidFail(*this);
}

void KLPlaybackSessionControlManager::_silentCloseHandler(KLPlaybackRequestOperation &operation)
{
    KLLogDebug(wpMediaPlayback(), QStringLiteral("===  _silentCloseHandler ==="));
    const KLError error = operation.m_error();
    KLLogDebug(wpMediaPlayback(), QStringLiteral("%1, channel ID: %2, error: %3")
              .arg(QStringLiteral("_silentCloseHandler"))
              .arg(m_channelID)
              .arg(error.isNull() ? QStringLiteral("(null)")
                                  : QStringLiteral("%1 %2").arg(error.domain).arg(error.code)));
    opened = false;
    sessionID.clear();
    if (window_delegate)
        window_delegate->playbackSessionStopAndClose();
}

void KLPlaybackSessionControlManager::sharedErrorHandler(KLPlaybackRequestOperation &operation)
{
    failed(operation);
    if (window_delegate)
        window_delegate->playbackSessionDidEncounterError(*this, operation.detailedErrorCode());
}

void KLPlaybackSessionControlManager::sharedActionOnCompleteHandler(KLPlaybackRequestOperation &operation)
{
    KLLogDebug(wpMediaPlayback(), QStringLiteral("[Session Manager] sharedActionOnCompleteHandler:  %1").arg(operation.command()));
    if (window_delegate)
        window_delegate->playbackSessionCommandDidComplete(*this, operation.command());
}

void KLPlaybackSessionControlManager::playbackPositionFailHandler(KLPlaybackRequestOperation &operation)
{
    failed(operation);
    if (window_delegate)
        window_delegate->playbackSessionPlaybackPositionSetDidFail(*this, operation.detailedErrorCode());
}

void KLPlaybackSessionControlManager::playNextFileErrorHandler(KLPlaybackRequestOperation &operation)
{
    failed(operation);
    if (window_delegate)
        window_delegate->playbackSessionPlayNextFileDidFail(*this);
}

void KLPlaybackSessionControlManager::playPreviousFileErrorHandler(KLPlaybackRequestOperation &operation)
{
    failed(operation);
    if (window_delegate)
        window_delegate->playbackSessionPlayPreviousFileDidFail(*this);
}

// --- the stream ---------------------------------------------------------------

void KLPlaybackSessionControlManager::startStream()
{
    // A second play completion (two plays queued while stopped) replaces the
    // first stream rather than leaving it running without an owner.
    dropStream();
    m_link = std::make_shared<StreamLink>(*this, isForExport_     ? StreamLink::Pictures::EveryBounded
                                                 : isForSnapshot_ ? StreamLink::Pictures::Every
                                                                  : StreamLink::Pictures::Newest);
    streamRequest = std::make_unique<KLGetPlaybackStreamRequest>(m_server, sessionID);
    streamRequest->setDelegate(m_link.get());
    streamRequest->setIsForExport(isForExport_);
    streamRequest->setIsForSnapshot(isForSnapshot_);
    streamRequest->setHandsOverDecodedFrames(m_handsOverDecoded);
    streamRequest->setOutputSize(m_outputSize);
    m_streamErrors = 0;
    streamRequest->start();
}

void KLPlaybackSessionControlManager::setOutputSize(const QSize &size)
{
    m_outputSize = size;
    if (streamRequest)
        streamRequest->setOutputSize(size);
}

void KLPlaybackSessionControlManager::dropStream()
{
    m_restarts.cancelAll(this);
    if (!streamRequest)
        return;
    // The request's own status 0 would travel with its link, which goes now;
    // the delegate gets the 0 from here instead.
    streamRequest->setDelegate(nullptr);
    m_link->release();
    streamRequest->stop();
    streamRequest.reset();
    m_link.reset();
    wp::MainThread::post([alive = std::weak_ptr<const int>(m_alive), this] {
        if (alive.lock())
            deliverStatus(StreamConnectStatus::Stopped);
    });
}

void KLPlaybackSessionControlManager::pictureArrived(const ImageInfo &info)
{
    m_streamErrors = 0;
    if (b_firstImage)
        setEstimatedTime(info.timeStamp);
}

void KLPlaybackSessionControlManager::streamPicture(const QImage &picture, const ImageInfo &info)
{
    pictureArrived(info);
    if (delegate_)
        delegate_->decodedFrameImage(picture, info);
}

void KLPlaybackSessionControlManager::streamDecodedFrame(const DecodedVideoFrame &picture, const ImageInfo &info)
{
    pictureArrived(info);
    if (delegate_)
        delegate_->decodedVideoFrame(picture, info);
}

void KLPlaybackSessionControlManager::streamStatus(StreamConnectStatus status)
{
    if (status != StreamConnectStatus::StreamError) {
        deliverStatus(status);
        return;
    }
    // Queued before the restart, whose statuses (the new reply's 2 from the
    // network thread among them) can then only follow it.
    wp::MainThread::post([link = std::weak_ptr<StreamLink>(m_link), this] {
        if (link.lock())
            deliverStatus(StreamConnectStatus::StreamError);
    });
    // A stream that keeps failing before its first picture is restarted with
    // a growing delay instead of hammering the server.
    const auto timings = wp::KLPlaybackTimings::current();
    const int failures = m_streamErrors++;
    if (failures == 0) {
        streamRequest->restart();
    } else {
        const double delay = std::min(timings.streamRestartDelayFirst * std::pow(2.0, std::min(failures - 1, 20)),
                                      timings.streamRestartDelayMax);
        m_restarts.cancelAll(this);
        m_restarts.schedule(this, delay, [this] {
            if (streamRequest)
                streamRequest->restart();
        });
    }
}

void KLPlaybackSessionControlManager::streamEnded(KLPlaybackStreamEnd end)
{
    if (delegate_)
        delegate_->playbackStreamDidEnd(end);
}

void KLPlaybackSessionControlManager::deliverStatus(StreamConnectStatus status)
{
    if (delegate_)
        delegate_->requestConnectStatusChanged(status);
}

void KLPlaybackSessionControlManager::setEstimatedTime(const QString &timeStamp)
{
    b_firstImage = false;
    if (m_event)
        return;
    if (startTime.isValid() && endTime.isValid()) {
        estimatedStartTime = startTime;
        estimatedEndTime = endTime;
        return;
    }
    if (endTime.isValid()) {
        // The picture's time text is written in UTC; it is read back in UTC.
        QDateTime time = QDateTime::fromString(timeStamp, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        time.setTimeZone(QTimeZone::utc());
        currentPlaybackTime = time;
        if (time.isValid()) {
            estimatedStartTime = time.addSecs(-kIntervalMargin);
            estimatedEndTime = time.addSecs(kIntervalMargin);
        }
        return;
    }
    KLLogWarning(wpMediaPlayback(), QStringLiteral("[Session Manager]  should not enter this scope"));
}
