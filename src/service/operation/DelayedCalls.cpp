/*
 * Runs each scheduled call once from a Qt timer on the main thread, keyed by timer id with its
 * owner; cancelling kills the timer and drops the entry.
 */
#include "service/operation/DelayedCalls.h"

#include "service/core/MainThread.h"

#include <QTimerEvent>

#include <cmath>

namespace wp {

DelayedCalls::~DelayedCalls()
{
    for (const auto &entry : mCalls)
        killTimer(entry.first);
}

DelayedCalls::CallId DelayedCalls::schedule(const void *owner, double seconds, std::function<void()> call)
{
    Q_ASSERT(MainThread::isCurrent());
    // Zero or negative delays become 0 ms; 1.2345 s rounds to 1235 ms.
    const int ms = seconds > 0 ? int(std::lround(seconds * 1000.0)) : 0;
    const CallId id = startTimer(ms, Qt::PreciseTimer);
    // startTimer returns 0 on failure; then nothing is stored and 0 is returned.
    if (id != 0)
        mCalls.emplace(id, Pending{owner, std::move(call)});
    return id;
}

void DelayedCalls::cancel(CallId id)
{
    Q_ASSERT(MainThread::isCurrent());
    if (mCalls.erase(id) != 0)
        killTimer(id);
}

void DelayedCalls::cancelAll(const void *owner)
{
    Q_ASSERT(MainThread::isCurrent());
    for (auto it = mCalls.begin(); it != mCalls.end();) {
        if (it->second.owner == owner) {
            killTimer(it->first);
            it = mCalls.erase(it);
        } else {
            ++it;
        }
    }
}

void DelayedCalls::timerEvent(QTimerEvent *event)
{
    const CallId id = event->timerId();
    // Killed at once so each timer fires only once, whether or not its entry still exists.
    killTimer(id);
    auto it = mCalls.find(id);
    if (it == mCalls.end())
        return;
    // Taken out first: the call may schedule or cancel other calls.
    std::function<void()> call = std::move(it->second.call);
    mCalls.erase(it);
    call();
}

} // namespace wp
