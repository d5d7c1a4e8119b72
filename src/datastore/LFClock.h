#pragma once

#include <QDateTime>

#include <chrono>
#include <memory>

// Where the store reads the time: dates for last access and lifetimes, and a
// steady count for the save delay. Tests inject their own.
class LFClock
{
public:
    virtual ~LFClock() = default;
    virtual QDateTime now() const = 0;
    virtual std::chrono::steady_clock::time_point steadyNow() const = 0;

    static std::shared_ptr<const LFClock> system();
};
