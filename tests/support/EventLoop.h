#pragma once

#include "TimeScale.h"

#include "service/core/MainThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

namespace wp::test {

namespace detail {

// Turns the main event loop until the predicate holds or `span` has passed.
inline bool spin(const std::function<bool()> &done, std::chrono::milliseconds span)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > span.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        MainThread::drain();
        QThread::msleep(1);
    }
    return true;
}

// The predicate, asked at most once every `pace`.
inline std::function<bool()> paced(const std::function<bool()> &done, std::chrono::milliseconds pace)
{
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    auto askedAt = std::make_shared<qint64>(-pace.count());
    return [=] {
        if (clock->elapsed() - *askedAt < pace.count())
            return false;
        *askedAt = clock->elapsed();
        return done();
    };
}

} // namespace detail

// Turns the main event loop until the predicate holds or the time runs out.
// The limit only bounds how long a correct run may take, so it grows with the
// build's time scale (TimeScale.h).
inline bool spinUntil(const std::function<bool()> &done,
                      std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    return detail::spin(done, scaled(limit));
}

// As spinUntil, for a predicate that asks the simulator: it is asked at most
// once every `pace`, since every question is a connection of its own.
inline bool spinUntilAsking(const std::function<bool()> &done,
                            std::chrono::milliseconds limit = std::chrono::seconds(10),
                            std::chrono::milliseconds pace = std::chrono::milliseconds(50))
{
    return spinUntil(detail::paced(done, pace), limit);
}

// Whether the predicate comes to hold within `span`, turning the main event
// loop meanwhile; for a check that something does not happen in a window
// the test's timings define, so the span is not scaled. A predicate that
// asks the simulator gives a `pace`.
inline bool happensWithin(const std::function<bool()> &done, std::chrono::milliseconds span,
                          std::chrono::milliseconds pace = std::chrono::milliseconds(0))
{
    return detail::spin(detail::paced(done, pace), span);
}

// Turns the main event loop until a timer started now for `span` has fired.
// Main-thread timers fire in the order they fall due, so every one due
// before it has fired too, however long the loop was held up; `span` must
// lie past their due time by the 5% a coarse timer may fire late.
inline bool spinUntilTimersDue(std::chrono::milliseconds span,
                               std::chrono::milliseconds limit = std::chrono::seconds(30))
{
    auto fired = std::make_shared<bool>(false);
    QTimer::singleShot(span, Qt::PreciseTimer, QCoreApplication::instance(), [fired] { *fired = true; });
    return spinUntil([fired] { return *fired; }, limit);
}

// Turns the main event loop for a while. Only where nothing observable marks
// the moment something would have happened (each use says why).
inline void spinFor(std::chrono::milliseconds span)
{
    detail::spin([] { return false; }, span);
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
