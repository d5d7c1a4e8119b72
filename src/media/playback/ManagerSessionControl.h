/*
 * Declares the adapter that owns one session manager and stands between it and a
 * PlaybackSessionControl listener. Commands go down to the manager unchanged. The manager's
 * reports come up through two privately inherited delegate interfaces, so only code holding a
 * delegate pointer, as the manager does, can call them. Copying is deleted, since the manager is
 * owned once and holds this object as both its delegates.
 */
#pragma once

#include "media/playback/KLPlaybackSessionControlManagerDelegate.h"
#include "media/playback/KLPlaybackStreamManagerDelegate.h"
#include "media/playback/PlaybackSessionControl.h"

#include <memory>

class KLPlaybackSessionControlManager;

namespace wp::media {

// A playback session at a recorder, through the KLPlaybackSessionControlManager
// it owns: the commands go to the manager, and the manager's reports to both
// of its delegates go on to the listener.
//
// Threads: main thread only, as the manager. The manager does not close its
// session when it goes: that is the listener's (PlaybackSession's) business.
class ManagerSessionControl final : public PlaybackSessionControl,
                                    private KLPlaybackSessionControlManagerDelegate,
                                    private KLPlaybackStreamManagerDelegate {
public:
    // Takes ownership of a non-null manager and registers itself as both of its delegates.
    explicit ManagerSessionControl(std::unique_ptr<KLPlaybackSessionControlManager> manager);
    // Unregisters from the manager before the manager is destroyed with the members.
    ~ManagerSessionControl() override;
    ManagerSessionControl(const ManagerSessionControl &) = delete;
    ManagerSessionControl &operator=(const ManagerSessionControl &) = delete;

    // The listener is not owned; null silences every report, and a new listener hears from the
    // next report on.
    void setListener(Listener *listener) override { listener_ = listener; }
    void setOutputSize(const QSize &size) override;
    void setAsksForThumbnails(bool asks) override;
    bool openSession() override;
    bool stopAndClose() override;
    void keepAlive() override;
    bool pause() override;
    bool playFromPause() override;
    bool setPlaybackSpeed(quint64 speed) override;
    bool setPlaybackSpeedFromPause(quint64 speed) override;
    bool fastForward() override;
    bool rewind() override;
    bool fastForwardFromPause() override;
    bool rewindFromPause() override;
    bool setPlaybackPositionWithTimeStamp(const QString &timeStamp) override;
    bool setPlaybackPositionFromPause(const QString &timeStamp) override;
    bool relativeSeek(qint64 seconds) override;
    bool relativeSeekFromPause(qint64 seconds) override;
    bool playPreviousFile() override;
    QString getSessionID() const override;
    bool isPlaying() const override;
    QDateTime getEstimatedStartTime() const override;
    QDateTime getEstimatedEndTime() const override;

private:
    // KLPlaybackSessionControlManagerDelegate
    void playbackSessionDidOpen(KLPlaybackSessionControlManager &manager) override;
    void playbackSessionStopAndClose() override;
    void playbackSessionDidStartPlaying(KLPlaybackSessionControlManager &manager) override;
    void sessionDidStartPlayingFromPause(KLPlaybackSessionControlManager &manager) override;
    void playbackSessionDidPausePlaying(KLPlaybackSessionControlManager &manager) override;
    void playbackSessionDidEncounterError(KLPlaybackSessionControlManager &manager, int code) override;
    void playbackSessionDidSetPlaybackPosition(KLPlaybackSessionControlManager &manager) override;
    void playbackSessionPlaybackPositionSetDidFail(KLPlaybackSessionControlManager &manager, int code) override;
    void playbackSessionPlayPreviousFileDidFail(KLPlaybackSessionControlManager &manager) override;
    void playbackSessionCommandDidComplete(KLPlaybackSessionControlManager &manager, const QString &command) override;

    // KLPlaybackStreamManagerDelegate
    void decodedFrameImage(const QImage &picture, const ImageInfo &info) override;
    void decodedFrameAudio(const QByteArray &audio, const AudioInfo &info) override;
    void playbackStreamDidEnd(KLPlaybackStreamEnd end) override;

    // Const: the manager is fixed for this object's life and destroyed with it, after the
    // destructor has unregistered.
    const std::unique_ptr<KLPlaybackSessionControlManager> manager_;
    // Not owned; null until setListener, and every report is dropped while it is null.
    Listener *listener_ = nullptr;
};

} // namespace wp::media
