#include "service/core/MainThread.h"

#include <QCoreApplication>
#include <QThread>

#include <chrono>
#include <deque>
#include <mutex>

namespace wp {
namespace {

// Long enough to run a burst of cheap hand-overs in one turn, short enough
// that a 60 Hz repaint still finds its turn.
constexpr auto kSlice = std::chrono::milliseconds(4);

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

void runSlice();

bool scheduleSlice()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return false;
    // Qt sends events posted while it sends posted events only on its next
    // turn, after timers and window-system events: what a slice leaves waits
    // behind those.
    QMetaObject::invokeMethod(app, [] { runSlice(); }, Qt::QueuedConnection);
    return true;
}

void runSlice()
{
    Queue &q = queue();
    const auto deadline = std::chrono::steady_clock::now() + kSlice;
    for (;;) {
        std::function<void()> next;
        {
            std::lock_guard g(q.lock);
            if (q.work.empty()) {
                q.drainPosted = false;
                return;
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                q.drainPosted = scheduleSlice();
                return;
            }
            next = std::move(q.work.front());
            q.work.pop_front();
        }
        next();
    }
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
    // main thread after a slice has taken this lock, which orders the two for
    // ThreadSanitizer (Qt's own queue synchronises with futexes it cannot see).
    // Without an event loop yet, the next post after the application exists
    // schedules the drain.
    q.drainPosted = scheduleSlice();
}

bool MainThread::isCurrent()
{
    QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void MainThread::drain()
{
    Queue &q = queue();
    // Only what waits now: work posted meanwhile (a stream that keeps
    // delivering) waits for its slice, so a drain always returns.
    std::size_t left = 0;
    {
        std::lock_guard g(q.lock);
        left = q.work.size();
    }
    for (; left > 0; --left) {
        std::function<void()> next;
        {
            std::lock_guard g(q.lock);
            // A drain or slice nested in the work may have run some already.
            if (q.work.empty())
                break;
            next = std::move(q.work.front());
            q.work.pop_front();
        }
        next();
    }
    std::lock_guard g(q.lock);
    if (q.work.empty())
        q.drainPosted = false;
}

} // namespace wp
