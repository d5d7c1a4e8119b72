/*
 * Drives one playback session at the server for a window. Commands go out as request operations
 * through the manager's own queue, and their outcomes come back on the main thread to handlers
 * picked from a single command table. A session opens by event, by time range or by interval, and
 * the session ID it returns is what later commands need. A play completion starts a stream request
 * whose results reach the manager through a StreamLink; the manager passes them to its delegate,
 * keeps the estimated time range that fraction seeks use, and restarts a failing stream with a
 * growing delay. A pause keeps the session alive with a timer, while forceReset and the destructor
 * cancel queued commands and drop the stream.
 */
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
#include "media/playback/PlaybackMotion.h"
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

// Seconds on each side of an event's time, so an event at time T gives an estimated range of T−30
// s to T+30 s.
constexpr qint64 kEventMargin = 30;
// Seconds on each side of the first picture's time when only an end time is known: 600 s each way
// gives a 1200 s span for fraction seeks.
constexpr qint64 kIntervalMargin = 600;

// Each manager gets a queue of its own, so cancelling one manager's commands leaves every other
// manager's commands alone.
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
    // startStream chooses the mode. An export takes EveryBounded even when it is also a snapshot,
    // a snapshot takes Every, and anything else takes Newest.
    enum class Pictures { Newest, Every, EveryBounded };
    // At 16 outstanding frames the decoding thread blocks in waitForRoom until frameDone brings
    // the count back to 15 or release lifts the gate.
    static constexpr int kMaxFramesInFlight = 16;

    StreamLink(KLPlaybackSessionControlManager &manager, Pictures pictures)
        : manager_(manager)
        , pictures_(pictures)
        , newest_(manager.droppedPictures_)
    {
    }

    // Runs on the decoding thread. In Newest mode, a delivery is posted only when offer returns
    // true, and it takes whichever picture is newest when it runs. Pictures offered in between are
    // therefore not delivered one by one.
    void decodedFrameImage(const QImage &picture, const ImageInfo &info) override
    {
        if (pictures_ == Pictures::Newest) {
            if (newest_.offer(picture, info))
                queue([](KLPlaybackSessionControlManager &manager, StreamLink &link) {
                    QImage newest;
                    ImageInfo newestInfo;
                    // take may find nothing, and then this post delivers no picture.
                    if (link.newest_.take(newest, newestInfo))
                        manager.streamPicture(newest, newestInfo);
                });
            return;
        }
        // In Every mode this returns at once. In EveryBounded mode the picture counts as in flight
        // until queueFrame's work has passed it on.
        waitForRoom();
        queueFrame([picture, info](KLPlaybackSessionControlManager &manager) { manager.streamPicture(picture, info); });
    }

    // Every decoded frame is posted; no newest-only skipping applies here.
    void decodedVideoFrame(const DecodedVideoFrame &picture, const ImageInfo &info) override
    {
        waitForRoom();
        // In an export the picture waits until the writer has encoded it and
        // let go of its last copy, not only until the main thread passed it on.
        const DecodedVideoFrame handed = bounded() ? picture.withLease(leaseFrame()) : picture;
        // Uses queue, not queueFrame, so passing the frame on does not count it done; in an export
        // only the lease's deleter does that.
        queue([handed, info](KLPlaybackSessionControlManager &manager, StreamLink &) {
            manager.streamDecodedFrame(handed, info);
        });
    }

    // Audio counts against the same in-flight bound as pictures, so in an export a slow audio
    // consumer also holds back decoding.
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

    // Connecting closes the gate again and Stopped opens it; any other status leaves it as it is.
    // The gate changes here, on the reporting thread, because the matching post may not run before
    // a stop joins the decoding thread.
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
    bool bounded() const { return pictures_ == Pictures::EveryBounded; }

    // Work is posted with a weak reference, so anything a dropped stream reported late is
    // discarded on the main thread. The link must be owned by a shared_ptr, as make_shared does in
    // startStream, or weak_from_this is empty and every post is dropped.
    template <typename Work>
    void queue(Work work)
    {
        wp::MainThread::post([link = weak_from_this(), work = std::move(work)] {
            if (const auto self = link.lock())
                work(self->manager_, *self);
        });
    }

    // frameDone follows the work, so a frame stops counting only after the main thread has handed
    // it to the delegate. If the link is gone by then, the count belongs to a gate nobody waits on
    // any more.
    template <typename Work>
    void queueFrame(Work work)
    {
        wp::MainThread::post([link = weak_from_this(), work = std::move(work)] {
            if (const auto self = link.lock()) {
                work(self->manager_);
                self->frameDone();
            }
        });
    }

    // A released gate lets the thread pass but still counts the frame, so framesInFlight_ can rise
    // past 16 while released.
    void waitForRoom()
    {
        if (!bounded())
            return;
        std::unique_lock lock(gateLock_);
        gateChanged_.wait(lock, [this] { return released_ || framesInFlight_ < kMaxFramesInFlight; });
        ++framesInFlight_;
    }

    // Has no effect outside an export, where nothing ever waits on the gate.
    void setReleased(bool released)
    {
        if (!bounded())
            return;
        {
            std::lock_guard lock(gateLock_);
            released_ = released;
        }
        gateChanged_.notify_all();
    }

    // A null pointer with a deleter: shared_ptr still runs the deleter, on whichever thread drops
    // the last copy of the lease, which is why frameDone takes the lock.
    std::shared_ptr<const void> leaseFrame()
    {
        return std::shared_ptr<const void>(nullptr, [link = weak_from_this()](const void *) {
            if (const auto self = link.lock())
                self->frameDone();
        });
    }

    // May run on any thread, either from a lease's deleter or from a posted frame on the main
    // thread.
    void frameDone()
    {
        if (!bounded())
            return;
        {
            std::lock_guard lock(gateLock_);
            --framesInFlight_;
        }
        gateChanged_.notify_all();
    }

    KLPlaybackSessionControlManager &manager_;
    const Pictures pictures_;
    NewestPictureHandOver newest_;
    // Guards framesInFlight_ and released_, which the decoding thread, the reporting thread, the
    // main thread and lease holders all touch.
    std::mutex gateLock_;
    std::condition_variable gateChanged_;
    int framesInFlight_ = 0;
    bool released_ = false;
};

