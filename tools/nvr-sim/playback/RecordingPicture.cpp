/*
 * Paints one synthetic recording frame into a planar picture whose two chroma planes are half
 * size, rounded up. It draws in layers: a vertical luma gradient over flat chroma, then the local
 * clock in large centred digits, then the channel label at the top left, then a block that crosses
 * once per second, and last a 17-cell bar code of the UTC second of day along the bottom edge. The
 * gradient is drawn first because every later layer writes over it.
 */
#include "playback/RecordingPicture.h"

#include "media/DigitFont.h"
#include "playback/LocalTimeText.h"

#include <algorithm>
#include <cstdio>
#include <string>

void RecordingPicture::paint(const PlanarPicture &picture, long long epochSecond, int frameIndex, int fps,
                             int channelNumber)
{
    const int width = picture.width;
    const int height = picture.height;
    std::uint8_t *luma = picture.planes[0];
    for (int y = 0; y < height; ++y)
        std::fill_n(luma + y * picture.strides[0], width, static_cast<std::uint8_t>(30 + y * 40 / height));
    // Each chroma plane is (width+1)/2 by (height+1)/2 and gets one flat value: 145 in plane 1 and
    // 120 in plane 2.
    for (int plane = 1; plane < 3; ++plane)
        for (int y = 0; y < (height + 1) / 2; ++y)
            std::fill_n(picture.planes[plane] + y * picture.strides[plane], (width + 1) / 2,
                        std::uint8_t(plane == 1 ? 145 : 120));

    const std::string clock = LocalTimeText::clock(epochSecond);
    // Picks the largest integer scale at which the clock fits in three quarters of the width and a
    // third of the height, and never goes below 1.
    const int clockScale = std::max(1, std::min(width * 3 / 4 / DigitFont::textWidth(clock, 1),
                                                height / 3 / DigitFont::glyphHeight));
    DigitFont::draw(luma, picture.strides[0], width, height, (width - DigitFont::textWidth(clock, clockScale)) / 2,
                    (height - DigitFont::glyphHeight * clockScale) / 2, clockScale, clock, 235);

    const int scale = std::max(1, height / 60);
    char channel[16];
    std::snprintf(channel, sizeof channel, "CH %02d", channelNumber % 100);
    DigitFont::draw(luma, picture.strides[0], width, height, 2 * scale, 2 * scale, scale, channel, 235);

    const int block = std::max(2, height / 24);
    // Moves the block from 0 towards width - block as frameIndex counts up to fps. For width 640,
    // block 20, fps 25 and frame 12: 620*12/25 = 297.
    const int left = (width - block) * frameIndex / std::max(1, fps);
    for (int y = height - 2 * block; y < height - block && y >= 0; ++y)
        std::fill_n(luma + y * picture.strides[0] + left, std::min(block, width - left), std::uint8_t(200));

    constexpr int codeBits = 17;   // 86,399 fits
    // In C++ % keeps the sign, so adding 86400 and taking % again folds negative seconds into
    // 0..86399. For example, -1 gives 86399.
    const long long secondOfDay = ((epochSecond % 86400) + 86400) % 86400;
    for (int bit = 0; bit < codeBits; ++bit) {
        // Reads the most significant bit first, so cell 0 carries bit 16.
        const bool set = (secondOfDay >> (codeBits - 1 - bit)) & 1;
        // Splits the width into cells by integer division. For width 640, cell 0 spans 0..37 and
        // cell 1 spans 37..75.
        const int from = width * bit / codeBits;
        const int to = width * (bit + 1) / codeBits;
        for (int y = std::max(0, height - block); y < height; ++y)
            std::fill_n(luma + y * picture.strides[0] + from, to - from, std::uint8_t(set ? 235 : 16));
    }
}
