#pragma once

#include "media/decoder/AudioInfo.h"
#include "media/decoder/ImageInfo.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QSize>
#include <QString>

enum class KLPlaybackStreamEnd;

namespace wp::media {

// The server's side of one playback session as PlaybackSession drives it:
// the commands it sends and what it hears back. ManagerSessionControl
// carries it out through a KLPlaybackSessionControlManager; tests script it.
//
// Each command answers whether it was sent (the session's state allowed
// it); a command sent is answered later through the listener, never from
// inside the call.
//
// Threads: main thread only, the listener's calls too.
class PlaybackSessionControl {
public:
    // What the server answered and what the stream brings. The names are
    // those of the manager's two delegate protocols.
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void playbackSessionDidOpen() = 0;
        // The close asked for is over, whether the server took it or not.
        virtual void playbackSessionStopAndClose() = 0;
        virtual void playbackSessionDidStartPlaying() = 0;
        virtual void playbackSessionDidPausePlaying() = 0;
        // A command other than a seek failed, or the open; `code` is the
        // server's (0: no answer).
        virtual void playbackSessionDidEncounterError(int code) = 0;
        virtual void playbackSessionDidSetPlaybackPosition() = 0;
        virtual void playbackSessionPlaybackPositionSetDidFail(int code) = 0;
        virtual void playbackSessionPlayPreviousFileDidFail(int code) = 0;
        // Speed, ff, rew, rseek, next or prev was answered OK.
        virtual void playbackSessionCommandDidComplete() = 0;
        virtual void decodedFrameImage(const QImage &picture, const ImageInfo &info) = 0;
        virtual void decodedFrameAudio(const QByteArray &audio, const AudioInfo &info) = 0;
        // The stream stopped by itself (not for a pause or a close).
        virtual void playbackStreamDidEnd(KLPlaybackStreamEnd end) = 0;
    };

    virtual ~PlaybackSessionControl() = default;

    // Not owned; null: nothing more is reported.
    virtual void setListener(Listener *listener) = 0;
    virtual void setOutputSize(const QSize &size) = 0;
    virtual void setAsksForThumbnails(bool asks) = 0;

    virtual bool openSession() = 0;
    virtual bool stopAndClose() = 0;
    // Keeps an open session that does not play alive from now on.
    virtual void keepAlive() = 0;
    virtual bool pause() = 0;
    virtual bool playFromPause() = 0;
    // 0 (half of real time) to PlaybackMotion::kFastestSpeed.
    virtual bool setPlaybackSpeed(quint64 speed) = 0;
    virtual bool setPlaybackSpeedFromPause(quint64 speed) = 0;
    virtual bool fastForward() = 0;
    virtual bool rewind() = 0;
    virtual bool fastForwardFromPause() = 0;
    virtual bool rewindFromPause() = 0;
    // "yyyyMMddHHmmss" in the local time zone.
    virtual bool setPlaybackPositionWithTimeStamp(const QString &timeStamp) = 0;
    virtual bool setPlaybackPositionFromPause(const QString &timeStamp) = 0;
    virtual bool relativeSeek(qint64 seconds) = 0;
    virtual bool relativeSeekFromPause(qint64 seconds) = 0;
    virtual bool playPreviousFile() = 0;

    // Empty while nothing is open at the server.
    virtual QString getSessionID() const = 0;
    // Whether the session's stream runs.
    virtual bool isPlaying() const = 0;
    virtual QDateTime getEstimatedStartTime() const = 0;
    virtual QDateTime getEstimatedEndTime() const = 0;
};

} // namespace wp::media
