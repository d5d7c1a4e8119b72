#pragma once

#include <string>
#include <utility>
#include <vector>

// Where the tiles of each grid layout lie, as fractions of the grid area
// (origin bottom left) written as "%f" texts: the only description of the
// layouts, rewritten into the user defaults at every start.
namespace wp::ui {

struct TileGeometry {
    std::string positionX;
    std::string positionY;
    std::string sizeW;
    std::string sizeH;
};

// Layout key ("layout1", "layout4", ... "layout16") with its tiles in
// position order (window0, window1, ...), in the order they are stored.
using TileGeometryTable = std::vector<std::pair<std::string, std::vector<TileGeometry>>>;

TileGeometryTable buildTileGeometryTable();

} // namespace wp::ui
