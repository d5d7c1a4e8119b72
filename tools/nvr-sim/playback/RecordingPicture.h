#pragma once

#include "media/TestPattern.h"

// A recorded picture: the recording's own wall-clock time (local zone) in
// large digits across the middle, the channel number ("CH 01") at the top
// left, and a small block that crosses the bottom once a second.
class RecordingPicture {
public:
    static void paint(const PlanarPicture &picture, long long epochSecond, int frameIndex, int fps,
                      int channelNumber);
};