// Has no event, no channel and no end time, so openSession refuses until setNewStartTime supplies
// an end time.
KLPlaybackSessionControlManager::KLPlaybackSessionControlManager(std::shared_ptr<KLNVRServer> server)
    : m_server_(std::move(server))
    , requestQueue_(newCommandQueue())
{
}

// The range is known before any picture arrives, so setPlaybackPosition works from the start. For
// an event at T it spans T−30 s to T+30 s.
KLPlaybackSessionControlManager::KLPlaybackSessionControlManager(std::shared_ptr<KLNVRServer> server,
                                                                 std::shared_ptr<KLLogEvent> event)
    : m_server_(std::move(server))
    , m_event_(std::move(event))
    , requestQueue_(newCommandQueue())
{
    if (m_event_) {
        const QDateTime time = m_event_->date_time();
        estimatedStartTime_ = time.addSecs(-kEventMargin);
        estimatedEndTime_ = time.addSecs(kEventMargin);
    }
}

KLPlaybackSessionControlManager::KLPlaybackSessionControlManager(std::shared_ptr<KLNVRServer> server,
                                                                 qint64 channelID, const QDateTime &start,
                                                                 const QDateTime &end, bool alarmOnly)
    : m_server_(std::move(server))
    , m_channelID_(channelID)
    , startTime_(start)
    , endTime_(end)
    , alarmVideoOnly_(alarmOnly)
    , requestQueue_(newCommandQueue())
{
}

