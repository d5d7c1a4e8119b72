#include "media/export/KLExportMediaManager.h"

#include "service/core/KLLog.h"
#include "media/log/MediaLog.h"
#include "media/export/KLExportMediaManagerDelegate.h"
#include "media/export/KLExportMediaWriter.h"
#include "media/playback/KLPlaybackSessionCloser.h"
#include "media/playback/KLPlaybackSessionControlManager.h"
#include "media/playback/PlaybackSession.h"
#include "media/stream/KLGetPlaybackStreamRequestDelegate.h"
#include "service/records/KLNVRChannel.h"
#include "service/records/KLNVRServer.h"
#include "service/util/KLNVRDateExtensions.h"

#include <QTimeZone>

#include <utility>

namespace {
const QString kStopExportManager = QStringLiteral("stopExportManager");
// The server's answer to a seek where it has no recording.
constexpr int kNoRecordingThere = -8;

// Why a reply that ended this way, short of the range's end, fails the export.
QString whyTheReplyEnded(KLPlaybackStreamEnd end)
{
    switch (end) {
    case KLPlaybackStreamEnd::CutOff:
        return QStringLiteral("the reply broke off in the middle of a frame");
    case KLPlaybackStreamEnd::StreamError:
        return QStringLiteral("the reply ended in a stream error");
    case KLPlaybackStreamEnd::TimedOut:
        return QStringLiteral("the server fell silent");
    case KLPlaybackStreamEnd::Failed:
        return QStringLiteral("the connection failed");
    case KLPlaybackStreamEnd::Finished:
        break;
    }
    return QStringLiteral("the reply ended early");
}

std::vector<ExportProgress::Span> recordedSpansOf(const std::shared_ptr<KLNVRServer> &server, std::uint64_t channel,
                                                  bool alarmOnly)
{
    const std::shared_ptr<KLNVRChannel> record = server ? server->channelAt(qint64(channel)) : nullptr;
    return record ? ExportProgress::recordedSpans(*record, alarmOnly) : std::vector<ExportProgress::Span>{};
}
} // namespace

KLExportMediaManager::KLExportMediaManager(std::shared_ptr<KLNVRServer> server, std::uint64_t channel,
                                           const QDateTime &start, const QDateTime &end, bool alarmVideoOnly,
                                           const QString &path)
    : mServer(std::move(server))
    , channelID(channel)
    , startTime(start)
    , endTime(end)
    , m_filePath(path)
    , m_progress(startTime, endTime, recordedSpansOf(mServer, channelID, alarmVideoOnly))
    , mPlaybackSessionControlManager(std::make_unique<KLPlaybackSessionControlManager>(
          mServer, qint64(channelID), startTime, endTime, alarmVideoOnly))
    , mExportMediaWriter(std::make_unique<KLExportMediaWriter>(path))
{
    mPlaybackSessionControlManager->setWindow_delegate(this);
    mPlaybackSessionControlManager->setDelegate(this);
    mPlaybackSessionControlManager->setIsForExport(true);
    mPlaybackSessionControlManager->setHandsOverDecodedFrames(true);
    mExportMediaWriter->setDelegate(this);
    m_stopObserver = KLNotificationCenter::defaultCenter().addObserver(this, kStopExportManager,
                                                                       [this] { recvNotification(); });
}

KLExportMediaManager::~KLExportMediaManager()
{
    KLNotificationCenter::defaultCenter().removeObserver(m_stopObserver);
    mPlaybackSessionControlManager->setWindow_delegate(nullptr);
    mPlaybackSessionControlManager->setDelegate(nullptr);
    mExportMediaWriter->setDelegate(nullptr);
    if (b_isStarted && !m_ended)
        mExportMediaWriter->stopWriter();
    // The session outlives the export until it is closed at the server: the
    // window that let go of the export may be on its way out.
    if (m_opening || holdsSession())
        KLPlaybackSessionCloser::closeAndRelease(
            wp::media::PlaybackSession::adopt(mServer, std::move(mPlaybackSessionControlManager), m_opening));
}

std::int32_t KLExportMediaManager::exportedFrameCount() const
{
    return mExportMediaWriter->frameCount();
}

QString KLExportMediaManager::sessionID() const
{
    return mPlaybackSessionControlManager->getSessionID();
}

bool KLExportMediaManager::holdsSession() const
{
    return !mPlaybackSessionControlManager->getSessionID().isEmpty();
}

void KLExportMediaManager::sendReport(ExportReportCode code)
{
    if (delegate)
        delegate->report(code, *this);
}

void KLExportMediaManager::prepareManager()
{
    m_opening = !holdsSession();
    mPlaybackSessionControlManager->openSession();
}

