#pragma once

#include "service/core/TimingsInForce.h"

namespace wp {

// The export's timings, in seconds, in one place so that tests can set them
// before a writer is made.
struct KLExportTimings : TimingsInForce<KLExportTimings> {
    // Added to the encoding of every picture: 0 in use; tests raise it to
    // stand for an encoder slower than the stream that feeds it.
    double extraEncodeTimePerPicture = 0.0;
};

} // namespace wp
