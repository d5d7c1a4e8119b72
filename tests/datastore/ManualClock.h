#pragma once

#include "LFClock.h"

#include <QDateTime>

#include <atomic>
#include <chrono>

// A clock that moves only when the test says so; read from any thread.
class ManualClock final : public LFClock
{
public:
    QDateTime now() const override { return start_.addMSecs(offsetMs_.load()); }
    std::chrono::steady_clock::time_point steadyNow() const override
    {
        return std::chrono::steady_clock::time_point(std::chrono::milliseconds(offsetMs_.load()));
    }
    void advance(std::chrono::milliseconds span) { offsetMs_ += span.count(); }

private:
    const QDateTime start_ = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    std::atomic<qint64> offsetMs_{0};
};
