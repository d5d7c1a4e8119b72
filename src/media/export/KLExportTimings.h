#pragma once

namespace wp {

// The export's timings, in seconds, in one place so that tests can set them
// before a writer is made.
struct KLExportTimings {
    // Added to the encoding of every picture: 0 in use; tests raise it to
    // stand for an encoder slower than the stream that feeds it.
    double extraEncodeTimePerPicture = 0.0;

    // A copy of the values in force.
    static KLExportTimings current();
    static void setCurrent(const KLExportTimings &timings);
};

} // namespace wp
