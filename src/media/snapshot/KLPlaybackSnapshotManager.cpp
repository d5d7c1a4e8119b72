#include "media/snapshot/KLPlaybackSnapshotManager.h"

#include "service/core/KLLog.h"
#include "media/log/MediaLog.h"
#include "service/operation/OperationQueue.h"
#include "media/playback/KLPlaybackSessionCloser.h"
#include "media/playback/KLPlaybackSessionControlManager.h"
#include "media/playback/KLPlaybackTimings.h"
#include "media/playback/PlaybackSession.h"
#include "service/records/KLNVRServer.h"
#include "media/snapshot/KLPlaybackSnapshotManagerDelegate.h"
#include "media/snapshot/KLSnapshotCommandGenerator.h"
#include "media/stream/KLGetPlaybackStreamRequestDelegate.h"

KLPlaybackSnapshotManager::KLPlaybackSnapshotManager(std::shared_ptr<KLNVRServer> server, qint64 channelID,
                                                     const QDateTime &startTime, const QDateTime &endTime,
                                                     bool alarmVideoOnly, int needSnapshotCount)
    : mServer(std::move(server))
{
    mPlaybackSessionControlManager = std::make_unique<KLPlaybackSessionControlManager>(
        mServer, channelID, startTime, endTime, alarmVideoOnly);
    mPlaybackSessionControlManager->setWindow_delegate(this);
    mPlaybackSessionControlManager->setDelegate(this);
    mPlaybackSessionControlManager->setIsForSnapshot(true);
    mSnapshotCommanderGenerator = std::make_unique<KLSnapshotCommandGenerator>(
        mServer->mIPAdderss(), mServer->mPort(), std::uint64_t(channelID), needSnapshotCount, startTime, endTime);
}

KLPlaybackSnapshotManager::~KLPlaybackSnapshotManager()
{
    delegate = nullptr;
    m_delayedSaves.cancelAll(this);
    m_pictureWait.cancelAll(this);
    if (!mPlaybackSessionControlManager)
        return;
    mPlaybackSessionControlManager->setWindow_delegate(nullptr);
    mPlaybackSessionControlManager->setDelegate(nullptr);
}

QString KLPlaybackSnapshotManager::sessionID() const
{
    return mPlaybackSessionControlManager ? mPlaybackSessionControlManager->getSessionID() : QString();
}

void KLPlaybackSnapshotManager::prepareManager()
{
    if (!b_isReady && mPlaybackSessionControlManager)
        m_opening = mPlaybackSessionControlManager->openSession();
}

void KLPlaybackSnapshotManager::startGettingSnapshot()
{
    if (!mPlaybackSessionControlManager || !b_isReady || b_isStarted || b_isClosed)
        return;
    mPlaybackSessionControlManager->play();
    b_isStarted = true;
}

void KLPlaybackSnapshotManager::stopGettingSnapshot()
{
    m_delayedSaves.cancelAll(this);
    m_pictureWait.cancelAll(this);
    b_GetSnapshot = false;
    b_isClosed = true;
    delegate = nullptr;
    if (!mPlaybackSessionControlManager)
        return;
    std::unique_ptr<KLPlaybackSessionControlManager> manager = std::move(mPlaybackSessionControlManager);
    manager->setWindow_delegate(nullptr);
    manager->setDelegate(nullptr);
    // Kept by the closer rather than by the grabber's owner: an owner on its
    // way out (the program's end) would otherwise go before the close, or
    // before the open it has to wait for.
    if (m_opening || !manager->getSessionID().isEmpty())
        KLPlaybackSessionCloser::closeAndRelease(
            wp::media::PlaybackSession::adopt(mServer, std::move(manager), m_opening));
}

void KLPlaybackSnapshotManager::seek()
{
    const auto time = mSnapshotCommanderGenerator->getSeekgTimeStamp();
    if (!time) {
        closeSession();
        return;
    }
    KLLogDebug(wpMediaThumbnails(), QStringLiteral("[KLPlaybackSnapshotManager] seekTimeStamp: %1").arg(*time));
    // The times are local wall-clock texts, as the server reads them.
    m_seekTime = QDateTime::fromString(*time, QStringLiteral("yyyyMMddHHmmss")).toMSecsSinceEpoch();
    mPlaybackSessionControlManager->setPlaybackPositionWithTimeStamp(*time);
}

void KLPlaybackSnapshotManager::seekPictureMissed()
{
    if (!b_seekSuccess || b_isClosed)
        return;
    KLLogDebug(wpMediaThumbnails(), QStringLiteral("[KLPlaybackSnapshotManager] no picture of the seek time"));
    b_seekSuccess = false;
    seek();
}

void KLPlaybackSnapshotManager::closeSession()
{
    m_pictureWait.cancelAll(this);
    b_isClosed = true;
    // Handed over already (a save that was on its way): the closer closes it.
    if (!mPlaybackSessionControlManager)
        return;
    m_closing = true;
    mPlaybackSessionControlManager->stopAndClose();
}

void KLPlaybackSnapshotManager::saveImage(const QImage &picture)
{
    const QString name = mSnapshotCommanderGenerator->getFileName();
    if (name.isEmpty())
        return;
    // A file that cannot be written costs its thumbnail, not the pass.
    m_thumbnailWriter.write(picture, name, [this](bool) { imageSaved(); });
}