void KLExportMediaManager::startExportMedia()
{
    mPlaybackSessionControlManager->play();
}

void KLExportMediaManager::stopExportMedia()
{
    // An export that has ended already (finished, cancelled or failed) has
    // nothing left to stop, and a second close would only fail.
    if (m_ended)
        return;
    m_ended = true;
    m_finishing = true;
    mPlaybackSessionControlManager->stopAndClose();
    mExportMediaWriter->stopWriter();
}

void KLExportMediaManager::cancelExportMedia()
{
    // An export stopped already finishes its file: nothing is left to cancel.
    if (m_ended)
        return;
    m_ended = true;
    m_fileDiscarded = true;
    mPlaybackSessionControlManager->stopAndClose();
    mExportMediaWriter->cancelWriter();
}

void KLExportMediaManager::recvNotification()
{
    stopExportMedia();
}

std::int64_t KLExportMediaManager::calProgressBarValue(const QString &timeStamp) const
{
    // The decoder writes picture times in UTC; reading them in the local zone
    // would shift the progress by the zone's offset.
    QDateTime time = QDateTime::fromString(timeStamp, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!time.isValid())
        return 0;
    time.setTimeZone(QTimeZone::utc());
    return m_progress.percentAt(time);
}

void KLExportMediaManager::finishExport()
{
    m_ended = true;
    m_finishing = true;
    if (!b_isClosed && b_isStarted)
        mPlaybackSessionControlManager->stopAndClose();
    mExportMediaWriter->stopWriter();
}

void KLExportMediaManager::tellFinished()
{
    if (m_toldFinished)
        return;
    m_toldFinished = true;
    if (delegate)
        delegate->notifyExportMediaFinished(*this);
}

void KLExportMediaManager::abandonExport()
{
    if (m_ended)
        return;
    m_ended = true;
    m_fileDiscarded = true;
    mPlaybackSessionControlManager->stopAndClose();
    mExportMediaWriter->cancelWriter();
}

void KLExportMediaManager::playbackSessionDidOpen(KLPlaybackSessionControlManager &)
{
    KLLogDebug(wpMediaExport(), QStringLiteral("[KLExportMediaManager] -- Session open"));
    m_opening = false;
    b_isReady = true;
    b_isClosed = false;
    if (delegate)
        delegate->notifyReadyForExportMedia(*this);
}

void KLExportMediaManager::playbackSessionDidStartPlaying(KLPlaybackSessionControlManager &)
{
    KLLogDebug(wpMediaExport(), QStringLiteral("[KLExportMediaManager] -- Session Did Start Playing"));
    b_isStarted = true;
}

void KLExportMediaManager::playbackSessionDidEncounterError(KLPlaybackSessionControlManager &, int code)
{
    KLLogWarning(wpMediaExport(), QStringLiteral("[KLExportMediaManager] playbackSessionDidEncounterError:"));
    KLLogWarning(wpMediaExport(), QStringLiteral("[KLExportMediaManager] errorCode: %1").arg(code));
    m_opening = false;
    m_sessionErrorCode = code;
    sendReport(ExportReportCode::SessionError);
    // An export that cannot go on ends here, not in a session left open.
    abandonExport();
}

void KLExportMediaManager::playbackSessionStopAndClose()
{
    // The end is told by the writer once the file is in place.
    b_isStarted = false;
}

void KLExportMediaManager::decodedVideoFrame(const DecodedVideoFrame &picture, const ImageInfo &info)
{
    if (m_ended)
        return;
    if (b_isFirstFrame) {
        mExportMediaWriter->setImageInfo(info);
        b_isFirstFrame = false;
    }
    if (!b_isStarted)
        return;
    m_lastPictureTime = info.llTime;
    const std::int64_t progress = calProgressBarValue(info.timeStamp);
    if (progress > progressStatus) {
        KLLogDebug(wpMediaExport(), QStringLiteral("Progress  >>  %1 %").arg(progress));
        progressStatus = progress;
        if (delegate)
            delegate->notifyExportMediaProgress(progress, *this);
        // The delegate may have stopped or cancelled the export.
        if (m_ended)
            return;
    }
    mExportMediaWriter->appendVideoFrame(picture, info);
}

void KLExportMediaManager::decodedFrameAudio(const QByteArray &audio, const AudioInfo &info)
{
    if (!m_ended && b_isStarted)
        mExportMediaWriter->appendAudioFrame(audio, info);
}

void KLExportMediaManager::requestConnectStatusChanged(StreamConnectStatus status)
{
    // The end of the stream is told by playbackStreamDidEnd; a stream error
    // means lost frames, which an export does not paper over.
    if (status != StreamConnectStatus::StreamError || m_ended)
        return;
    failExport(QStringLiteral("the stream reported an error"));
}

