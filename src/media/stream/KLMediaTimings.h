#pragma once

namespace wp {

// The media pipeline's timings, in seconds, in one place so that tests can
// shorten them before they start anything.
struct KLMediaTimings {
    // A live stream that ended is reconnected after a delay that starts at
    // the first value and grows by the step at each end without data in
    // between, up to the maximum.
    double liveReconnectDelayFirst = 5.0;
    double liveReconnectDelayStep = 5.0;
    double liveReconnectDelayMax = 60.0;

    // A copy of the values in force.
    static KLMediaTimings current();
    static void setCurrent(const KLMediaTimings &timings);
};

} // namespace wp
