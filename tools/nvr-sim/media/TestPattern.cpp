/*
 * Paints one frame of the test pattern straight into the caller's Y, U and V planes through their
 * strides. It draws a diagonal luma gradient on flat chroma, then a vertical bar whose position
 * follows `frameIndex` over `loopFrames`, then the channel text and a loop clock that follows
 * `frameIndex` over `fps`.
 */
#include "media/TestPattern.h"

#include "media/DigitFont.h"

#include <algorithm>
#include <cstdio>
#include <string>

void TestPattern::paint(const PlanarPicture &picture, int frameIndex, int loopFrames, int fps, int channelNumber)
{
    const int width = picture.width;
    const int height = picture.height;
    std::uint8_t *luma = picture.planes[0];
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            luma[y * picture.strides[0] + x] = static_cast<std::uint8_t>(40 + (x + y) * 80 / (width + height));
    for (int plane = 1; plane < 3; ++plane)
        for (int y = 0; y < (height + 1) / 2; ++y)
            std::fill_n(picture.planes[plane] + y * picture.strides[plane], (width + 1) / 2,
                        std::uint8_t(plane == 1 ? 150 : 110));

    // The bar: an eighth of the width, bright and orange-ish.
    const int barWidth = std::max(2, width / 8) & ~1;
    // Moves the bar from the left edge on frame 0 to the right edge on the last frame. With width
    // 352, bar width 44 and 50 loop frames, frame 49 gives 308 * 49 / 49 = 308, ending at 352. The
    // `max` keeps a 1-frame loop from dividing by zero.
    const int barLeft = ((width - barWidth) * frameIndex / std::max(1, loopFrames - 1)) & ~1;
    for (int y = 0; y < height; ++y)
        std::fill_n(luma + y * picture.strides[0] + barLeft, barWidth, std::uint8_t(200));
    for (int y = 0; y < (height + 1) / 2; ++y) {
        std::fill_n(picture.planes[1] + y * picture.strides[1] + barLeft / 2, barWidth / 2, std::uint8_t(60));
        std::fill_n(picture.planes[2] + y * picture.strides[2] + barLeft / 2, barWidth / 2, std::uint8_t(200));
    }

    const int scale = std::max(1, height / 60);
    const int margin = 2 * scale;
    char channel[16];
    std::snprintf(channel, sizeof channel, "CH %02d", channelNumber % 100);
    // For example, frame 37 at 25 fps gives 148 centiseconds, shown as "01.48".
    const int centiseconds = fps > 0 ? frameIndex * 100 / fps : 0;
    char clock[16];
    std::snprintf(clock, sizeof clock, "%02d.%02d", (centiseconds / 100) % 100, centiseconds % 100);
    DigitFont::draw(luma, picture.strides[0], width, height, margin, margin, scale, channel, 235);
    // Bottom-aligned: the glyph height times `scale` plus `margin` above the bottom edge.
    DigitFont::draw(luma, picture.strides[0], width, height, margin,
                    height - margin - DigitFont::glyphHeight * scale, scale, clock, 235);
}
