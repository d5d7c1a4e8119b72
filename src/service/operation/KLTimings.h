#pragma once

#include "service/core/TimingsInForce.h"

namespace wp {

// Every timing of the server operations in one place, in seconds, so that
// tests can shorten them all before they start anything.
struct KLTimings : TimingsInForce<KLTimings> {
    // Pause at the start of every operation; spaces a queue's consecutive requests.
    double startPause = 0.1;
    // Inactivity time-out of a server request.
    double requestTimeout = 60.0;

    // Spacing of the channel-connection pass's per-channel requests.
    double channelConnectionPause = 0.3;
    // Inactivity time-out of the long poll's request.
    double notifyRequestTimeout = 86400.0;
    // How often the long poll looks for silence, and how much of it ends the poll.
    double notifyAliveCheckInterval = 1.0;
    double notifySilenceLimit = 60.0;
    // A status trigger of the long poll refreshes at most this often.
    double notifyStatusInterval = 6.0;
    // Reconnect delay of a long poll after one that failed or ended without a
    // byte: doubled from the first value at each such end, up to the second.
    double notifyRetryDelay = 1.0;
    double notifyRetryDelayMax = 60.0;
    // A momentary PTZ move is stopped after this long.
    double ptzMomentaryStopDelay = 1.0;
    // The status is read again this long after a manual-recording command.
    double mrecStatusDelay = 2.0;
    // A failed event-log query is asked again after this pause, doubled at
    // each further failure, rather than waiting for news that may not come.
    double logQueryRetryDelay = 1.0;

    // The capabilities query waits twice this long for its first two
    // attempts, then three and four times as long on its later retries.
    double capabilitiesTimeoutUnit = 60.0;
};

} // namespace wp
