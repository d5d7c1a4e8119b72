#pragma once

#include "core/MainThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <chrono>
#include <functional>
#include <memory>

namespace wp::test {

// Turns the main event loop until the predicate holds or the time runs out.
inline bool spinUntil(const std::function<bool()> &done,
                      std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limit.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        MainThread::drain();
        QThread::msleep(1);
    }
    return true;
}

// Turns the main event loop for a while (to show that something does NOT happen).
inline void spinFor(std::chrono::milliseconds span)
{
    spinUntil([] { return false; }, span);
}

// Turns the main event loop until everything already queued for it (queued
// calls, then MainThread posts) has run: after this, work that was waiting
// there has had its chance, however slow the machine.
inline bool spinUntilQueuedWorkRan(std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    auto ran = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [ran] { MainThread::post([ran] { *ran = true; }); },
        Qt::QueuedConnection);
    return spinUntil([ran] { return *ran; }, limit);
}

} // namespace wp::test
