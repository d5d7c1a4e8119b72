#pragma once

#include "ui/common/Geometry.h"

#include <cstdint>
#include <string>

// What the window model reads of the window and asks of its live tiles. No Qt
// here, so the model and its tests stay plain; the controller answers for the
// real window, tests with a recording fake. Tiles are named by their channel
// index, which never changes for a tile.
// Threads: main thread only, like the model.
namespace wp::ui {

// What the channel filter and the stream rule read of a channel; all false
// for an index with no channel record.
struct ChannelAccess {
    bool isSettingAble = false;
    bool mMonitorPermission = false;
    bool mPlaybackAuthorization = false;
};

// One entry of the tile-geometry table: fractions of the grid area, origin
// bottom left. All 0 when the table has no such entry.
struct TileFractions {
    float positionX = 0;
    float positionY = 0;
    float sizeW = 0;
    float sizeH = 0;
};

// A live tile's place in the two orders of the grid.
struct GridTile {
    std::int64_t channelIndex = 0;
    std::int64_t windowIndex = 0;
    std::int64_t filteredIndex = -1;
    std::int64_t filteredChannelIndex = -1;

    bool operator==(const GridTile &) const = default;
};

class MainWindowModelHost {
public:
    virtual ~MainWindowModelHost() = default;

    // The server's channel count now (channels that arrived after load count,
    // though they have no tile).
    virtual std::int64_t channelCount() const = 0;
    virtual ChannelAccess channelAccess(std::int64_t channelIndex) const = 0;
    // The live (`live`) or playback grid area's size; empty when it does not exist.
    virtual Size gridAreaSize(bool live) const = 0;
    virtual TileFractions tileFractions(std::int64_t layout, std::int64_t position) const = 0;

    // The tile's indices changed (the tile reports them back on a click).
    virtual void tileIndicesChanged(const GridTile &tile) = 0;
    // Gives the tile's view its frame in the live grid, shows it and fits its status text.
    virtual void showTile(std::int64_t channelIndex, const Rect &frame) = 0;
    virtual void hideTile(std::int64_t channelIndex) = 0;
    virtual bool isTileShown(std::int64_t channelIndex) const = 0;
    // Starting a running stream or stopping a stopped one does nothing.
    virtual void startTile(std::int64_t channelIndex) = 0;
    virtual void stopTile(std::int64_t channelIndex) = 0;
    // The border colour of the selected tile, or of any other.
    virtual void colourTile(std::int64_t channelIndex, bool selected) = 0;
    // The tile's selection mark (which also gates its audio relay).
    virtual void setTileSelected(std::int64_t channelIndex, bool selected) = 0;
    virtual bool isTileCropEnabled(std::int64_t channelIndex) const = 0;
    virtual void forceDisableCropMode(std::int64_t channelIndex) = 0;
    // The number of pages or the page shown changed: the page selector lists
    // `numberOfPages` pages and shows page `currentSelectedPage` (none when
    // there is no such page).
    virtual void pagesChanged(std::int64_t numberOfPages, std::int64_t currentSelectedPage) = 0;

    virtual void log(const std::string &line) = 0;

protected:
    MainWindowModelHost() = default;
    MainWindowModelHost(const MainWindowModelHost &) = default;
    MainWindowModelHost &operator=(const MainWindowModelHost &) = default;
};

} // namespace wp::ui
