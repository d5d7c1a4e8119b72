#include "media/playback/KLPlaybackSessionCloser.h"

#include "media/playback/PlaybackSession.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QTimer>

using wp::media::PlaybackSession;

namespace {

int g_pending = 0;

} // namespace

void KLPlaybackSessionCloser::closeAndRelease(std::unique_ptr<PlaybackSession> session)
{
    if (!session)
        return;
    // Its owner hears nothing more.
    QObject::disconnect(session.get(), nullptr, nullptr, nullptr);
    session->close();
    // Nothing open and nothing on its way: the session goes now. A closer
    // made outside the event loop would wait for a deferred delete that no
    // loop may ever run.
    if (session->state() == PlaybackSession::State::Closed)
        return;
    new KLPlaybackSessionCloser(std::move(session));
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

KLPlaybackSessionCloser::KLPlaybackSessionCloser(std::unique_ptr<PlaybackSession> session)
    : QObject(QCoreApplication::instance()), session_(std::move(session))
{
    ++g_pending;
    connect(session_.get(), &PlaybackSession::stateChanged, this, [this](PlaybackSession::State state) {
        if (state == PlaybackSession::State::Closed)
            finish();
    });
}

KLPlaybackSessionCloser::~KLPlaybackSessionCloser()
{
    --g_pending;
}

void KLPlaybackSessionCloser::finish()
{
    if (std::exchange(finished_, true))
        return;
    // The session is reporting from inside its own call: it goes later, by a
    // queued call rather than a deferred delete, which an event loop turned
    // by hand (or none at all) may never run.
    QMetaObject::invokeMethod(this, [this] { delete this; }, Qt::QueuedConnection);
}