// The channel's sort order serves as the channel ID; a null channel gives 0.
KLPlaybackSessionControlManager::KLPlaybackSessionControlManager(std::shared_ptr<KLNVRServer> server,
                                                                 std::shared_ptr<KLNVRChannel> channel,
                                                                 const QDateTime &start, const QDateTime &end,
                                                                 bool alarmOnly)
    : m_server_(std::move(server))
    , m_channel_(std::move(channel))
    , m_channelID_(m_channel_ ? m_channel_->mSortOrder() : 0)
    , startTime_(start)
    , endTime_(end)
    , alarmVideoOnly_(alarmOnly)
    , requestQueue_(newCommandQueue())
{
}

// The timer goes first so no keep-alive fires during teardown. The delegates are cleared before
// forceReset so nothing it triggers reaches them, and the queue is destroyed only after its
// operations are cancelled.
KLPlaybackSessionControlManager::~KLPlaybackSessionControlManager()
{
    stopKeepLiveTimer();
    window_delegate_ = nullptr;
    delegate_ = nullptr;
    forceReset();
    requestQueue_.reset();
}

// An invalid argument keeps the current value, so either bound can be changed alone.
void KLPlaybackSessionControlManager::setNewStartTime(const QDateTime &start, const QDateTime &end)
{
    if (start.isValid())
        startTime_ = start;
    if (end.isValid())
        endTime_ = end;
}

// A null server gives an empty address.
QString KLPlaybackSessionControlManager::serverIP() const
{
    return m_server_ ? m_server_->mIPAdderss() : QString();
}

// A null server gives port 0.
qint64 KLPlaybackSessionControlManager::serverPort() const
{
    return m_server_ ? m_server_->mPort() : 0;
}

// True only while the timer exists and runs; stopKeepLiveTimer destroys it.
bool KLPlaybackSessionControlManager::isKeepingAlive() const
{
    return keepLiveTimer_ && keepLiveTimer_->isActive();
}

// --- commands ---------------------------------------------------------------

void KLPlaybackSessionControlManager::queueCommand(const std::shared_ptr<KLPlaybackRequestOperation> &operation,
                                                   Handler onComplete, Handler onError)
{
    // Only the manager's own queue holds its operations, and it cancels them
    // (so their actions are dropped) before it goes away.
    if (onComplete)
        operation->setActionOnComplete([this, onComplete](KLPlaybackRequestOperation &op) { (this->*onComplete)(op); });
    // A null member pointer leaves that action unset, as with KeepAlive's completion in the table.
    if (onError)
        operation->setActionOnError([this, onError](KLPlaybackRequestOperation &op) { (this->*onError)(op); });
    requestQueue_->addOperation(operation);
}

// Checks the same needs that send checks, without sending anything.
bool KLPlaybackSessionControlManager::allows(Command command) const
{
    return needsAreMet(commandRow(command).needs);
}

// False means nothing was queued. True means only that the command was queued, and its outcome
// arrives later through the row's handlers.
bool KLPlaybackSessionControlManager::send(Command command, const QString &argument)
{
    const CommandRow &row = commandRow(command);
    if (!needsAreMet(row.needs))
        return false;
    queueCommand(
        KLPlaybackRequestOperation::controlPlaybackStreamWithSessionID(m_server_, sessionID_, row.word, argument),
        row.onComplete, row.onError);
    return true;
}

// The needs follow completions, not sends: streamRequest_ appears when a play completes and goes
// when a pause completes. Stopped therefore covers paused, and two plays sent back to back both
// pass.
bool KLPlaybackSessionControlManager::needsAreMet(Needs needs) const
{
    switch (needs) {
    case Needs::Nothing: return true;
    case Needs::Session: return !sessionID_.isEmpty();
    case Needs::Stopped: return !sessionID_.isEmpty() && !streamRequest_;
    case Needs::Playing: return !sessionID_.isEmpty() && streamRequest_;
    }
    // Reached only by a value outside the listed cases.
    return false;
}

// The table is built once. Every Command passed here must have a row, because the find_if result
// is dereferenced without checking for the end.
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

