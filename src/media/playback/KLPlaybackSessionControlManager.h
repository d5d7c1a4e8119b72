#pragma once

#include "service/operation/DelayedCalls.h"
#include "media/stream/StreamConnectStatus.h"

#include <QDateTime>
#include <QSize>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>

class KLGetPlaybackStreamRequest;
class KLLogEvent;
class KLNVRChannel;
class KLNVRServer;
class KLPlaybackRequestOperation;
class KLPlaybackSessionControlManagerDelegate;
class KLPlaybackStreamManagerDelegate;
class QImage;
class DecodedVideoFrame;
class QTimer;
struct ImageInfo;
enum class KLPlaybackStreamEnd;
namespace wp {
class OperationQueue;
}

// One server playback session of one channel: opens it (by time range, by an
// interval before now, or around an event record), sends the user's commands
// to it one at a time, runs the session's media stream while it plays, keeps
// a paused session alive, and estimates the range that can be played.
//
// States: closed (no session id), open and stopped (session id, no stream),
// playing (session id and stream). Each command's guard is tested when it is
// called; a command whose guard fails does nothing.
//
// Threads: every call, every state change and every report to either
// delegate happens on the main thread; results of the stream's network and
// decoding threads come over through wp::MainThread (for a screen only the
// newest picture not yet delivered waits there). Nothing reaches a
// delegate after the manager is gone, and commands still queued then are
// never sent. Destruction does not close the session on the server: call
// close() or stopAndClose() first.
class KLPlaybackSessionControlManager {
public:
    explicit KLPlaybackSessionControlManager(std::shared_ptr<KLNVRServer> server);
    // Around an event record; the range is estimated as the event's time ∓ 30 s.
    KLPlaybackSessionControlManager(std::shared_ptr<KLNVRServer> server, std::shared_ptr<KLLogEvent> event);
    // A time range (both times), or the interval before now (end time only);
    // an invalid QDateTime stands for an absent time.
    KLPlaybackSessionControlManager(std::shared_ptr<KLNVRServer> server, qint64 channelID, const QDateTime &startTime,
                                    const QDateTime &endTime, bool alarmVideoOnly);
    KLPlaybackSessionControlManager(std::shared_ptr<KLNVRServer> server, std::shared_ptr<KLNVRChannel> channel,
                                    const QDateTime &startTime, const QDateTime &endTime, bool alarmVideoOnly);
    ~KLPlaybackSessionControlManager();
    KLPlaybackSessionControlManager(const KLPlaybackSessionControlManager &) = delete;
    KLPlaybackSessionControlManager &operator=(const KLPlaybackSessionControlManager &) = delete;

    // An invalid time leaves the old one.
    void setNewStartTime(const QDateTime &startTime, const QDateTime &endTime);
    // Not owned; a delegate that goes away must be unset first.
    void setWindow_delegate(KLPlaybackSessionControlManagerDelegate *delegate) { window_delegate_ = delegate; }
    void setDelegate(KLPlaybackStreamManagerDelegate *delegate) { delegate_ = delegate; }
    // Whether an open by range asks for timeline thumbnails of its range (the
    // default, outside export mode); off for a session that is to be closed.
    void setAsksForThumbnails(bool asks) { asksForThumbnails_ = asks; }
    // Handed to every stream started afterwards.
    void setIsForExport(bool forExport) { isForExport_ = forExport; }
    void setIsForSnapshot(bool forSnapshot) { isForSnapshot_ = forSnapshot; }
    bool isForExport() const { return isForExport_; }
    bool isForSnapshot() const { return isForSnapshot_; }
    // Pictures go to the delegate's decodedVideoFrame as the codec made them
    // instead of as RGB32 pictures: an export encodes them again and needs
    // no conversion. Handed to every stream started afterwards.
    void setHandsOverDecodedFrames(bool decoded) { handsOverDecoded_ = decoded; }
    // The size the window wants its pictures in, scaled and converted on the
    // decoding thread; the next pictures have it. An empty size (the
    // default) gives each picture its own size. Any time, playing or not.
    void setOutputSize(const QSize &size);

    // Each command answers whether it was sent (its guard held).
    bool openSession();
    bool play();
    bool playFromPause();
    bool pause();
    bool fastForward();
    bool rewind();
    bool fastForwardFromPause();
    bool rewindFromPause();
    // 0 to PlaybackMotion::kFastestSpeed; larger speeds are ignored.
    bool setPlaybackSpeed(quint64 speed);
    // Drops the commands still waiting, so the speed is not held behind them.
    bool setPlaybackSpeedFromPause(quint64 speed);
    // "yyyyMMddHHmmss" in the local time zone.
    bool setPlaybackPositionWithTimeStamp(const QString &timeStamp);
    // The same for an open session that is not playing: the next play starts there.
    bool setPlaybackPositionFromPause(const QString &timeStamp);
    // "rseek" for an open session that is not playing.
    bool relativeSeekFromPause(qint64 seconds);
    // A fraction 0 to 1 of the estimated range.
    bool setPlaybackPosition(double fraction);
    bool relativeSeek(qint64 seconds);
    bool playNextFile();
    bool playPreviousFile();
    bool close();
    bool forcedSilentClose();
    bool stopAndClose();
    // Keeps an open session that does not play alive from now on, as a pause
    // does; a command from pause stops that.
    void keepAlive();
    // Stops the running command, drops the waiting ones and the stream.
    void forceReset();
    // Closes the session and opens it again from the start of its range.
    void playbackEnded();

