#include "media/snapshot/KLDataServiceThumbnails.h"

#include "service/core/KLLog.h"
#include "media/log/MediaLog.h"
#include "service/core/MainThread.h"
#include "service/dataservice/KLDataService.h"
#include "media/playback/KLPlaybackTimings.h"
#include "media/snapshot/KLPlaybackSnapshotManager.h"

#include <algorithm>

// A stopped grabber until its session is closed: it is told about nothing
// else, and then its owner lets go of it.
class KLDataServiceThumbnails::StoppingGrabber final : public KLPlaybackSnapshotManagerDelegate {
public:
    StoppingGrabber(KLDataServiceThumbnails &owner, std::unique_ptr<KLPlaybackSnapshotManager> grabber)
        : m_owner(owner), m_grabber(std::move(grabber))
    {
        m_grabber->setDelegate(this);
    }
    ~StoppingGrabber() override { m_grabber->setDelegate(nullptr); }
    StoppingGrabber(const StoppingGrabber &) = delete;
    StoppingGrabber &operator=(const StoppingGrabber &) = delete;

private:
    void notifyReadyForGettingFrame() override {}
    void notifySuccessRecieveFrame() override {}
    void notifyGettingSnapshotFinished() override { done(); }
    void notifyManagerClose() override
    {
        if (!m_grabber->isClosing())
            done();
    }
    // Nothing more is heard of the grabber until it goes.
    void done()
    {
        m_grabber->setDelegate(nullptr);
        m_owner.forgetStopped(this);
    }

    KLDataServiceThumbnails &m_owner;
    const std::unique_ptr<KLPlaybackSnapshotManager> m_grabber;
};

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
    std::unique_ptr<KLPlaybackSnapshotManager> grabber = std::move(pb_snapshotManager);
    grabber->setDelegate(nullptr);
    if (grabber->stopGettingSnapshot())
        m_stopping.push_back(std::make_unique<StoppingGrabber>(*this, std::move(grabber)));
}

void KLDataServiceThumbnails::forgetStopped(StoppingGrabber *stopped)
{
    const auto found = std::find_if(m_stopping.begin(), m_stopping.end(),
                                    [stopped](const auto &entry) { return entry.get() == stopped; });
    if (found == m_stopping.end())
        return;
    // The grabber is in the middle of telling us; it goes once its call is over.
    std::shared_ptr<StoppingGrabber> done(found->release());
    m_stopping.erase(found);
    wp::MainThread::post([done] {});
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
