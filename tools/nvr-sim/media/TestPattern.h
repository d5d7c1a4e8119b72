#pragma once

#include <cstdint>

// A 4:2:0 planar picture to paint into (Y, then U and V at half size).
struct PlanarPicture {
    std::uint8_t *planes[3] = {};
    int strides[3] = {};
    int width = 0;
    int height = 0;
};

// The simulated camera's picture: a soft gradient, a bar that slides across
// once per loop, the channel number ("CH 01") at the top left and the loop's
// clock (seconds and hundredths) at the bottom left, in the 3 x 5 digit font.
class TestPattern {
public:
    static void paint(const PlanarPicture &picture, int frameIndex, int loopFrames, int fps, int channelNumber);
};
