/*
 * Supplies the real clock: UTC wall time plus the steady clock, one shared instance for the
 * process.
 */
#include "datastore/LFClock.h"

namespace {

class SystemClock final : public LFClock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
    std::chrono::steady_clock::time_point steadyNow() const override
    {
        return std::chrono::steady_clock::now();
    }
};

} // namespace

std::shared_ptr<const LFClock> LFClock::system()
{
    // A function-local static, made once on first call.
    static const auto clock = std::make_shared<const SystemClock>();
    return clock;
}
