#pragma once

#include <mutex>

namespace wp {

// The one copy of a timings struct in force, read and set from any thread:
// a layer's timings derive from it (`struct KLTimings : TimingsInForce<KLTimings>`)
// so that tests can set them all before they start anything.
template <class Timings>
class TimingsInForce {
public:
    // A copy of the values in force.
    static Timings current()
    {
        std::lock_guard guard(lock());
        return inForce();
    }

    static void setCurrent(const Timings &timings)
    {
        std::lock_guard guard(lock());
        inForce() = timings;
    }

private:
    static std::mutex &lock()
    {
        static std::mutex mutex;
        return mutex;
    }

    static Timings &inForce()
    {
        static Timings timings;
        return timings;
    }
};

} // namespace wp
