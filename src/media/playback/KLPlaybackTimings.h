#pragma once

#include "service/core/TimingsInForce.h"

namespace wp {

// The playback session's timings, in seconds, in one place so that tests can
// shorten them before they create a session.
struct KLPlaybackTimings : TimingsInForce<KLPlaybackTimings> {
    // A paused session is kept open on the server with a "live" this often.
    double keepAliveInterval = 300.0;
    // After a stream error the stream restarts at once; when the restarted
    // stream fails again before it delivered a picture, the next restart
    // waits this long, doubled at every further failure up to the maximum.
    double streamRestartDelayFirst = 1.0;
    double streamRestartDelayMax = 30.0;
    // After an acknowledged seek, the thumbnail grabber waits this long for a
    // picture of the seek time or later; pictures still on their way from
    // before the seek do not count. None: that time gets no thumbnail.
    double thumbnailPictureWait = 5.0;
    // The thumbnail service starts its grabber this long after the grabber's
    // session opened; the grabber saves a picture this long after it came.
    double thumbnailStartDelay = 1.0;
    double thumbnailSaveDelay = 1.0;
};

} // namespace wp
