#pragma once

#include <cstdint>
#include <string>

// A 3 x 5 pixel font for the digits, ':', '.', '-', ' ', 'C' and 'H', drawn
// straight into an 8-bit plane, so the simulator needs no font files.
// Other characters draw as blanks.
class DigitFont {
public:
    static constexpr int glyphWidth = 3;
    static constexpr int glyphHeight = 5;

    // Draws `text` with its top left corner at (x, y), each font pixel a
    // `scale` x `scale` square of `value`, one blank column between glyphs.
    // Pixels outside the plane are skipped.
    static void draw(std::uint8_t *plane, int stride, int width, int height, int x, int y, int scale,
                     const std::string &text, std::uint8_t value);
    // Width in pixels of `text` at `scale`.
    static int textWidth(const std::string &text, int scale);
};
