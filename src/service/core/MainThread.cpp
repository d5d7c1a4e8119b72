#include "MainThread.h"

#include <QCoreApplication>
#include <QThread>

#include <deque>
#include <mutex>

namespace wp {
namespace {

struct Queue {
    std::mutex lock;
    std::deque<std::function<void()>> work;
    bool drainPosted = false;
};

Queue &queue()
{
    static Queue q;
    return q;
}

bool scheduleDrain()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return false;
    QMetaObject::invokeMethod(app, [] { MainThread::drain(); }, Qt::QueuedConnection);
    return true;
}

} // namespace

void MainThread::post(std::function<void()> work)
{
    Queue &q = queue();
    std::lock_guard g(q.lock);
    q.work.push_back(std::move(work));
    if (q.drainPosted)
        return;
    // Posted under our lock: Qt allocates the event here and frees it on the
    // main thread after drain() has taken this lock, which orders the two for
    // ThreadSanitizer (Qt's own queue synchronises with futexes it cannot see).
    // Without an event loop yet, the next post after the application exists
    // schedules the drain.
    q.drainPosted = scheduleDrain();
}

bool MainThread::isCurrent()
{
    QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void MainThread::drain()
{
    Queue &q = queue();
    for (;;) {
        std::function<void()> next;
        {
            std::lock_guard g(q.lock);
            if (q.work.empty()) {
                q.drainPosted = false;
                return;
            }
            next = std::move(q.work.front());
            q.work.pop_front();
        }
        next();
    }
}

} // namespace wp
