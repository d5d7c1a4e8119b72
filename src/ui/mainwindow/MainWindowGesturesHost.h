#pragma once

#include "ui/common/Geometry.h"

#include <cstdint>
#include <string>

// What the grid's pointer handling reads of the window and asks of its
// tiles. No Qt here, so the gestures and their tests stay plain; the
// controller answers for the real window, tests with a recording fake.
// Threads: main thread only.
namespace wp::ui {

// A tile the pointer works on: a live tile, named by its channel, or the
// one playback tile.
struct GestureTile {
    bool playback = false;
    std::int64_t channelIndex = -1;

    static GestureTile live(std::int64_t channelIndex) { return {false, channelIndex}; }
    static GestureTile playbackTile() { return {true, -1}; }
    bool operator==(const GestureTile &) const = default;
};

class MainWindowGesturesHost {
public:
    virtual ~MainWindowGesturesHost() = default;

    // Live mode (true) or playback mode.
    virtual bool isLiveMode() const = 0;
    // The grid pane of the current mode (the live grid area, or the pane the
    // playback grid lies in) in window coordinates.
    virtual Rect gridPane() const = 0;
    virtual Size windowContentSize() const = 0;
    // The live or playback grid area's origin in window coordinates.
    virtual Point gridAreaOrigin(bool live) const = 0;
    // The tile view's frame in its grid area.
    virtual Rect tileFrame(const GestureTile &tile) const = 0;

    // 1 outside the tile's picture; inside it 3 with click-and-go on, else 2
    // with digital zoom on, else 0. `point` in the tile's coordinates.
    virtual std::int64_t getMouseAction(const GestureTile &tile, Point point) const = 0;
    // Where the picture is drawn, in the picture view's own coordinates;
    // empty while the tile has no picture.
    virtual Rect pictureRect(const GestureTile &tile) const = 0;
    virtual void drawCropFrame(const GestureTile &tile, const Rect &rect) = 0;
    virtual void hideCropFrame(const GestureTile &tile) = 0;
    virtual void updateCropRect(const GestureTile &tile, const Rect &rect) = 0;
    virtual void clickGoToPosition(const GestureTile &tile, Point point) = 0;

    // A live tile's view: raised above the others, moved (size kept), or
    // given a frame, all in the live grid area.
    virtual void raiseTile(std::int64_t channelIndex) = 0;
    virtual void moveTile(std::int64_t channelIndex, Point origin) = 0;
    virtual void setTileFrame(std::int64_t channelIndex, const Rect &frame) = 0;

    // A debug line of the pointer handling (off unless switched on).
    virtual void print(const std::string &line) = 0;

protected:
    MainWindowGesturesHost() = default;
    MainWindowGesturesHost(const MainWindowGesturesHost &) = default;
    MainWindowGesturesHost &operator=(const MainWindowGesturesHost &) = default;
};

} // namespace wp::ui
