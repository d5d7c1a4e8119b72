/*
 * Draws text in a built-in 3 x 5 pixel font into an 8-bit plane. find looks up each character's
 * glyph in a small table. draw turns each set bit into a `scale` x `scale` square and clips the
 * square against the plane. textWidth gives the width that draw covers.
 */
#include "media/DigitFont.h"


namespace {

// Each glyph: five rows of three bits, the leftmost pixel in the highest bit.
struct Glyph {
    char character;
    std::uint8_t rows[5];
};

// Each row value uses three bits with the leftmost pixel highest: 7 sets all three pixels, 5 sets
// the outer two and 2 sets the middle one.
constexpr Glyph glyphs[] = {
    {'0', {7, 5, 5, 5, 7}}, {'1', {2, 6, 2, 2, 7}}, {'2', {7, 1, 7, 4, 7}}, {'3', {7, 1, 7, 1, 7}},
    {'4', {5, 5, 7, 1, 1}}, {'5', {7, 4, 7, 1, 7}}, {'6', {7, 4, 7, 5, 7}}, {'7', {7, 1, 1, 1, 1}},
    {'8', {7, 5, 7, 5, 7}}, {'9', {7, 5, 7, 1, 7}}, {':', {0, 2, 0, 2, 0}}, {'.', {0, 0, 0, 0, 2}},
    {'-', {0, 0, 7, 0, 0}}, {'C', {7, 4, 4, 4, 7}}, {'H', {5, 5, 7, 5, 5}},
};

// A linear search; characters not in the table, including ' ', give null and are drawn as blanks.
const Glyph *find(char character)
{
    for (const Glyph &glyph : glyphs)
        if (glyph.character == character)
            return &glyph;
    return nullptr;
}

} // namespace

int DigitFont::textWidth(const std::string &text, int scale)
{
    // Each glyph takes 3 columns plus one blank column, and the last gap is dropped. For example,
    // "12:30" at scale 2 gives (5 * 4 - 1) * 2 = 38.
    return text.empty() ? 0 : (static_cast<int>(text.size()) * (glyphWidth + 1) - 1) * scale;
}

void DigitFont::draw(std::uint8_t *plane, int stride, int width, int height, int x, int y, int scale,
                     const std::string &text, std::uint8_t value)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const Glyph *glyph = find(text[i]);
        if (!glyph)
            continue;
        // The advance does not depend on whether the glyph was found, so blanks keep the spacing.
        const int left = x + static_cast<int>(i) * (glyphWidth + 1) * scale;
        for (int row = 0; row < glyphHeight; ++row)
            for (int column = 0; column < glyphWidth; ++column) {
                // Column 0 tests bit value 4 and column 2 tests bit value 1, matching the
                // leftmost-highest layout.
                if (!(glyph->rows[row] & (4 >> column)))
                    continue;
                for (int dy = 0; dy < scale; ++dy) {
                    const int py = y + row * scale + dy;
                    if (py < 0 || py >= height)
                        continue;
                    for (int dx = 0; dx < scale; ++dx) {
                        const int px = left + column * scale + dx;
                        if (px >= 0 && px < width)
                            plane[py * stride + px] = value;
                    }
                }
            }
    }
}
