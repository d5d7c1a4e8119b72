#pragma once

#include "service/operation/DelayedCalls.h"
#include "media/playback/KLPlaybackSessionControlManagerDelegate.h"
#include "media/playback/KLPlaybackStreamManagerDelegate.h"
#include "media/snapshot/PlaybackThumbnailWriter.h"

#include <QDateTime>
#include <QImage>

#include <memory>

class KLNVRServer;
class KLPlaybackSessionControlManager;
class KLPlaybackSnapshotManagerDelegate;
class KLSnapshotCommandGenerator;

// Makes the timeline thumbnails of one channel's time range: runs a playback
// session of its own in thumbnail mode, seeks it to the generator's times one
// after another and saves, 1.0 s after it arrived (KLPlaybackTimings), the
// first picture whose time is at or after the acknowledged seek's as a
// PlaybackThumbnailFile.
// Pictures still on their way from before the seek are passed over; when no
// picture of the seek time comes within a bounded wait, that time gets no
// thumbnail rather than a wrong one. A refused seek skips its time. After
// the last time the session is closed.
//
// Main thread only; the files are encoded and written on a thread of their
// own. Nothing reaches the delegate after the grabber is gone;
// destroying it does not close the session on the server, so an owner lets go
// of it after notifyGettingSnapshotFinished (or once isClosing() is false
// after notifyManagerClose), or after stopGettingSnapshot().
class KLPlaybackSnapshotManager : private KLPlaybackSessionControlManagerDelegate,
                                  private KLPlaybackStreamManagerDelegate {
public:
    KLPlaybackSnapshotManager(std::shared_ptr<KLNVRServer> server, qint64 channelID, const QDateTime &startTime,
                              const QDateTime &endTime, bool alarmVideoOnly, int needSnapshotCount);
    ~KLPlaybackSnapshotManager() override;
    KLPlaybackSnapshotManager(const KLPlaybackSnapshotManager &) = delete;
    KLPlaybackSnapshotManager &operator=(const KLPlaybackSnapshotManager &) = delete;

    // Not owned; a delegate that goes away must be unset first.
    void setDelegate(KLPlaybackSnapshotManagerDelegate *snapshotDelegate) { delegate = snapshotDelegate; }

    void prepareManager();
    void startGettingSnapshot();
    // Ends the pass now: nothing more is seeked or saved, and what the grabber
    // has of a session at the server (open, or an open on its way) goes to
    // KLPlaybackSessionCloser, which closes it there; the program's end waits
    // for that as for every session let go of. The grabber hears nothing more
    // of it, tells its delegate nothing more and may go at once.
    void stopGettingSnapshot();

    // A close of the session has been asked for and has not completed yet.
    bool isClosing() const { return m_closing; }
    // The id of the grabber's session at the server; empty while it has none.
    QString sessionID() const;

private:
    void seek();
    void saveImage(const QImage &picture);
    void imageSaved();
    void closeSession();
    // No picture of the seek time came: the next time, without a thumbnail.
    void seekPictureMissed();

    // Session events.
    void playbackSessionDidOpen(KLPlaybackSessionControlManager &manager) override;
    void playbackSessionStopAndClose() override;
    void playbackSessionDidStartPlaying(KLPlaybackSessionControlManager &manager) override;
    void playbackSessionDidEncounterError(KLPlaybackSessionControlManager &manager, int code) override;
    void playbackSessionDidSetPlaybackPosition(KLPlaybackSessionControlManager &manager) override;
    void playbackSessionPlaybackPositionSetDidFail(KLPlaybackSessionControlManager &manager, int code) override;
    void sessionDidStartPlayingFromPause(KLPlaybackSessionControlManager &manager) override;

    // Stream events.
    void decodedFrameImage(const QImage &picture, const ImageInfo &info) override;
    void requestConnectStatusChanged(StreamConnectStatus status) override;
    void playbackStreamDidEnd(KLPlaybackStreamEnd end) override;

    // Kept for the hand-over of the session to the closer.
    const std::shared_ptr<KLNVRServer> mServer;
    // Null once the session has been handed over.
    std::unique_ptr<KLPlaybackSessionControlManager> mPlaybackSessionControlManager;
    std::unique_ptr<KLSnapshotCommandGenerator> mSnapshotCommanderGenerator;
    KLPlaybackSnapshotManagerDelegate *delegate = nullptr;
    bool b_isFirstFrame = true;
    bool b_GetSnapshot = false;
    bool b_seekSuccess = false;
    bool b_isReady = false;
    bool b_isStarted = false;
    bool b_isClosed = true;
    bool m_closing = false;
    bool m_closeReported = false;
    // The open has been sent and has not been answered yet.
    bool m_opening = false;
    // The time of the last seek sent, in milliseconds since 1970.
    qint64 m_seekTime = 0;
    // Withdrawn with the grabber, so a pending save or wait never outlives it.
    wp::DelayedCalls m_delayedSaves;
    wp::DelayedCalls m_pictureWait;
    PlaybackThumbnailWriter m_thumbnailWriter;
};
