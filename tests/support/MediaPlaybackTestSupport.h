#pragma once

#include "NvrSim.h"
#include "media/playback/KLPlaybackSessionControlManagerDelegate.h"
#include "media/playback/KLPlaybackStreamManagerDelegate.h"
#include "media/playback/KLPlaybackThumbnailRequester.h"

#include <QDateTime>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class KLNVRServer;

namespace wp::test {

// One JPEG camera (channel 1 as the server counts, index 0 here) recording
// from 08:00 to 09:00 UTC on the recording day and all through yesterday
// and today; users admin/admin-pass
// (everything) and nobody/nobody-pass (no playback).
std::string playbackScenario();
// 08:00:00 UTC of the recording day plus `seconds`.
QDateTime recordingTime(qint64 seconds);
std::shared_ptr<KLNVRServer> serverFor(const NvrSim &sim, const char *user = "admin",
                                       const char *password = "admin-pass");

// The simulator's log of one session: its commands ("cmd" and "args"), in order.
nlohmann::json sessionLog(const NvrSim &sim, const QString &sessionID);
nlohmann::json unmatchedLog(const NvrSim &sim);
// The command words of a session, in order.
QStringList commandWords(const NvrSim &sim, const QString &sessionID);
// A reply fault for the next matching kplay command.
void addReplyFault(const NvrSim &sim, const nlohmann::json &fault);
void addStreamFault(const NvrSim &sim, const nlohmann::json &fault);

// Everything a session manager reports, in order, on the main thread (each
// report checks it is there).
class SessionRecorder : public KLPlaybackSessionControlManagerDelegate, public KLPlaybackStreamManagerDelegate {
public:
    void playbackSessionDidOpen(KLPlaybackSessionControlManager &) override { add("open"); }
    void playbackSessionDidClose(KLPlaybackSessionControlManager &) override { add("close"); }
    void playbackSessionCloseSessionDidFail(KLPlaybackSessionControlManager &) override { add("closeFail"); }
    void playbackSessionStopAndClose() override { add("stopAndClose"); }
    void playbackSessionDidStartPlaying(KLPlaybackSessionControlManager &) override { add("play"); }
    void playbackSessionDidPausePlaying(KLPlaybackSessionControlManager &) override { add("pause"); }
    void playbackSessionDidEncounterError(KLPlaybackSessionControlManager &, int code) override
    {
        add(QStringLiteral("error %1").arg(code));
    }
    void playbackSessionPlayNextFileDidFail(KLPlaybackSessionControlManager &) override { add("nextFail"); }
    void playbackSessionPlayPreviousFileDidFail(KLPlaybackSessionControlManager &) override { add("prevFail"); }
    void playbackSessionDidSetPlaybackPosition(KLPlaybackSessionControlManager &) override { add("seek"); }
    void playbackSessionPlaybackPositionSetDidFail(KLPlaybackSessionControlManager &, int code) override
    {
        add(QStringLiteral("seekFail %1").arg(code));
    }
    void playbackSessionDidRewind(KLPlaybackSessionControlManager &) override { add("rewind"); }
    void playbackSessionDidFastForward(KLPlaybackSessionControlManager &) override { add("fastForward"); }
    void jumpToBeginTime() override { add("jumpToBeginTime"); }
    void playbackSessionDidEncounterImageError(KLPlaybackSessionControlManager &) override { add("imageError"); }
    void sessionDidStartPlayingFromPause(KLPlaybackSessionControlManager &) override { add("playFromPause"); }

    void decodedFrameImage(const QImage &, const ImageInfo &info) override;
    void requestConnectStatusChanged(StreamConnectStatus status) override;
    void playbackStreamDidEnd(KLPlaybackStreamEnd end) override;

    QStringList events;             // session events, statuses ("status N"), ends ("end N")
    std::vector<ImageInfo> pictures;
    std::vector<QSize> pictureSizes; // one per picture
    bool offMainThread = false;

    bool has(const QString &event) const { return events.contains(event); }
    // The statuses in order.
    std::vector<int> statuses() const;

private:
    void add(const QString &event);
};

// Records thumbnail requests while installed.
class ThumbnailRequests : public KLPlaybackThumbnailRequester {
public:
    struct Request {
        quint64 chIdx;
        QDateTime from;
        QDateTime to;
        int count;
    };
    void queryPlaybackSnapshotforServer(const QString &, qint64, quint64 chIdx, const QString &,
                                        const QDateTime &fromTime, const QDateTime &toTime,
                                        int snapshotCount) override
    {
        requests.push_back({chIdx, fromTime, toTime, snapshotCount});
    }
    std::vector<Request> requests;
};

} // namespace wp::test
