#pragma once

class KLPlaybackSessionControlManager;

// The session side of a playback session: how the commands went. Called on
// the main thread only; codes are the server's reply codes (0 for a
// connection failure).
class KLPlaybackSessionControlManagerDelegate {
public:
    virtual ~KLPlaybackSessionControlManagerDelegate() = default;

    virtual void playbackSessionDidOpen(KLPlaybackSessionControlManager &manager) = 0;
    virtual void playbackSessionDidClose(KLPlaybackSessionControlManager &manager) = 0;
    virtual void playbackSessionCloseSessionDidFail(KLPlaybackSessionControlManager &manager) = 0;
    // The outcome, success or not, of stopAndClose() and forcedSilentClose().
    virtual void playbackSessionStopAndClose() = 0;
    virtual void playbackSessionDidStartPlaying(KLPlaybackSessionControlManager &manager) = 0;
    virtual void playbackSessionDidPausePlaying(KLPlaybackSessionControlManager &manager) = 0;
    virtual void playbackSessionDidEncounterError(KLPlaybackSessionControlManager &manager, int code) = 0;
    virtual void playbackSessionPlayNextFileDidFail(KLPlaybackSessionControlManager &manager) = 0;
    virtual void playbackSessionPlayPreviousFileDidFail(KLPlaybackSessionControlManager &manager) = 0;
    virtual void playbackSessionDidSetPlaybackPosition(KLPlaybackSessionControlManager &manager) = 0;
    virtual void playbackSessionPlaybackPositionSetDidFail(KLPlaybackSessionControlManager &manager, int code) = 0;
    virtual void playbackSessionDidRewind(KLPlaybackSessionControlManager &manager) = 0;
    virtual void playbackSessionDidFastForward(KLPlaybackSessionControlManager &manager) = 0;
    // A re-opened session plays again from the start of its range.
    virtual void jumpToBeginTime() = 0;
    virtual void playbackSessionDidEncounterImageError(KLPlaybackSessionControlManager &manager) = 0;
    virtual void sessionDidStartPlayingFromPause(KLPlaybackSessionControlManager &manager) = 0;
};
