#pragma once

#include "datastore/LFClock.h"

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
        // Counted before the time is read: a read counted after a move sees the new time.
        ++steadyReads_;
        return std::chrono::steady_clock::time_point(std::chrono::milliseconds(offsetMs_.load()));
    }
    void advance(std::chrono::milliseconds span) { offsetMs_ += span.count(); }
    // How often steadyNow() was read, so a test can wait for a waiter to look.
    int steadyReads() const { return steadyReads_.load(); }

private:
    const QDateTime start_ = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    std::atomic<qint64> offsetMs_{0};
    mutable std::atomic<int> steadyReads_{0};
};