// False when a session ID is already known or when there is neither an event nor an end time.
// Otherwise an event wins, a start and end give a range, and an end alone gives an interval open
// with −1, which the request turns into 85800 s.
bool KLPlaybackSessionControlManager::openSession()
{
    if (!sessionID_.isEmpty())
        return false;
    KLLogDebug(wpMediaPlayback(), QStringLiteral("open session"));
    std::shared_ptr<KLPlaybackRequestOperation> operation;
    if (m_event_) {
        operation = KLPlaybackRequestOperation::openSessionWithEvent(m_server_, m_event_);
    } else if (!endTime_.isValid()) {
        return false;
    } else if (startTime_.isValid()) {
        operation = KLPlaybackRequestOperation::openSessionWithChannelID(m_server_, quint64(m_channelID_), startTime_,
                                                                         endTime_, alarmVideoOnly_);
        KLLogDebug(wpMediaPlayback(), QStringLiteral("open session 1"));
    } else {
        operation = KLPlaybackRequestOperation::openSessionWithChannelID(m_server_, quint64(m_channelID_), -1);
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

// The keep-alive timer starts once the pause is queued, not when it completes.
bool KLPlaybackSessionControlManager::pause()
{
    if (!send(Command::Pause))
        return false;
    startKeepLiveTimer();
    return true;
}

// Keeps alive only a session that has no stream running.
void KLPlaybackSessionControlManager::keepAlive()
{
    if (allows(Command::KeepAlive))
        startKeepLiveTimer();
}

void KLPlaybackSessionControlManager::startKeepLiveTimer()
{
    stopKeepLiveTimer();
    keepLiveTimer_ = std::make_unique<QTimer>();
    keepLiveTimer_->setInterval(std::chrono::milliseconds(
        qint64(std::llround(wp::KLPlaybackTimings::current().keepAliveInterval * 1000.0))));
    // The timer is the connection's context, so destroying it drops the lambda as well; the raw
    // this stays valid because the destructor stops the timer first.
    QObject::connect(keepLiveTimer_.get(), &QTimer::timeout, keepLiveTimer_.get(), [this] { _keepliveMethod(); });
    keepLiveTimer_->start();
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

// Any speed above kFastestSpeed is refused without sending.
bool KLPlaybackSessionControlManager::setPlaybackSpeed(quint64 speed)
{
    if (speed > quint64(wp::media::PlaybackMotion::kFastestSpeed))
        return false;
    return send(Command::SetSpeed, QString::number(speed));
}

// Stops keep-alive and clears the queue before sending. Queued commands of other kinds, a close or
// a seek among them, are dropped too, and keep-alive does not restart afterwards.
bool KLPlaybackSessionControlManager::setPlaybackSpeedFromPause(quint64 speed)
{
    if (!allows(Command::SetSpeedFromPause))
        return false;
    stopKeepLiveTimer();
    // What still waits is dropped, so the new speed is the only command in
    // flight. The queue itself stays: owners may hold on to it.
    requestQueue_->cancelAllOperations();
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

// Example: an estimated range of 1200 s with fraction 0.25 gives start + 300 s. The product is
// truncated toward zero and the fraction is not clamped, so 1.5 seeks beyond the end.
bool KLPlaybackSessionControlManager::setPlaybackPosition(double fraction)
{
    if (!estimatedStartTime_.isValid() || !estimatedEndTime_.isValid() || estimatedStartTime_ >= estimatedEndTime_)
        return false;
    const qint64 span = estimatedStartTime_.secsTo(estimatedEndTime_);
    const QDateTime position = estimatedStartTime_.addSecs(qint64(double(span) * fraction));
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

// Checked first because forceReset leaves the session ID alone. The silent close then still finds
// its Session need met, and its result is returned.
bool KLPlaybackSessionControlManager::stopAndClose()
{
    if (!allows(Command::SilentClose))
        return false;
    forceReset();
    return forcedSilentClose();
}

// Once a stream has started, this send is refused, but the timer keeps ticking until it is
// stopped.
void KLPlaybackSessionControlManager::_keepliveMethod()
{
    send(Command::KeepAlive);
}

// Cancels queued and running commands, whose actions then never run, and stops the stream. The
// session ID and opened_ are left untouched.
void KLPlaybackSessionControlManager::forceReset()
{
    KLLogDebug(wpMediaPlayback(), QStringLiteral("===  forceReset ==="));
    requestQueue_->cancelAllOperations();
    dropStream();
}

// Starts a chain: the close completes, sessionDidClose reopens because reOpen_ is set,
// sessionDidOpen drops any stream, and the next play completion clears reOpen_ and jumps to the
// begin time. b_firstImage_ makes the next picture set the estimated range again.
void KLPlaybackSessionControlManager::playbackEnded()
{
    reOpen_ = true;
    b_firstImage_ = true;
    close();
}

// Destroying the timer also stops it.
void KLPlaybackSessionControlManager::stopKeepLiveTimer()
{
    keepLiveTimer_.reset();
}

// --- command outcomes ---------------------------------------------------------

void KLPlaybackSessionControlManager::sessionDidOpen(KLPlaybackRequestOperation &operation)
{
    opened_ = true;
    sessionID_ = operation.sessionID();
    KLLogDebug(wpMediaPlayback(), QStringLiteral(" [Session Manager]  sessionID is  ***"));
    if (reOpen_)
        dropStream();
    // Thumbnails are asked for only when the operation reports a valid begin and end time, only
    // outside an export, and only when asked for.
    if (operation.beginTime().isValid() && operation.endTime().isValid() && !isForExport_ && asksForThumbnails_)
        KLPlaybackThumbnailRequester::shared()->queryPlaybackSnapshotforServer(
            operation.serverIPAddress(), operation.serverPort(), operation.mChId(), sessionID_, operation.beginTime(),
            operation.endTime(), KLPlaybackThumbnailRequester::kThumbnailsPerRange);
    if (window_delegate_)
        window_delegate_->playbackSessionDidOpen(*this);
}

void KLPlaybackSessionControlManager::sessionDidStartPlaying(KLPlaybackRequestOperation &)
{
    startStream();
    // reOpen_ is read and cleared in one step, before the window is told, because the window may
    // release the manager.
    const bool jump = std::exchange(reOpen_, false);
    // The window may let go of the manager while it is told: nothing of the
    // manager is touched after that.
    auto *const window = window_delegate_;
    if (!window)
        return;
    window->playbackSessionDidStartPlaying(*this);
    if (jump)
        window->jumpToBeginTime();
}

void KLPlaybackSessionControlManager::sessionDidStartPlayingFromPause(KLPlaybackRequestOperation &)
{
    startStream();
    const bool jump = std::exchange(reOpen_, false);
    // The window may let go of the manager while it is told: nothing of the
    // manager is touched after that.
    auto *const window = window_delegate_;
    if (!window)
        return;
    window->sessionDidStartPlayingFromPause(*this);
    if (jump)
        window->jumpToBeginTime();
}

// Dropping the stream makes the Stopped need true again, which keep-alive and the from-pause
// commands require.
void KLPlaybackSessionControlManager::sessionDidPausePlaying(KLPlaybackRequestOperation &)
{
    dropStream();
    if (window_delegate_)
        window_delegate_->playbackSessionDidPausePlaying(*this);
}

void KLPlaybackSessionControlManager::sessionDidSetPlaybackPosition(KLPlaybackRequestOperation &)
{
    if (window_delegate_)
        window_delegate_->playbackSessionDidSetPlaybackPosition(*this);
}

// While reOpen_ is set, a completed close reopens the session instead of telling the window;
// reOpen_ stays set until a play completes.
void KLPlaybackSessionControlManager::sessionDidClose(KLPlaybackRequestOperation &)
{
    opened_ = false;
    sessionID_.clear();
    KLLogDebug(wpMediaPlayback(), QStringLiteral(" [Session Manager] Session closed - ID is  ***"));
    if (reOpen_)
        openSession();
    else if (window_delegate_)
        window_delegate_->playbackSessionDidClose(*this);
}

// Only the code is kept; each handler decides for itself what the window hears.
void KLPlaybackSessionControlManager::failed(KLPlaybackRequestOperation &operation)
{
    lastFailureCode_ = operation.detailedErrorCode();
}

// A failed close still forgets the session here, so later commands that need a session are
// refused.
void KLPlaybackSessionControlManager::sessionCloseErrorHandler(KLPlaybackRequestOperation &operation)
{
    failed(operation);
    opened_ = false;
    sessionID_.clear();
    if (window_delegate_)
        window_delegate_->playbackSessionCloseSessionDidFail(*this);
}

// Serves as both outcomes of a silent close, so success and failure alike forget the session and
// tell the window it stopped.
void KLPlaybackSessionControlManager::_silentCloseHandler(KLPlaybackRequestOperation &operation)
{
    KLLogDebug(wpMediaPlayback(), QStringLiteral("===  _silentCloseHandler ==="));
    const KLError error = operation.m_error();
    KLLogDebug(wpMediaPlayback(), QStringLiteral("%1, channel ID: %2, error: %3")
              .arg(QStringLiteral("_silentCloseHandler"))
              .arg(m_channelID_)
              .arg(error.isNull() ? QStringLiteral("(null)")
                                  : QStringLiteral("%1 %2").arg(error.domain).arg(error.code)));
    opened_ = false;
    sessionID_.clear();
    if (window_delegate_)
        window_delegate_->playbackSessionStopAndClose();
}

// The window receives the detailed code as well as the manager.
void KLPlaybackSessionControlManager::sharedErrorHandler(KLPlaybackRequestOperation &operation)
{
    failed(operation);
    if (window_delegate_)
        window_delegate_->playbackSessionDidEncounterError(*this, operation.detailedErrorCode());
}

void KLPlaybackSessionControlManager::sharedActionOnCompleteHandler(KLPlaybackRequestOperation &operation)
{
    KLLogDebug(wpMediaPlayback(), QStringLiteral("[Session Manager] sharedActionOnCompleteHandler:  %1").arg(operation.command()));
    if (window_delegate_)
        window_delegate_->playbackSessionCommandDidComplete(*this, operation.command());
}

// Seek failures go to a handler of their own, with the detailed code.
void KLPlaybackSessionControlManager::playbackPositionFailHandler(KLPlaybackRequestOperation &operation)
{
    failed(operation);
    if (window_delegate_)
        window_delegate_->playbackSessionPlaybackPositionSetDidFail(*this, operation.detailedErrorCode());
}

void KLPlaybackSessionControlManager::playNextFileErrorHandler(KLPlaybackRequestOperation &operation)
{
    failed(operation);
    if (window_delegate_)
        window_delegate_->playbackSessionPlayNextFileDidFail(*this);
}

void KLPlaybackSessionControlManager::playPreviousFileErrorHandler(KLPlaybackRequestOperation &operation)
{
    failed(operation);
    if (window_delegate_)
        window_delegate_->playbackSessionPlayPreviousFileDidFail(*this);
}

// --- the stream ---------------------------------------------------------------

void KLPlaybackSessionControlManager::startStream()
{
    // A second play completion (two plays queued while stopped) replaces the
    // first stream rather than leaving it running without an owner.
    dropStream();
    // The link exists before the request starts, so the request's first report already has
    // somewhere to go.
    link_ = std::make_shared<StreamLink>(*this, isForExport_     ? StreamLink::Pictures::EveryBounded
                                                 : isForSnapshot_ ? StreamLink::Pictures::Every
                                                                  : StreamLink::Pictures::Newest);
    streamRequest_ = std::make_unique<KLGetPlaybackStreamRequest>(m_server_, sessionID_);
    // The request holds only a raw pointer to the link. dropStream clears it before releasing the
    // link, so the request never reaches a destroyed link.
    streamRequest_->setDelegate(link_.get());
    streamRequest_->setIsForExport(isForExport_);
    streamRequest_->setIsForSnapshot(isForSnapshot_);
    streamRequest_->setHandsOverDecodedFrames(handsOverDecoded_);
    streamRequest_->setOutputSize(outputSize_);
    // Each new stream starts its restart delays from the first step.
    streamErrors_ = 0;
    streamRequest_->start();
}

// The size is kept for streams started later and is also applied to one already running.
void KLPlaybackSessionControlManager::setOutputSize(const QSize &size)
{
    outputSize_ = size;
    if (streamRequest_)
        streamRequest_->setOutputSize(size);
}

void KLPlaybackSessionControlManager::dropStream()
{
    restarts_.cancelAll(this);
    if (!streamRequest_)
        return;
    // The request's own status 0 would travel with its link, which goes now;
    // the delegate gets the 0 from here instead.
    streamRequest_->setDelegate(nullptr);
    // The release has to come before the stop: the stop joins the decoding thread, which may be
    // blocked in waitForRoom on frames that only the main thread, busy here, could finish.
    link_->release();
    streamRequest_->stop();
    streamRequest_.reset();
    link_.reset();
    // alive_ ties the posted Stopped to the manager's life, so a manager destroyed meanwhile is
    // not called.
    wp::MainThread::post([alive = std::weak_ptr<const int>(alive_), this] {
        if (alive.lock())
            deliverStatus(StreamConnectStatus::Stopped);
    });
}

// Any picture resets the failure count, so a stream that recovers starts its next failures again
// with an immediate restart.
void KLPlaybackSessionControlManager::pictureArrived(const ImageInfo &info)
{
    streamErrors_ = 0;
    if (b_firstImage_)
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
    wp::MainThread::post([link = std::weak_ptr<StreamLink>(link_), this] {
        if (link.lock())
            deliverStatus(StreamConnectStatus::StreamError);
    });
    // A stream that keeps failing before its first picture is restarted with
    // a growing delay instead of hammering the server.
    const auto timings = wp::KLPlaybackTimings::current();
    // The link that carried this status exists only alongside streamRequest_, since dropStream
    // resets both together, so the request is present here.
    const int failures = streamErrors_++;
    if (failures == 0) {
        streamRequest_->restart();
    } else {
        // Failure 1 waits the first delay, and each further failure doubles it up to the maximum.
        // With a first delay of 1 and a maximum of 5, failures 1 to 4 wait 1, 2, 4 and 5. The
        // exponent is capped at 20 so the power stays finite.
        const double delay = std::min(timings.streamRestartDelayFirst * std::pow(2.0, std::min(failures - 1, 20)),
                                      timings.streamRestartDelayMax);
        // Only one restart is pending at a time; a newer failure replaces the wait.
        restarts_.cancelAll(this);
        restarts_.schedule(this, delay, [this] {
            // The stream may have been dropped before the delay ran out.
            if (streamRequest_)
                streamRequest_->restart();
        });
    }
}

// Sent to the delegate as it arrives, with no filtering by the manager.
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

// Runs once per open or reopen. An event keeps the range set in the constructor, a known start and
// end become the range, and an end alone centres the range on the picture's time.
void KLPlaybackSessionControlManager::setEstimatedTime(const QString &timeStamp)
{
    b_firstImage_ = false;
    if (m_event_)
        return;
    if (startTime_.isValid() && endTime_.isValid()) {
        estimatedStartTime_ = startTime_;
        estimatedEndTime_ = endTime_;
        return;
    }
    if (endTime_.isValid()) {
        // The picture's time text is written in UTC; it is read back in UTC.
        QDateTime time = QDateTime::fromString(timeStamp, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // setTimeZone keeps the parsed date and clock fields and reads them as UTC, so a picture
        // stamped 10:00:00 gives a range of 09:50:00 to 10:10:00 UTC.
        time.setTimeZone(QTimeZone::utc());
        // The time is stored even when the text did not parse; the range changes only when it did.
        currentPlaybackTime_ = time;
        if (time.isValid()) {
            estimatedStartTime_ = time.addSecs(-kIntervalMargin);
            estimatedEndTime_ = time.addSecs(kIntervalMargin);
        }
        return;
    }
    // Without an event or an end time, openSession never sends an open, so no picture should lead
    // here.
    KLLogWarning(wpMediaPlayback(), QStringLiteral("[Session Manager]  should not enter this scope"));
}
