#pragma once

#include "media/TestPattern.h"

// A recorded picture: the recording's own wall-clock time (local zone) in
// large digits across the middle, the channel number ("CH 01") at the top
// left, a small block that crosses the bottom once a second, and along the
// bottom edge a time code a test can read back: the second of the day in
// UTC, 17 cells wide, most significant bit first.
class RecordingPicture {
public:
    static void paint(const PlanarPicture &picture, long long epochSecond, int frameIndex, int fps,
                      int channelNumber);
};
