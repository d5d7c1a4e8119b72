/*
 * Drives one playback session at a recorder from what its owner wants rather than from direct
 * commands. Each intent only records the wanted state and calls step(), which sends at most one
 * command at a time to a PlaybackSessionControl. Each answer records what the server now does,
 * clears the command in flight and calls step() again, until nothing differs and the session
 * settles. Each open makes a fresh control through the ControlMaker, and a dropped control is
 * destroyed on a later event-loop turn. A failure closes whatever is left at the server and holds
 * the session failed until an open is wanted again.
 */
#include "media/playback/PlaybackSession.h"

#include "media/playback/KLPlaybackCommands.h"
#include "media/playback/KLPlaybackSessionControlManager.h"
#include "media/playback/ManagerSessionControl.h"
#include "media/log/MediaLog.h"
#include "service/core/KLLog.h"
#include "service/operation/OperationQueue.h"
#include "service/util/KLNVRDateExtensions.h"

#include <QTimeZone>

#include <algorithm>
#include <utility>

namespace wp::media {

namespace {

// Clamps the speed into 0..kFastestSpeed and folds any direction into -1 or 1, with zero counting
// as forward: {7, 0} becomes {4, 1}, and {-2, -3} becomes {0, -1}.
PlaybackMotion withinReach(PlaybackMotion motion)
{
    return {std::clamp(motion.speed, 0, PlaybackMotion::kFastestSpeed), motion.direction < 0 ? -1 : 1};
}

// Each open makes a manager of its own at the recorder.
PlaybackSession::ControlMaker recorderControls(std::shared_ptr<KLNVRServer> server)
{
    // The lambda holds its own reference to the server, so the server lives as long as the maker;
    // a source with a channel uses the channel constructor, else the channel ID one.
    return [server = std::move(server)](
               const PlaybackSession::Source &source) -> std::unique_ptr<PlaybackSessionControl> {
        auto manager = source.channel ? std::make_unique<KLPlaybackSessionControlManager>(
                                            server, source.channel, source.start, source.end, source.alarmOnly)
                                      : std::make_unique<KLPlaybackSessionControlManager>(
                                            server, source.channelID, source.start, source.end, source.alarmOnly);
        return std::make_unique<ManagerSessionControl>(std::move(manager));
    };
}

// Prefers the picture's millisecond time when positive; otherwise the text is parsed, and a text
// that does not parse gives an invalid time, which decodedFrameImage skips.
QDateTime timeOfPicture(const ImageInfo &info)
{
    if (info.llTime > 0)
        return QDateTime::fromMSecsSinceEpoch(info.llTime, QTimeZone::utc());
    // The time text is written in UTC.
    QDateTime time = QDateTime::fromString(info.timeStamp, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    time.setTimeZone(QTimeZone::utc());
    return time;
}

} // namespace

PlaybackSession::PlaybackSession(std::shared_ptr<KLNVRServer> server, Source source, ControlMaker makeControl)
    : server_(std::move(server)), source_(std::move(source)),
      makeControl_(makeControl ? std::move(makeControl) : recorderControls(server_))
{
}

PlaybackSession::PlaybackSession(std::shared_ptr<KLNVRServer> server, Source source,
                                 std::unique_ptr<PlaybackSessionControl> control)
    : PlaybackSession(std::move(server), std::move(source))
{
    adoptControl(std::move(control));
}

PlaybackSession::~PlaybackSession()
{
    // Controls that remain, including retired ones whose queued destruction has not run, are
    // detached so none reports into a destroyed session.
    if (control_)
        control_->setListener(nullptr);
    for (const auto &retired : retired_)
        retired->setListener(nullptr);
}

// Wraps a manager that already has a session, or one being opened, and infers the state without
// calling step. With an open on its way, its answer is awaited. With a session ID, the state
// follows the stream. With neither, there is nothing at the server, so the control is dropped and
// the next step opens afresh.
std::unique_ptr<PlaybackSession> PlaybackSession::adopt(std::shared_ptr<KLNVRServer> server,
                                                        std::unique_ptr<KLPlaybackSessionControlManager> manager,
                                                        bool openOnItsWay)
{
    std::unique_ptr<PlaybackSession> session(new PlaybackSession(
        std::move(server), Source{}, std::make_unique<ManagerSessionControl>(std::move(manager))));
    session->wantOpen_ = true;
    if (openOnItsWay) {
        session->inFlight_ = Command::Open;
        session->state_ = State::Opening;
    } else if (!session->control_->getSessionID().isEmpty()) {
        session->state_ = session->streaming() ? State::Playing : State::Paused;
    } else {
        session->dropControl();
    }
    return session;
}

void PlaybackSession::adoptControl(std::unique_ptr<PlaybackSessionControl> control)
{
    control_ = std::move(control);
    control_->setListener(this);
    // Each open brings a new control, so the remembered output size is applied to each one.
    if (outputSize_.isValid())
        control_->setOutputSize(outputSize_);
}

// --- Intents -----------------------------------------------------------------

void PlaybackSession::wantOpen()
{
    wantOpen_ = true;
    settled_ = false;
    // A failed session stays failed until an open is wanted again; only then are the failure and
    // its code forgotten, so the next step opens anew.
    if (failed_) {
        failed_ = false;
        failureCode_ = 0;
    }
}

void PlaybackSession::open()
{
    wantOpen();
    step();
}

void PlaybackSession::play(PlaybackMotion motion)
{
    wantOpen();
    wantPlaying_ = true;
    setWantedMotion(motion);
    // When play is asked of a session that is not streaming, speed and direction are sent again
    // before the play, even if the server's motion already matches.
    resendSpeed_ = resendDirection_ = !streaming();
    step();
}

void PlaybackSession::pause()
{
    wantPlaying_ = false;
    settled_ = false;
    step();
}

void PlaybackSession::setMotion(PlaybackMotion motion)
{
    setWantedMotion(motion);
    settled_ = false;
    step();
}

void PlaybackSession::seek(const QDateTime &time)
{
    if (!time.isValid())
        return;
    // Kept even when nothing is open, so the open that follows sends it; soughtBeforeOpen_ marks
    // the position as only asked for, which a refusal undoes.
    pendingSeek_ = Seek{time};
    // Nothing at the server to move: the time is where the next open starts.
    if (!control_ || failed_ || !wantOpen_) {
        position_ = time;
        positionSought_ = true;
        soughtBeforeOpen_ = true;
        emit positionChanged(position_);
        return;
    }
    settled_ = false;
    step();
}

void PlaybackSession::seekRelative(qint64 seconds)
{
    // A relative seek has no target time, so on success the position waits for the next picture.
    pendingSeek_ = Seek{QDateTime(), seconds};
    settled_ = false;
    step();
}

void PlaybackSession::close()
{
    wantOpen_ = false;
    wantPlaying_ = false;
    pendingSeek_.reset();
    settled_ = false;
    if (control_)
        control_->setAsksForThumbnails(false);
    // A command on its way is cancelled by the close; an open is not, as the
    // session it brings must be closed too.
    if (inFlight_ != Command::Open && inFlight_ != Command::Close) {
        inFlight_ = Command::None;
        probe_ = Command::None;
    }
    step();
}

// --- Carrying the intents out -----------------------------------------------------

bool PlaybackSession::streaming() const
{
    return control_ && control_->isPlaying();
}

bool PlaybackSession::isSettled() const
{
    return settled_ && inFlight_ == Command::None;
}

QString PlaybackSession::sessionID() const
{
    return control_ ? control_->getSessionID() : QString();
}

QDateTime PlaybackSession::estimatedStartTime() const
{
    return control_ ? control_->getEstimatedStartTime() : QDateTime();
}

QDateTime PlaybackSession::estimatedEndTime() const
{
    return control_ ? control_->getEstimatedEndTime() : QDateTime();
}

void PlaybackSession::setOutputSize(const QSize &size)
{
    outputSize_ = size;
    if (control_)
        control_->setOutputSize(size);
}

// Runs after every intent and every answer; with a command in flight it returns, since that answer
// calls it again. Checks go in priority order, one command per call. Example: paused at {1, 1},
// play({2, -1}) sends the speed from pause, then on its answer the turn from pause, then play,
// then settles in Playing.
void PlaybackSession::step()
{
    if (inFlight_ != Command::None)
        return;
    if (!wantOpen_) {
        closeNow();
        return;
    }
    if (failed_) {
        // A failed session counts as settled only once its control is gone, that is after the
        // close sent by fail() has answered.
        settled_ = !control_;
        return;
    }
    if (!control_) {
        startOpen();
        return;
    }
    const bool running = streaming();
    if (running && !wantPlaying_) {
        send(Command::Pause);
    } else if (serverMotion_.speed != wantedMotion_.speed || (resendSpeed_ && !running && wantPlaying_)) {
        send(Command::Speed);
    } else if (serverMotion_.direction != wantedMotion_.direction ||
               (resendDirection_ && !running && wantPlaying_)) {
        send(Command::Direction);
    } else if (pendingSeek_) {
        send(Command::Seek);
    } else if (running && streamEnded_) {
        // A stream that ended does not come back: after a seek or a turn a
        // new one takes over (pause, then play); else it is the end or a failure.
        if (movedSinceEnd_)
            send(Command::Pause);
        else
            probeTheEnd();
    } else if (!running && wantPlaying_) {
        send(Command::Play);
    } else {
        settle();
    }
}

void PlaybackSession::settle()
{
    const bool running = streaming();
    setState(running ? State::Playing : State::Paused);
    // A paused session is sent a keep-alive each time it settles; settled() is emitted on every
    // settling, not only on a change.
    if (!running)
        control_->keepAlive();
    settled_ = true;
    emit settled();
}

void PlaybackSession::startOpen()
{
    adoptControl(makeControl_(source_));
    // A session that opens again starts where it showed last.
    if (!pendingSeek_ && position_.isValid())
        pendingSeek_ = Seek{position_};
    streamEnded_ = movedSinceEnd_ = false;
    inFlight_ = Command::Open;
    setState(State::Opening);
    if (!control_->openSession()) {
        KLLogWarning(wpMediaPlayback(), QStringLiteral("[Playback Session] nothing to open"));
        // A control that cannot even start opening fails with code 0, as no server answered.
        fail(0);
    }
}

void PlaybackSession::closeNow()
{
    // An open on its way is closed once it has answered.
    if (inFlight_ == Command::Open || inFlight_ == Command::Close) {
        setState(State::Closing);
        return;
    }
    // No session at the server: there is nothing to send, so the control goes and the session is
    // closed at once.
    if (!control_ || control_->getSessionID().isEmpty()) {
        if (control_)
            dropControl();
        setState(State::Closed);
        settled_ = true;
        return;
    }
    inFlight_ = Command::Close;
    setState(State::Closing);
    // Whatever runs is cancelled: nothing of it matters any more.
    if (!control_->stopAndClose()) {
        // A close that could not be sent is treated as done: the control goes and the session
        // counts as closed.
        inFlight_ = Command::None;
        dropControl();
        setState(State::Closed);
        settled_ = true;
    }
}

void PlaybackSession::send(Command command)
{
    settled_ = false;
    const bool running = streaming();
    // Set before the call, since the control may answer from inside it and that answer clears it;
    // the running state is read first to pick the from-pause variant.
    inFlight_ = command;
    bool sent = false;
    switch (command) {
    case Command::Pause:
        sent = control_->pause();
        break;
    case Command::Speed: {
        resendSpeed_ = false;
        // sentMotion_ is what the server plays once it acknowledges: the new speed with the
        // current direction. It becomes the server motion in playbackSessionCommandDidComplete.
        sentMotion_ = {wantedMotion_.speed, serverMotion_.direction};
        const auto speed = quint64(wantedMotion_.speed);
        sent = running ? control_->setPlaybackSpeed(speed) : control_->setPlaybackSpeedFromPause(speed);
        break;
    }
    case Command::Direction: {
        resendDirection_ = false;
        sentMotion_ = {serverMotion_.speed, wantedMotion_.direction};
        const bool forward = wantedMotion_.direction == 1;
        if (running)
            sent = forward ? control_->fastForward() : control_->rewind();
        else
            sent = forward ? control_->fastForwardFromPause() : control_->rewindFromPause();
        break;
    }
    case Command::Seek: {
        // Taken out before sending, so a seek asked while this one is in flight stays pending and
        // goes next; seekTarget_ is invalid for a relative seek.
        const Seek seek = *std::exchange(pendingSeek_, std::nullopt);
        seekTarget_ = seek.time;
        if (seek.time.isValid()) {
            const QString time = KLNVRDateExtensions::playbackControlTimeString(seek.time);
            sent = running ? control_->setPlaybackPositionWithTimeStamp(time)
                           : control_->setPlaybackPositionFromPause(time);
        } else {
            sent = running ? control_->relativeSeek(seek.offset) : control_->relativeSeekFromPause(seek.offset);
        }
        break;
    }
    case Command::Play:
        sent = control_->playFromPause();
        break;
    case Command::None:
    // These are not sent through here; were one passed, sent would stay false.
    case Command::Open:
    case Command::Probe:
    case Command::Close:
        break;
    }
    // Every command here is one the session's state allows; one that the
    // control still refused would leave the session waiting for nothing.
    if (!sent) {
        KLLogWarning(wpMediaPlayback(), QStringLiteral("[Playback Session] a command was not sent"));
        fail(0);
    }
}

// Runs when the stream finished without the session moving, and asks the server whether the
// recordings go on. A range session at its edge plays out without asking: with the end at
// 12:00:00, a position of 11:59:59.400 plus one second reaches it. Going forward, a seek to the
// next second is the question; going backward, a previous-file request is, and a kNothingThere
// refusal means played out.
void PlaybackSession::probeTheEnd()
{
    const bool forward = serverMotion_.direction == 1;
    if (!position_.isValid()) {
        fail(0);
        return;
    }
    const bool range = source_.start.isValid() && source_.end.isValid();
    if (range && (forward ? position_.addSecs(1) >= source_.end : position_ <= source_.start)) {
        playOut();
        return;
    }
    KLLogDebug(wpMediaPlayback(), QStringLiteral("[Playback Session] the stream ended: asking whether the recordings did"));
    inFlight_ = Command::Probe;
    settled_ = false;
    if (forward) {
        probe_ = Command::Seek;
        // The first second not played yet.
        const QDateTime next = QDateTime::fromMSecsSinceEpoch((position_.toMSecsSinceEpoch() / 1000 + 1) * 1000);
        if (control_->setPlaybackPositionWithTimeStamp(KLNVRDateExtensions::playbackControlTimeString(next)))
            return;
    } else {
        probe_ = Command::Direction;
        if (control_->playPreviousFile())
            return;
    }
    fail(0);
}

void PlaybackSession::playOut()
{
    // The wish to play is dropped, so step pauses the stream that still runs.
    wantPlaying_ = false;
    emit playedOut();
    step();
}

void PlaybackSession::probeAnswered(int code)
{
    inFlight_ = Command::None;
    probe_ = Command::None;
    // Only kNothingThere plays out; any other refusal fails the session with its code.
    if (code == kNothingThere)
        playOut();
    else
        fail(code); // the server had more to play than the stream brought
}

void PlaybackSession::fail(int code)
{
    KLLogWarning(wpMediaPlayback(), QStringLiteral("[Playback Session] failed, code %1").arg(code));
    // Every wish but staying open is dropped, so after the close the session waits for a new open
    // rather than retrying.
    failed_ = true;
    failureCode_ = code;
    wantPlaying_ = false;
    // A motion change is taken whole or not at all: a speed taken before its
    // turn was refused is no more wanted than the turn.
    if (inFlight_ == Command::Speed || inFlight_ == Command::Direction)
        wantedMotion_ = takenMotion_;
    pendingSeek_.reset();
    resendSpeed_ = resendDirection_ = false;
    streamEnded_ = movedSinceEnd_ = false;
    probe_ = Command::None;
    inFlight_ = Command::None;
    settled_ = false;
    setState(State::Failed);
    showMotion();
    // What is left of the session at the server is closed; the session opens
    // again only after that.
    if (control_ && !control_->getSessionID().isEmpty()) {
        inFlight_ = Command::Close;
        control_->setAsksForThumbnails(false);
        control_->stopAndClose();
    } else if (control_) {
        // Nothing at the server: the control goes and the failed session is settled at once.
        dropControl();
        settled_ = true;
    }
}

void PlaybackSession::dropControl()
{
    control_->setListener(nullptr);
    // It may be reporting from inside its own call: it goes once that is
    // over, or with the session.
    retired_.push_back(std::move(control_));
    // The queued clear removes every retired control, including ones dropped after it was queued.
    QMetaObject::invokeMethod(this, [this] { retired_.clear(); }, Qt::QueuedConnection);
}

void PlaybackSession::setState(State state)
{
    // Only a change is emitted; showMotion follows because whether a motion shows depends on the
    // session being open.
    if (state_ == state)
        return;
    state_ = state;
    emit stateChanged(state);
    showMotion();
}

void PlaybackSession::setServerMotion(PlaybackMotion motion)
{
    serverMotion_ = motion;
    showMotion();
}

void PlaybackSession::setWantedMotion(PlaybackMotion motion)
{
    wantedMotion_ = withinReach(motion);
    showMotion();
}

void PlaybackSession::showMotion()
{
    // Open, the server plays its own motion until it has taken the one
    // wanted: the steps between (a new speed before its turn, the real time
    // of a fresh open) do not show.
    const bool open = state_ == State::Paused || state_ == State::Playing;
    // takenMotion_ keeps the last motion the open server fully took, which fail() rolls the wanted
    // motion back to. Example: paused at {1, 1} and wanting {2, -1}, after the speed the server is
    // at {2, 1} and nothing shows; after the turn both match and {2, -1} shows.
    if (open && serverMotion_ == wantedMotion_)
        takenMotion_ = serverMotion_;
    if ((open && serverMotion_ != wantedMotion_) || shownMotion_ == wantedMotion_)
        return;
    shownMotion_ = wantedMotion_;
    emit motionChanged(shownMotion_);
}

// --- What the server answers ---------------------------------------------------------

void PlaybackSession::playbackSessionDidOpen()
{
    inFlight_ = Command::None;
    // A session opens forward at real time.
    takenMotion_ = {};
    setServerMotion({});
    // With a close already asked, the state stays Closing and step closes the session just opened.
    if (wantOpen_)
        setState(State::Paused);
    step();
}

void PlaybackSession::playbackSessionDidStartPlaying()
{
    inFlight_ = Command::None;
    // A start brings a fresh stream, so any earlier end no longer counts; the pause handler below
    // does the same.
    streamEnded_ = movedSinceEnd_ = false;
    setState(State::Playing);
    step();
}

void PlaybackSession::playbackSessionDidPausePlaying()
{
    inFlight_ = Command::None;
    streamEnded_ = movedSinceEnd_ = false;
    setState(State::Paused);
    step();
}

void PlaybackSession::playbackSessionCommandDidComplete()
{
    const Command done = std::exchange(inFlight_, Command::None);
    switch (done) {
    case Command::Speed:
    case Command::Direction:
        // Only a turn after the stream ended counts as a move, letting step restart the stream
        // rather than probe; a speed change alone does not.
        if (streamEnded_ && sentMotion_.direction != serverMotion_.direction)
            movedSinceEnd_ = true;
        setServerMotion(sentMotion_);
        break;
    // Absolute seeks answer through playbackSessionDidSetPlaybackPosition, so only a relative one
    // completes here.
    case Command::Seek: // relative
        movedSinceEnd_ = streamEnded_;
        break;
    case Command::Probe:
        // "prev" moved on: the stream had not reached the recordings' start.
        probe_ = Command::None;
        fail(0);
        return;
    default:
        break;
    }
    step();
}

void PlaybackSession::playbackSessionDidSetPlaybackPosition()
{
    const Command done = std::exchange(inFlight_, Command::None);
    if (done == Command::Probe) {
        // The server went on past where the stream ended.
        probe_ = Command::None;
        fail(0);
        return;
    }
    // After the stream ended, a seek is a move, so step restarts the stream instead of probing.
    movedSinceEnd_ = streamEnded_;
    if (seekTarget_.isValid()) {
        position_ = seekTarget_;
        positionSought_ = true;
        soughtBeforeOpen_ = false;
        emit positionChanged(position_);
    }
    step();
}

void PlaybackSession::playbackSessionPlaybackPositionSetDidFail(int code)
{
    const Command done = std::exchange(inFlight_, Command::None);
    if (done == Command::Probe) {
        probeAnswered(code);
        return;
    }
    KLLogWarning(wpMediaPlayback(), QStringLiteral("[Playback Session] seek refused, code %1").arg(code));
    // An unknown session or no answer at all (code 0) fails the session; any other code refuses
    // only this seek and the session goes on.
    if (code == kSessionUnknown || code == 0) {
        fail(code);
        return;
    }
    refuseSeek(code);
}

void PlaybackSession::playbackSessionPlayPreviousFileDidFail(int code)
{
    // Outside a probe, this session never sent a previous-file request, so the report is ignored.
    if (inFlight_ == Command::Probe)
        probeAnswered(code);
}

void PlaybackSession::playbackSessionDidEncounterError(int code)
{
    KLLogWarning(wpMediaPlayback(), QStringLiteral("[Playback Session] error, code %1").arg(code));
    // A kNothingThere error while a seek is in flight refuses only the seek, not the session.
    if (inFlight_ == Command::Seek && code == kNothingThere) {
        inFlight_ = Command::None;
        refuseSeek(code);
        return;
    }
    if (inFlight_ == Command::Open && !wantOpen_) {
        // Nothing was opened: nothing is left to close.
        inFlight_ = Command::None;
        dropControl();
        step();
        return;
    }
    fail(code);
}

void PlaybackSession::refuseSeek(int code)
{
    // A time asked for before the open never was where the server stood: it
    // stands where the open put it, which only a picture will tell.
    if (std::exchange(soughtBeforeOpen_, false)) {
        position_ = QDateTime();
        positionSought_ = false;
    }
    emit seekRefused(seekTarget_, code);
    step();
}

void PlaybackSession::playbackSessionStopAndClose()
{
    // Answers both a close and the close sent by fail(), success or not; step then either records
    // the session as closed or, when an open was asked meanwhile, opens anew.
    inFlight_ = Command::None;
    if (control_)
        dropControl();
    if (failed_)
        settled_ = true;
    step();
}

// --- What the stream brings ---------------------------------------------------------------

void PlaybackSession::decodedFrameImage(const QImage &picture, const ImageInfo &info)
{
    // Pictures that come after a failure, or once a close was asked, are dropped.
    if (failed_ || !wantOpen_)
        return;
    if (const QDateTime time = timeOfPicture(info); time.isValid()) {
        position_ = time;
        positionSought_ = soughtBeforeOpen_ = false;
    }
    emit pictureArrived(picture, info);
    // Emitted even when the picture had no time, with the position unchanged.
    emit positionChanged(position_);
}

void PlaybackSession::decodedFrameAudio(const QByteArray &audio, const AudioInfo &info)
{
    if (!failed_ && wantOpen_)
        emit audioArrived(audio, info);
}

void PlaybackSession::playbackStreamDidEnd(KLPlaybackStreamEnd end)
{
    // Ignored without a control, after a failure, or while a close is in flight.
    if (!control_ || failed_ || inFlight_ == Command::Close)
        return;
    switch (end) {
    case KLPlaybackStreamEnd::StreamError:
        return; // the control starts the stream again
    case KLPlaybackStreamEnd::Finished:
        // step decides from here: it restarts the stream after a move, else it probes whether the
        // recordings ended.
        streamEnded_ = true;
        settled_ = false;
        step();
        return;
    default:
        fail(0);
        return;
    }
}

} // namespace wp::media
