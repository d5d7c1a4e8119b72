#pragma once

#include "service/operation/DelayedCalls.h"
#include "media/playback/KLPlaybackThumbnailRequester.h"
#include "media/snapshot/KLPlaybackSnapshotManagerDelegate.h"

#include <functional>
#include <memory>

class KLNVRServer;
class KLPlaybackSnapshotManager;

// The data service's thumbnail side: range sessions ask it for thumbnails,
// and it runs one grabber at a time. A request while a grabber runs is
// ignored (the grabber's own range session asks too); once the grabber has
// finished or stopped it is let go, so every later session that asks gets
// thumbnails of its own. A stopped grabber's session is closed by
// KLPlaybackSessionCloser, which the program's end waits for.
//
// It lives in the media library beside the grabber, which the service
// library cannot reach. Main thread only.
class KLDataServiceThumbnails : public KLPlaybackThumbnailRequester, private KLPlaybackSnapshotManagerDelegate {
public:
    using ServerLookup = std::function<std::shared_ptr<KLNVRServer>(const QString &address, qint64 port)>;

    // Servers are looked up in the data service unless another lookup is given.
    explicit KLDataServiceThumbnails(ServerLookup lookup = {});
    ~KLDataServiceThumbnails() override;
    KLDataServiceThumbnails(const KLDataServiceThumbnails &) = delete;
    KLDataServiceThumbnails &operator=(const KLDataServiceThumbnails &) = delete;

    // The session id is not used: the grabber opens a session of its own.
    void queryPlaybackSnapshotforServer(const QString &serverIP, qint64 serverPort, quint64 chIdx,
                                        const QString &session, const QDateTime &fromTime, const QDateTime &toTime,
                                        int snapshotCount) override;

    // The running grabber stops and hands its session to the session closer;
    // a new request starts a grabber of its own.
    void stopPlaybackSnapshots() override;

    // Whether a grabber is running.
    bool hasSnapshotManager() const { return bool(pb_snapshotManager); }
    // The running grabber's session at the server; empty without one.
    QString grabberSessionID() const;

private:
    void notifyReadyForGettingFrame() override;
    void notifySuccessRecieveFrame() override;
    void notifyGettingSnapshotFinished() override;
    void notifyManagerClose() override;
    void releaseSnapshotManager();

    const ServerLookup m_lookup;
    std::unique_ptr<KLPlaybackSnapshotManager> pb_snapshotManager;
    wp::DelayedCalls m_delayedCalls;
};