void KLExportMediaManager::playbackStreamDidEnd(KLPlaybackStreamEnd end)
{
    if (m_ended || m_askingForTheRest)
        return;
    if (end == KLPlaybackStreamEnd::Finished)
        checkTheRangeWasPlayedOut();
    else
        failExport(whyTheReplyEnded(end));
}

void KLExportMediaManager::failExport(const QString &why)
{
    // The report code is the same for every way the export breaks off; the
    // log says which one it was.
    KLLogWarning(wpMediaExport(), QStringLiteral("[KLExportMediaManager] the export failed: %1").arg(why));
    sendReport(ExportReportCode::SessionError);
    abandonExport();
}

void KLExportMediaManager::checkTheRangeWasPlayedOut()
{
    const std::int64_t end = endTime.toMSecsSinceEpoch();
    if (m_lastPictureTime > 0 && m_lastPictureTime + 1000 >= end) {
        finishExport();
        return;
    }
    // Seek times are whole seconds: the first one not played yet.
    const QDateTime rest = m_lastPictureTime > 0
        ? QDateTime::fromMSecsSinceEpoch((m_lastPictureTime / 1000 + 1) * 1000)
        : startTime;
    KLLogDebug(wpMediaExport(), QStringLiteral("[KLExportMediaManager] the reply ended %1 s before the range's end: asking the server")
              .arg((end - rest.toMSecsSinceEpoch()) / 1000));
    if (!mPlaybackSessionControlManager->isPlaying()) {
        failExport(QStringLiteral("the reply ended before the range's end, and the session no longer plays"));
        return;
    }
    m_askingForTheRest = true;
    mPlaybackSessionControlManager->setPlaybackPositionWithTimeStamp(
        KLNVRDateExtensions::playbackControlTimeString(rest.toLocalTime()));
}

void KLExportMediaManager::playbackSessionDidSetPlaybackPosition(KLPlaybackSessionControlManager &)
{
    if (!std::exchange(m_askingForTheRest, false) || m_ended)
        return;
    // The server had more of the range to send than the reply brought.
    failExport(QStringLiteral("the reply was cut short"));
}

void KLExportMediaManager::playbackSessionPlaybackPositionSetDidFail(KLPlaybackSessionControlManager &, int code)
{
    if (!std::exchange(m_askingForTheRest, false) || m_ended)
        return;
    if (code == kNoRecordingThere)
        finishExport();
    else
        failExport(QStringLiteral("the reply ended before the range's end, and the server's answer %1 does not "
                                  "tell whether it was cut short")
                       .arg(code));
}

void KLExportMediaManager::notifySetupWriterSuccess()
{
    KLLogDebug(wpMediaExport(), QStringLiteral("[KLExportMediaManager]  notifySetupWriterSuccess"));
    sendReport(ExportReportCode::SetupWriterSuccess);
}

void KLExportMediaManager::notifySetupWriterFail()
{
    KLLogWarning(wpMediaExport(), QStringLiteral("[KLExportMediaManager]  notifySetupWriterFail"));
    sendReport(ExportReportCode::SetupWriterFail);
    // Nothing can be written: the export ends here, and its failure is told once.
    abandonExport();
}

void KLExportMediaManager::notifyWriterStartWriting()
{
    KLLogDebug(wpMediaExport(), QStringLiteral("[KLExportMediaManager]  notifyWriterStartWriting"));
    sendReport(ExportReportCode::WriterStartWriting);
}

void KLExportMediaManager::notifyExportMediaStop()
{
    KLLogDebug(wpMediaExport(), QStringLiteral("[KLExportMediaManager]  notifyExportMediaStop"));
    if (!std::exchange(m_finishing, false) || m_fileDiscarded)
        return;
    // A movie that could not be completed is no finished export.
    if (!b_isFirstFrame && mExportMediaWriter->status() != KLExportMediaWriter::Status::Completed) {
        KLLogWarning(wpMediaExport(),
                     QStringLiteral("[KLExportMediaManager] the export failed: the movie could not be completed"));
        m_fileDiscarded = true;
        sendReport(ExportReportCode::SessionError);
        return;
    }
    tellFinished();
}

void KLExportMediaManager::notifyExportMediaFinished()
{
    KLLogDebug(wpMediaExport(), QStringLiteral("[KLExportMediaManager]  notifyExportMediaFinished"));
    sendReport(ExportReportCode::ExportMediaFinished);
}

void KLExportMediaManager::notifyExportMediaCanceled()
{
    KLLogDebug(wpMediaExport(), QStringLiteral("[KLExportMediaManager]  notifyExportMediaCanceled"));
}
