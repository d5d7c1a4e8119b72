/*
 * Adapts one owned KLPlaybackSessionControlManager to the PlaybackSessionControl interface. Each
 * command goes straight to the manager and its result is returned. The manager's reports arrive
 * through both delegate interfaces and are turned into the listener's simpler calls, and every
 * report is dropped while no listener is set. Reports not overridden here fall to the delegates'
 * do-nothing defaults, so the listener never hears of them.
 */
#include "media/playback/ManagerSessionControl.h"

#include "media/playback/KLPlaybackSessionControlManager.h"

namespace wp::media {

ManagerSessionControl::ManagerSessionControl(std::unique_ptr<KLPlaybackSessionControlManager> manager)
    : manager_(std::move(manager))
{
    // The object serves as both delegates, so it registers itself through both of the manager's
    // setters; the manager must be non-null, as it is used at once.
    manager_->setWindow_delegate(this);
    manager_->setDelegate(this);
}

ManagerSessionControl::~ManagerSessionControl()
{
    // The manager is destroyed only after this body, with the members; clearing both delegates
    // first keeps anything it reports while going away from reaching a half-destroyed object.
    manager_->setWindow_delegate(nullptr);
    manager_->setDelegate(nullptr);
}

void ManagerSessionControl::setOutputSize(const QSize &size) { manager_->setOutputSize(size); }
void ManagerSessionControl::setAsksForThumbnails(bool asks) { manager_->setAsksForThumbnails(asks); }
bool ManagerSessionControl::openSession() { return manager_->openSession(); }
bool ManagerSessionControl::stopAndClose() { return manager_->stopAndClose(); }
void ManagerSessionControl::keepAlive() { manager_->keepAlive(); }
bool ManagerSessionControl::pause() { return manager_->pause(); }
bool ManagerSessionControl::playFromPause() { return manager_->playFromPause(); }
bool ManagerSessionControl::setPlaybackSpeed(quint64 speed) { return manager_->setPlaybackSpeed(speed); }
bool ManagerSessionControl::setPlaybackSpeedFromPause(quint64 speed)
{
    return manager_->setPlaybackSpeedFromPause(speed);
}
bool ManagerSessionControl::fastForward() { return manager_->fastForward(); }
bool ManagerSessionControl::rewind() { return manager_->rewind(); }
bool ManagerSessionControl::fastForwardFromPause() { return manager_->fastForwardFromPause(); }
bool ManagerSessionControl::rewindFromPause() { return manager_->rewindFromPause(); }

bool ManagerSessionControl::setPlaybackPositionWithTimeStamp(const QString &timeStamp)
{
    return manager_->setPlaybackPositionWithTimeStamp(timeStamp);
}

bool ManagerSessionControl::setPlaybackPositionFromPause(const QString &timeStamp)
{
    return manager_->setPlaybackPositionFromPause(timeStamp);
}

bool ManagerSessionControl::relativeSeek(qint64 seconds) { return manager_->relativeSeek(seconds); }
bool ManagerSessionControl::relativeSeekFromPause(qint64 seconds) { return manager_->relativeSeekFromPause(seconds); }
bool ManagerSessionControl::playPreviousFile() { return manager_->playPreviousFile(); }
QString ManagerSessionControl::getSessionID() const { return manager_->getSessionID(); }
bool ManagerSessionControl::isPlaying() const { return manager_->isPlaying(); }
QDateTime ManagerSessionControl::getEstimatedStartTime() const { return manager_->getEstimatedStartTime(); }
QDateTime ManagerSessionControl::getEstimatedEndTime() const { return manager_->getEstimatedEndTime(); }

// --- What the manager reports -------------------------------------------------

void ManagerSessionControl::playbackSessionDidOpen(KLPlaybackSessionControlManager &)
{
    // The listener is not owned and may be null, before setListener or once its owner has cleared
    // it, so each report checks it.
    if (listener_)
        listener_->playbackSessionDidOpen();
}

void ManagerSessionControl::playbackSessionStopAndClose()
{
    if (listener_)
        listener_->playbackSessionStopAndClose();
}

void ManagerSessionControl::playbackSessionDidStartPlaying(KLPlaybackSessionControlManager &)
{
    if (listener_)
        listener_->playbackSessionDidStartPlaying();
}

void ManagerSessionControl::sessionDidStartPlayingFromPause(KLPlaybackSessionControlManager &)
{
    // A start from pause reaches the listener as an ordinary start, so the listener tracks one
    // playing state whatever the route.
    if (listener_)
        listener_->playbackSessionDidStartPlaying();
}

void ManagerSessionControl::playbackSessionDidPausePlaying(KLPlaybackSessionControlManager &)
{
    if (listener_)
        listener_->playbackSessionDidPausePlaying();
}

void ManagerSessionControl::playbackSessionDidEncounterError(KLPlaybackSessionControlManager &, int code)
{
    if (listener_)
        listener_->playbackSessionDidEncounterError(code);
}

void ManagerSessionControl::playbackSessionDidSetPlaybackPosition(KLPlaybackSessionControlManager &)
{
    if (listener_)
        listener_->playbackSessionDidSetPlaybackPosition();
}

void ManagerSessionControl::playbackSessionPlaybackPositionSetDidFail(KLPlaybackSessionControlManager &, int code)
{
    if (listener_)
        listener_->playbackSessionPlaybackPositionSetDidFail(code);
}

void ManagerSessionControl::playbackSessionPlayPreviousFileDidFail(KLPlaybackSessionControlManager &manager)
{
    // This report carries no code of its own, so the code is read back from the manager's
    // lastFailureCode() for the listener.
    if (listener_)
        listener_->playbackSessionPlayPreviousFileDidFail(manager.lastFailureCode());
}

void ManagerSessionControl::playbackSessionCommandDidComplete(KLPlaybackSessionControlManager &, const QString &)
{
    // The command word is dropped: the listener knows which command it sent and waits for one
    // answer at a time.
    if (listener_)
        listener_->playbackSessionCommandDidComplete();
}

void ManagerSessionControl::decodedFrameImage(const QImage &picture, const ImageInfo &info)
{
    if (listener_)
        listener_->decodedFrameImage(picture, info);
}

void ManagerSessionControl::decodedFrameAudio(const QByteArray &audio, const AudioInfo &info)
{
    if (listener_)
        listener_->decodedFrameAudio(audio, info);
}

// Forwarded as is; the listener tells a finished stream from a failed one by the value.
void ManagerSessionControl::playbackStreamDidEnd(KLPlaybackStreamEnd end)
{
    if (listener_)
        listener_->playbackStreamDidEnd(end);
}

} // namespace wp::media
