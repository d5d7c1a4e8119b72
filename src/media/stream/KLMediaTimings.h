#pragma once

#include "service/core/TimingsInForce.h"

namespace wp {

// The media pipeline's timings, in seconds, in one place so that tests can
// shorten them before they start anything.
struct KLMediaTimings : TimingsInForce<KLMediaTimings> {
    // A live stream that ended is reconnected after a delay that starts at
    // the first value and grows by the step at each end without data in
    // between, up to the maximum.
    double liveReconnectDelayFirst = 5.0;
    double liveReconnectDelayStep = 5.0;
    double liveReconnectDelayMax = 60.0;
    // After a stream error a live stream restarts at once; when the restarted
    // stream fails again before a picture was decoded, the next restart
    // waits the first value, doubled at every further failure up to the
    // maximum, so that a server sending garbage is not reconnected in a storm.
    double liveErrorRestartDelayFirst = 1.0;
    double liveErrorRestartDelayMax = 30.0;
    // A playback stream that brings nothing for this long has failed (the
    // HTTP client's default time-out, which the stream keeps).
    double playbackStreamSilence = 10.0;
};

} // namespace wp