    QString getSessionID() const { return sessionID_; }
    // The reply code of the last command that failed (0: no answer).
    int lastFailureCode() const { return lastFailureCode_; }
    bool isSessionOpened() const { return opened_; }
    QDateTime getEstimatedStartTime() const { return estimatedStartTime_; }
    QDateTime getEstimatedEndTime() const { return estimatedEndTime_; }
    QDateTime getCurrentPlaybackTime() const { return currentPlaybackTime_; }
    QString serverIP() const;
    qint64 serverPort() const;
    // The serial command queue, the same for the manager's whole life.
    wp::OperationQueue &getRequestQueue() const { return *requestQueue_; }
    // Whether a stream runs (the session plays).
    bool isPlaying() const { return bool(streamRequest_); }
    // Whether the keep-alive timer of a pause runs.
    bool isKeepingAlive() const;
    // Pictures replaced by a newer one before the main thread could deliver
    // them, since creation. An export or thumbnail session takes every picture.
    std::uint64_t droppedPictureCount() const { return droppedPictures_.load(); }

private:
    class StreamLink;
    using Handler = void (KLPlaybackSessionControlManager::*)(KLPlaybackRequestOperation &);

    // The commands of an open session, each sent through send(), which tests
    // what the command needs of the session's state and queues it.
    enum class Command {
        Play, PlayFromPause, Pause, FastForward, Rewind, FastForwardFromPause, RewindFromPause, SetSpeed,
        SetSpeedFromPause, Seek, SeekFromPause, RelativeSeek, RelativeSeekFromPause, NextFile, PreviousFile, Close,
        SilentClose, KeepAlive,
    };
    // What a command needs: nothing, an open session, one without a stream, one with a stream.
    enum class Needs { Nothing, Session, Stopped, Playing };
    struct CommandRow {
        Command command;
        const QString &word;
        Needs needs;
        Handler onComplete;
        Handler onError;
    };
    static const CommandRow &commandRow(Command command);
    bool needsAreMet(Needs needs) const;
    bool allows(Command command) const;
    // Queues the command when the session's state allows it; whether it did.
    bool send(Command command, const QString &argument = QString());
    void queueCommand(const std::shared_ptr<KLPlaybackRequestOperation> &operation, Handler onComplete,
                      Handler onError);
    void startStream();
    void dropStream();
    void stopKeepLiveTimer();
    void startKeepLiveTimer();
    void failed(KLPlaybackRequestOperation &operation);

    void sessionDidOpen(KLPlaybackRequestOperation &operation);
    void sessionDidStartPlaying(KLPlaybackRequestOperation &operation);
    void sessionDidStartPlayingFromPause(KLPlaybackRequestOperation &operation);
    void sessionDidPausePlaying(KLPlaybackRequestOperation &operation);
    void sessionDidSetPlaybackPosition(KLPlaybackRequestOperation &operation);
    void sessionDidClose(KLPlaybackRequestOperation &operation);
    void sessionCloseErrorHandler(KLPlaybackRequestOperation &operation);
    void _silentCloseHandler(KLPlaybackRequestOperation &operation);
    void sharedErrorHandler(KLPlaybackRequestOperation &operation);
    void sharedActionOnCompleteHandler(KLPlaybackRequestOperation &operation);
    void playbackPositionFailHandler(KLPlaybackRequestOperation &operation);
    void playNextFileErrorHandler(KLPlaybackRequestOperation &operation);
    void playPreviousFileErrorHandler(KLPlaybackRequestOperation &operation);
    void _keepliveMethod();

    void setEstimatedTime(const QString &timeStamp);
    void streamPicture(const QImage &picture, const ImageInfo &info);
    void streamDecodedFrame(const DecodedVideoFrame &picture, const ImageInfo &info);
    // What every picture does to the session, whatever form it comes in.
    void pictureArrived(const ImageInfo &info);
    void streamStatus(StreamConnectStatus status);
    void streamEnded(KLPlaybackStreamEnd end);
    void deliverStatus(StreamConnectStatus status);

    const std::shared_ptr<KLNVRServer> m_server_;
    const std::shared_ptr<KLNVRChannel> m_channel_;
    const qint64 m_channelID_ = 0;
    QDateTime startTime_;
    QDateTime endTime_;
    const bool alarmVideoOnly_ = false;
    const std::shared_ptr<KLLogEvent> m_event_;

    QString sessionID_;
    bool opened_ = false;
    std::unique_ptr<wp::OperationQueue> requestQueue_;
    std::unique_ptr<KLGetPlaybackStreamRequest> streamRequest_;
    // The stream's delegate; it lives exactly as long as the stream, so a
    // result queued by a dropped stream finds it gone.
    std::shared_ptr<StreamLink> link_;
    std::unique_ptr<QTimer> keepLiveTimer_;
    QDateTime estimatedStartTime_;
    QDateTime estimatedEndTime_;
    QDateTime currentPlaybackTime_;
    bool b_firstImage_ = true;
    bool reOpen_ = false;
    bool asksForThumbnails_ = true;
    bool isForExport_ = false;
    bool isForSnapshot_ = false;
    int lastFailureCode_ = 0;
    bool handsOverDecoded_ = false;
    QSize outputSize_;
    std::atomic<std::uint64_t> droppedPictures_{0};
    // Stream errors since the last picture; spaces the restarts out.
    int streamErrors_ = 0;
    wp::DelayedCalls restarts_;

    KLPlaybackSessionControlManagerDelegate *window_delegate_ = nullptr;
    KLPlaybackStreamManagerDelegate *delegate_ = nullptr;
    // Gone with the manager: queued work that outlives it does nothing.
    const std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);
};