void KLPlaybackSnapshotManager::imageSaved()
{
    KLLogDebug(wpMediaThumbnails(), QStringLiteral("[KLPlaybackSnapshotManager] saveImage"));
    b_GetSnapshot = false;
    if (delegate)
        delegate->notifySuccessRecieveFrame();
    // A stream that ended while this picture waited closes the session now.
    if (b_isClosed) {
        if (!m_closing)
            closeSession();
        return;
    }
    seek();
}

void KLPlaybackSnapshotManager::playbackSessionDidOpen(KLPlaybackSessionControlManager &manager)
{
    KLLogDebug(wpMediaThumbnails(), QStringLiteral("[KLPlaybackSnapshotManager] -- Session open"));
    mSnapshotCommanderGenerator->generatorBySession(manager.getSessionID());
    m_opening = false;
    b_isReady = true;
    b_isClosed = false;
    if (delegate)
        delegate->notifyReadyForGettingFrame();
}

void KLPlaybackSnapshotManager::playbackSessionDidStartPlaying(KLPlaybackSessionControlManager &)
{
    KLLogDebug(wpMediaThumbnails(), QStringLiteral("[KLPlaybackSnapshotManager] -- Session Did Start Playing"));
}

void KLPlaybackSnapshotManager::sessionDidStartPlayingFromPause(KLPlaybackSessionControlManager &)
{
    KLLogDebug(wpMediaThumbnails(), QStringLiteral("[KLPlaybackSnapshotManager] -- Session did start playing From Pause"));
}

void KLPlaybackSnapshotManager::playbackSessionDidEncounterError(KLPlaybackSessionControlManager &, int code)
{
    KLLogWarning(wpMediaThumbnails(), QStringLiteral("[KLPlaybackSnapshotManager] playbackSessionDidEncounterError:"));
    KLLogWarning(wpMediaThumbnails(), QStringLiteral("[KLPlaybackSnapshotManager] errorCode: %1").arg(code));
    m_opening = false;
    if (m_closing)
        return;
    // A grabber that cannot go on ends, so that its owner can let go of it
    // and a later session gets thumbnails of its own.
    if (b_isReady && !b_isClosed) {
        closeSession();
        return;
    }
    if (!b_isReady && delegate)
        delegate->notifyManagerClose();
}

void KLPlaybackSnapshotManager::playbackSessionDidSetPlaybackPosition(KLPlaybackSessionControlManager &)
{
    KLLogDebug(wpMediaThumbnails(), QStringLiteral("[KLPlaybackSnapshotManager] SEEK Success:"));
    b_seekSuccess = true;
    m_pictureWait.cancelAll(this);
    m_pictureWait.schedule(this, wp::KLPlaybackTimings::current().thumbnailPictureWait,
                           [this] { seekPictureMissed(); });
}

void KLPlaybackSnapshotManager::playbackSessionPlaybackPositionSetDidFail(KLPlaybackSessionControlManager &, int code)
{
    KLLogDebug(wpMediaThumbnails(), QStringLiteral("[KLPlaybackSnapshotManager] playbackSessionPlaybackPositionSetDidFail:"));
    KLLogDebug(wpMediaThumbnails(), QStringLiteral("[KLPlaybackSnapshotManager] errorCode: %1").arg(code));
    b_seekSuccess = false;
    m_pictureWait.cancelAll(this);
    if (!b_isClosed)
        seek();
}

void KLPlaybackSnapshotManager::playbackSessionStopAndClose()
{
    m_closing = false;
    b_isReady = false;
    b_isClosed = true;
    if (delegate)
        delegate->notifyGettingSnapshotFinished();
}

void KLPlaybackSnapshotManager::decodedFrameImage(const QImage &picture, const ImageInfo &info)
{
    if (b_isClosed)
        return;
    if (b_isFirstFrame) {
        b_isFirstFrame = false;
        seek();
        return;
    }
    // A picture from before the seek may still arrive after its
    // acknowledgement: the thumbnail would show an earlier time than its name.
    if (b_GetSnapshot || !b_seekSuccess || info.llTime < m_seekTime)
        return;
    m_pictureWait.cancelAll(this);
    b_seekSuccess = false;
    b_GetSnapshot = true;
    m_delayedSaves.schedule(this, wp::KLPlaybackTimings::current().thumbnailSaveDelay,
                            [this, picture] { saveImage(picture); });
}

void KLPlaybackSnapshotManager::requestConnectStatusChanged(StreamConnectStatus status)
{
    // Only a stop the grabber asked for ends it here: a restart after a
    // stream error also starts with a 0, and the stream's own end comes
    // through playbackStreamDidEnd.
    if (status != StreamConnectStatus::Stopped || b_isFirstFrame || !b_isClosed || b_GetSnapshot || m_closeReported)
        return;
    m_closeReported = true;
    if (delegate)
        delegate->notifyManagerClose();
}

void KLPlaybackSnapshotManager::playbackStreamDidEnd(KLPlaybackStreamEnd end)
{
    // A reply that ends early ends the grabbing; a stream error is followed
    // by a restart of the same stream.
    if (end == KLPlaybackStreamEnd::StreamError || b_isClosed || !b_isStarted)
        return;
    // A picture already taken is still saved; its save closes the session.
    if (b_GetSnapshot) {
        b_isClosed = true;
        return;
    }
    closeSession();
}
