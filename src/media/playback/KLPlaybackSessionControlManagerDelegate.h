#pragma once

#include <QString>

class KLPlaybackSessionControlManager;

// The session side of a playback session: how the commands went. Every
// handler is optional; the defaults do nothing, so a delegate overrides only
// the ones it wants. Called on the main thread only; codes are the server's
// reply codes (0 for a connection failure).
class KLPlaybackSessionControlManagerDelegate {
public:
    virtual ~KLPlaybackSessionControlManagerDelegate() = default;

    virtual void playbackSessionDidOpen(KLPlaybackSessionControlManager &manager) { (void)manager; }
    virtual void playbackSessionDidClose(KLPlaybackSessionControlManager &manager) { (void)manager; }
    virtual void playbackSessionCloseSessionDidFail(KLPlaybackSessionControlManager &manager) { (void)manager; }
    // The outcome, success or not, of stopAndClose() and forcedSilentClose().
    virtual void playbackSessionStopAndClose() {}
    virtual void playbackSessionDidStartPlaying(KLPlaybackSessionControlManager &manager) { (void)manager; }
    virtual void playbackSessionDidPausePlaying(KLPlaybackSessionControlManager &manager) { (void)manager; }
    virtual void playbackSessionDidEncounterError(KLPlaybackSessionControlManager &manager, int code)
    {
        (void)manager, (void)code;
    }
    virtual void playbackSessionPlayNextFileDidFail(KLPlaybackSessionControlManager &manager) { (void)manager; }
    virtual void playbackSessionPlayPreviousFileDidFail(KLPlaybackSessionControlManager &manager) { (void)manager; }
    virtual void playbackSessionDidSetPlaybackPosition(KLPlaybackSessionControlManager &manager) { (void)manager; }
    virtual void playbackSessionPlaybackPositionSetDidFail(KLPlaybackSessionControlManager &manager, int code)
    {
        (void)manager, (void)code;
    }
    virtual void playbackSessionDidRewind(KLPlaybackSessionControlManager &manager) { (void)manager; }
    virtual void playbackSessionDidFastForward(KLPlaybackSessionControlManager &manager) { (void)manager; }
    // A re-opened session plays again from the start of its range.
    virtual void jumpToBeginTime() {}
    virtual void playbackSessionDidEncounterImageError(KLPlaybackSessionControlManager &manager) { (void)manager; }
    virtual void sessionDidStartPlayingFromPause(KLPlaybackSessionControlManager &manager) { (void)manager; }
    // A command whose success has no handler of its own above (speed, ff,
    // rew, rseek, next, prev) was answered OK; `command` is its word.
    virtual void playbackSessionCommandDidComplete(KLPlaybackSessionControlManager &manager, const QString &command)
    {
        (void)manager, (void)command;
    }
};
