#include "media/snapshot/KLDataServiceThumbnails.h"

#include "service/core/KLLog.h"
#include "media/log/MediaLog.h"
#include "service/core/MainThread.h"
#include "service/dataservice/KLDataService.h"
#include "media/playback/KLPlaybackTimings.h"
#include "media/snapshot/KLPlaybackSnapshotManager.h"

KLDataServiceThumbnails::KLDataServiceThumbnails(ServerLookup lookup)
    : m_lookup(lookup ? std::move(lookup) : ServerLookup([](const QString &address, qint64 port) {
          return KLDataService::sharedInstance().getNVRWithIP(address, port);
      }))
{
}

KLDataServiceThumbnails::~KLDataServiceThumbnails()
{
    m_delayedCalls.cancelAll(this);
    if (pb_snapshotManager)
        pb_snapshotManager->setDelegate(nullptr);
}

void KLDataServiceThumbnails::queryPlaybackSnapshotforServer(const QString &serverIP, qint64 serverPort,
                                                             quint64 chIdx, const QString &, const QDateTime &fromTime,
                                                             const QDateTime &toTime, int snapshotCount)
{
    if (pb_snapshotManager)
        return;
    auto server = m_lookup(serverIP, serverPort);
    if (!server)
        return;
    pb_snapshotManager = std::make_unique<KLPlaybackSnapshotManager>(std::move(server), qint64(chIdx), fromTime,
                                                                     toTime, false, snapshotCount);
    pb_snapshotManager->setDelegate(this);
    pb_snapshotManager->prepareManager();
}

void KLDataServiceThumbnails::notifyReadyForGettingFrame()
{
    KLLogDebug(wpMediaThumbnails(), QStringLiteral("[KLDataService] Ready for getting frame."));
    m_delayedCalls.schedule(this, wp::KLPlaybackTimings::current().thumbnailStartDelay, [this] {
        if (pb_snapshotManager)
            pb_snapshotManager->startGettingSnapshot();
    });
}

void KLDataServiceThumbnails::notifySuccessRecieveFrame()
{
    KLLogDebug(wpMediaThumbnails(), QStringLiteral("[KLDataService] Receive one frame."));
}

void KLDataServiceThumbnails::notifyGettingSnapshotFinished()
{
    KLLogDebug(wpMediaThumbnails(), QStringLiteral("[KLDataService] Receive precess finished."));
    releaseSnapshotManager();
}

void KLDataServiceThumbnails::notifyManagerClose()
{
    KLLogDebug(wpMediaThumbnails(), QStringLiteral("[KLDataService] Notify Manager Close."));
    // A grabber still closing its session is kept until the close is done,
    // or the close would never be sent.
    if (pb_snapshotManager && !pb_snapshotManager->isClosing())
        releaseSnapshotManager();
}

QString KLDataServiceThumbnails::grabberSessionID() const
{
    return pb_snapshotManager ? pb_snapshotManager->sessionID() : QString();
}

void KLDataServiceThumbnails::stopPlaybackSnapshots()
{
    m_delayedCalls.cancelAll(this);
    if (!pb_snapshotManager)
        return;
    // What it has of a session goes to the session closer; nothing is left
    // to wait for here, so the grabber goes now (it is not reporting: stops
    // come from the windows).
    pb_snapshotManager->stopGettingSnapshot();
    pb_snapshotManager.reset();
}

void KLDataServiceThumbnails::releaseSnapshotManager()
{
    m_delayedCalls.cancelAll(this);
    if (!pb_snapshotManager)
        return;
    pb_snapshotManager->setDelegate(nullptr);
    // The grabber is in the middle of telling us; it goes once its call is over.
    std::shared_ptr<KLPlaybackSnapshotManager> finished(pb_snapshotManager.release());
    wp::MainThread::post([finished] {});
}
