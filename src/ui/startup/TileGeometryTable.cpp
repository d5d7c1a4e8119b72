/*
 * Builds the tile rectangles for each supported tile count as x, y, width and height fractions,
 * with y measured from the bottom, and turns every number into fixed six-digit text. cells holds
 * the geometry by count, text formats one cell, and buildTileGeometryTable pairs each "layoutN"
 * key with its texts in a fixed count order.
 */
#include "ui/startup/TileGeometryTable.h"

#include <array>
#include <charconv>

namespace wp::ui {

namespace {

// The thirds are these decimal constants, not 1/3 and 2/3, so three tiles
// side by side leave a strip of 0.0001 uncovered.
constexpr double kThird = 0.3333;
constexpr double kTwoThirds = 0.6666;

using Cell = std::array<double, 4>;

TileGeometry text(const Cell &cell)
{
    // "%f" as the C locale writes it, whatever the user's locale.
    const auto f = [](double v) {
        char text[32];
        // Six fixed decimals: 0.5 becomes "0.500000" and kThird becomes "0.333300". Thirty-two
        // characters is ample for values between 0 and 1.
        const auto end = std::to_chars(std::begin(text), std::end(text), v, std::chars_format::fixed, 6).ptr;
        return std::string(text, end);
    };
    return {f(cell[0]), f(cell[1]), f(cell[2]), f(cell[3])};
}

std::vector<Cell> cells(int count)
{
    std::vector<Cell> out;
    switch (count) {
    case 1:
        out = {{0, 0, 1, 1}};
        break;
    case 4:
        out = {{0, 0.5, 0.5, 0.5}, {0.5, 0.5, 0.5, 0.5}, {0, 0, 0.5, 0.5}, {0.5, 0, 0.5, 0.5}};
        break;
    case 6:
        // The first tile covers the top-left two thirds, the next two fill the right column from
        // the top, and the last three run along the bottom row from left to right.
        out = {{0, kThird, kTwoThirds, kTwoThirds}, {kTwoThirds, kTwoThirds, kThird, kThird},
               {kTwoThirds, kThird, kThird, kThird},  {0, 0, kThird, kThird},
               {kThird, 0, kThird, kThird},           {kTwoThirds, 0, kThird, kThird}};
        break;
    case 8:
        out = {{0, 0.25, 0.75, 0.75},    {0.75, 0.75, 0.25, 0.25}, {0.75, 0.5, 0.25, 0.25},
               {0.75, 0.25, 0.25, 0.25}, {0, 0, 0.25, 0.25},       {0.25, 0, 0.25, 0.25},
               {0.5, 0, 0.25, 0.25},     {0.75, 0, 0.25, 0.25}};
        break;
    case 9:
        for (int k = 0; k < 9; ++k)
            out.push_back({(k % 3) * kThird, (2 - k / 3) * kThird, kThird, kThird});
        break;
    case 10:
        out = {{0, 0.5, 0.5, 0.5}, {0.5, 0.5, 0.5, 0.5}};
        for (int k = 2; k < 6; ++k)
            out.push_back({(k - 2) * 0.25, 0.25, 0.25, 0.25});
        for (int k = 6; k < 10; ++k)
            out.push_back({(k - 6) * 0.25, 0, 0.25, 0.25});
        break;
    case 12:
        for (int k = 0; k < 12; ++k)
            out.push_back({(k % 4) * 0.25, (2 - k / 4) * kThird, 0.25, kThird});
        break;
    case 16:
        for (int k = 0; k < 16; ++k)
            out.push_back({(k % 4) * 0.25, (3 - k / 4) * 0.25, 0.25, 0.25});
        break;
    }
    // A count without a case yields an empty list.
    return out;
}

} // namespace

TileGeometryTable buildTileGeometryTable()
{
    TileGeometryTable table;
    for (int count : {1, 4, 6, 8, 9, 10, 12, 16}) {
        std::vector<TileGeometry> tiles;
        for (const Cell &cell : cells(count))
            tiles.push_back(text(cell));
        table.emplace_back("layout" + std::to_string(count), std::move(tiles));
    }
    return table;
}

} // namespace wp::ui
