#include "ui/playback/KLPlaybackSessionCloser.h"

#include "service/operation/OperationQueue.h"
#include "media/playback/KLPlaybackSessionControlManager.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QTimer>

namespace {

int g_pending = 0;

} // namespace

void KLPlaybackSessionCloser::closeAndRelease(std::unique_ptr<KLPlaybackSessionControlManager> manager)
{
    if (!manager)
        return;
    // Nothing open and nothing on its way: the manager goes now. A closer
    // made outside the event loop would wait for a deferred delete that no
    // loop may ever run.
    if (manager->getSessionID().isEmpty() && manager->getRequestQueue().operationCount() == 0)
        return;
    new KLPlaybackSessionCloser(std::move(manager));
}

int KLPlaybackSessionCloser::pendingCount()
{
    return g_pending;
}

bool KLPlaybackSessionCloser::waitForAll(std::chrono::milliseconds limit)
{
    // Windows closed last may still be waiting for their deferred delete,
    // which is what hands their sessions to closers.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QDeadlineTimer deadline(limit);
    // Wakes the wait below now and then, so that the limit holds when no
    // answer comes at all.
    QTimer tick;
    tick.start(std::chrono::milliseconds(20));
    while (g_pending > 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return g_pending == 0;
}

void KLPlaybackSessionCloser::abandonAll()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        for (KLPlaybackSessionCloser *closer : app->findChildren<KLPlaybackSessionCloser *>(Qt::FindDirectChildrenOnly))
            delete closer;
}

KLPlaybackSessionCloser::KLPlaybackSessionCloser(std::unique_ptr<KLPlaybackSessionControlManager> manager)
    : QObject(QCoreApplication::instance()), m_manager(std::move(manager))
{
    ++g_pending;
    m_manager->setDelegate(nullptr);
    m_manager->setWindow_delegate(this);
    // Without a session an open is on its way: its session is closed once
    // it is open, or the open fails.
    if (!m_manager->getSessionID().isEmpty())
        m_manager->stopAndClose();
}

KLPlaybackSessionCloser::~KLPlaybackSessionCloser()
{
    --g_pending;
    if (m_manager)
        m_manager->setWindow_delegate(nullptr);
}

void KLPlaybackSessionCloser::finish()
{
    if (std::exchange(m_finished, true))
        return;
    // The manager is reporting from inside its own command: it goes later,
    // by a queued call rather than a deferred delete, which an event loop
    // turned by hand (or none at all) may never run.
    QMetaObject::invokeMethod(this, [this] { delete this; }, Qt::QueuedConnection);
}

void KLPlaybackSessionCloser::playbackSessionDidOpen(KLPlaybackSessionControlManager &manager)
{
    manager.stopAndClose();
}

void KLPlaybackSessionCloser::playbackSessionDidEncounterError(KLPlaybackSessionControlManager &manager, int)
{
    if (manager.getSessionID().isEmpty())
        finish();
}
