#include "snapshot/KLDataServiceThumbnails.h"

#include "core/KLLog.h"
#include "core/MainThread.h"
#include "dataservice/KLDataService.h"
#include "playback/KLPlaybackTimings.h"
#include "snapshot/KLPlaybackSnapshotManager.h"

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
    KLLog(QStringLiteral("[KLDataService] Ready for getting frame."));
    m_delayedCalls.schedule(this, wp::KLPlaybackTimings::current().thumbnailStartDelay, [this] {
        if (pb_snapshotManager)
            pb_snapshotManager->startGettingSnapshot();
    });
}

void KLDataServiceThumbnails::notifySuccessRecieveFrame()
{
    KLLog(QStringLiteral("[KLDataService] Receive one frame."));
}

void KLDataServiceThumbnails::notifyGettingSnapshotFinished()
{
    KLLog(QStringLiteral("[KLDataService] Receive precess finished."));
    releaseSnapshotManager();
}

void KLDataServiceThumbnails::notifyManagerClose()
{
    KLLog(QStringLiteral("[KLDataService] Notify Manager Close."));
    // A grabber still closing its session is kept until the close is done,
    // or the close would never be sent.
    if (pb_snapshotManager && !pb_snapshotManager->isClosing())
        releaseSnapshotManager();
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
