#pragma once

#include "service/dataservice/KLNotificationCenter.h"
#include "media/export/ExportProgress.h"
#include "media/export/ExportReportCode.h"
#include "media/export/KLExportMediaWriterDelegate.h"
#include "media/playback/KLPlaybackSessionControlManagerDelegate.h"
#include "media/playback/KLPlaybackStreamManagerDelegate.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <memory>

class KLExportMediaManagerDelegate;
class KLExportMediaWriter;
class KLNVRServer;
class KLPlaybackSessionControlManager;

// Exports one channel's recordings of a time range into an MPEG-4 file: runs
// a playback session of the range in export mode, hands every decoded
// picture and PCM frame to its movie writer and reports progress in whole
// percent of what it writes: the range's recorded seconds as the channel's
// recording index lists them, else the range (ExportProgress).
//
// The movie reaches the chosen file only when the server ends the stream at
// the end of the range; a stream that breaks off or a failed session command
// ends the export with report 4 and leaves the file that was there before.
// A range without recordings ends with notifyExportMediaFinished and no file.
//
// When the server ends the reply, the export is complete only if nothing of
// the range is missing, as far as the protocol can tell:
// - a reply that ends in the middle of a frame was cut off;
// - pictures that reach the range's last second leave nothing out;
// - otherwise the session is asked for a "seek" to the second after the last
//   picture (to the range's start when there was none): the server refuses
//   it with -8 (no recording there or later in the range) when the
//   recordings end early, and the export is complete; a seek it makes means
//   the reply left pictures out; any other answer cannot tell. An export that
//   is not complete ends with report 4 like any broken stream.
// The notification "stopExportManager" stops the export and keeps what has
// been written. notifyExportMediaFinished comes once, when the file is in
// place. Main thread only (the writer encodes on a thread of its own); one
// manager per export.
class KLExportMediaManager : private KLPlaybackSessionControlManagerDelegate,
                             private KLPlaybackStreamManagerDelegate,
                             private KLExportMediaWriterDelegate {
public:
    KLExportMediaManager(std::shared_ptr<KLNVRServer> server, std::uint64_t channelID, const QDateTime &startTime,
                         const QDateTime &endTime, bool alarmVideoOnly, const QString &filePath);
    ~KLExportMediaManager() override;
    KLExportMediaManager(const KLExportMediaManager &) = delete;
    KLExportMediaManager &operator=(const KLExportMediaManager &) = delete;

    // Not owned; a delegate that goes away must be unset first.
    void setDelegate(KLExportMediaManagerDelegate *exportDelegate) { delegate = exportDelegate; }

    void prepareManager();
    void startExportMedia();
    // Closes the session and finishes the file with what has been written.
    void stopExportMedia();
    // Closes the session and discards the file.
    void cancelExportMedia();

    // Whole percent of the export at a picture time ("yyyy-MM-dd HH:mm:ss",
    // UTC as the decoder writes it); 0 before the start or for an empty range.
    std::int64_t calProgressBarValue(const QString &timeStamp) const;

    std::int64_t progress() const { return progressStatus; }
    // Pictures written to the movie so far.
    std::int32_t exportedFrameCount() const;
    QString filePath() const { return m_filePath; }
    // Whether the server holds a session of the export: from its open until
    // the answer to its close. A manager that goes while it does leaves the
    // close to a KLPlaybackSessionCloser.
    bool holdsSession() const;
    // The id of the export's session at the server; empty while it has none.
    QString sessionID() const;
    // The server's code of the failed session command that ended the export
    // (60: the range holds no recording); 0 before any.
    int sessionErrorCode() const { return m_sessionErrorCode; }

private:
    void recvNotification();
    // Closes the session and has the writer finish the file; the end is told
    // once the writer is done (notifyExportMediaStop).
    void finishExport();
    void tellFinished();
    // Ends the export without a file: the session is closed, the movie discarded.
    void abandonExport();
    // The reply ended between two frames: finishes the export when nothing
    // of the range is missing, else asks the session (see the class comment).
    void checkTheRangeWasPlayedOut();
    // Ends the export with report 4, logging `why`.
    void failExport(const QString &why);
    void sendReport(ExportReportCode code);

    // Session events.
    void playbackSessionDidOpen(KLPlaybackSessionControlManager &manager) override;
    void playbackSessionStopAndClose() override;
    void playbackSessionDidStartPlaying(KLPlaybackSessionControlManager &manager) override;
    void playbackSessionDidEncounterError(KLPlaybackSessionControlManager &manager, int code) override;
    void playbackSessionDidSetPlaybackPosition(KLPlaybackSessionControlManager &) override;
    void playbackSessionPlaybackPositionSetDidFail(KLPlaybackSessionControlManager &, int code) override;

    // Stream events. The session hands its pictures over as decoded.
    void decodedVideoFrame(const DecodedVideoFrame &picture, const ImageInfo &info) override;
    void decodedFrameAudio(const QByteArray &audio, const AudioInfo &info) override;
    void requestConnectStatusChanged(StreamConnectStatus status) override;
    void playbackStreamDidEnd(KLPlaybackStreamEnd end) override;

    // Writer events.
    void notifySetupWriterSuccess() override;
    void notifySetupWriterFail() override;
    void notifyWriterStartWriting() override;
    void notifyWriteOneFrameSucces() override {}
    void notifyExportMediaStop() override;
    void notifyExportMediaFinished() override;
    void notifyExportMediaCanceled() override;

    const std::shared_ptr<KLNVRServer> mServer;
    const std::uint64_t channelID;
    const QDateTime startTime;
    const QDateTime endTime;
    const QString m_filePath;
    const ExportProgress m_progress;
    std::unique_ptr<KLPlaybackSessionControlManager> mPlaybackSessionControlManager;
    std::unique_ptr<KLExportMediaWriter> mExportMediaWriter;
    std::int64_t progressStatus = 0;
    bool b_isFirstFrame = true;
    bool b_isReady = false;
    bool b_isStarted = false;
    bool b_isClosed = true;
    // The export has ended (finished, stopped, cancelled or failed); nothing
    // more is written and a failure is not reported as finished later.
    bool m_ended = false;
    bool m_fileDiscarded = false;
    bool m_finishing = false; // the writer is finishing the file
    bool m_toldFinished = false;
    bool m_askingForTheRest = false; // the seek after the last picture is on its way
    bool m_opening = false;          // the open is on its way
    int m_sessionErrorCode = 0;
    std::int64_t m_lastPictureTime = 0; // "llTime" of the last picture, 0 before the first
    KLNotificationCenter::ObserverId m_stopObserver = 0;
    KLExportMediaManagerDelegate *delegate = nullptr;
};
