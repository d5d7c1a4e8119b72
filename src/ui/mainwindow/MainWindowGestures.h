#pragma once

#include "ui/common/Geometry.h"
#include "ui/mainwindow/MainWindowGesturesHost.h"

#include <cstdint>
#include <optional>

// The grid's pointer handling as plain logic: which slot lies under a point,
// what a press means (take a tile up, draw a zoom rectangle, click-and-go),
// dragging a tile and dropping it on another to exchange their places, the
// zoom rectangle held inside the picture, click-and-go, and the channel
// tree's row drag onto the grid. Points are in window coordinates (origin
// bottom left).
//
// A gesture never acts on a tile that is not there: a press outside the
// grid pane and every release leave no mode behind, and a slot is checked
// before the paged list is read.
//
// Threads: main thread only. The model and the host are not owned and
// outlive the gestures.
namespace wp::ui {

class MainWindowModel;

class MainWindowGestures {
public:
    enum Mode : std::int64_t { None = 0, TileDrag = 1, ZoomRectangle = 2, ClickAndGo = 3 };

    MainWindowGestures(MainWindowModel &model, MainWindowGesturesHost &host);

    // The platform's pointer events of the grid.
    void mouseDown(Point point);
    void mouseDragged(Point point);
    void mouseUp(Point point);

    // The slot of the live grid's current page under the point, or -1. The
    // slot may lie beyond the paged list: callers check.
    std::int64_t getWindowNumberFromPoint(Point point) const;
    std::int64_t getMouseActionMode(Point point) const;

    void pickWindowOnPoint(Point point);
    void dragWindowOnPoint(Point point);
    void dropWindowOnPoint(Point point);
    // Sets the zoom tile; the point in its coordinates.
    Point findCropVideoWindow(Point point);
    // The point in the zoom tile's coordinates, held inside its picture;
    // without a picture, the point unchanged.
    Point transferPointToVideoWindow(Point point) const;
    void clickAndGoTo(Point point);

    // The channel tree's row drag of the channel with that sort order: the
    // channel's tile is selected and taken up. False when it has no slot,
    // and the drag carries nothing.
    bool beginRowDrag(std::int64_t channelSortOrder);
    // The drag ended at `point`; a drop on another tile of the page
    // exchanges the two and shows the page again.
    void endRowDrag(Point point);

    std::int64_t mouseActionMode() const { return mouseActionMode_; }
    std::optional<std::int64_t> pickedWindow() const { return pickedWindow_; }
    std::optional<std::int64_t> switchedWindow() const { return switchedWindow_; }
    std::optional<GestureTile> cropWindow() const { return cropWindow_; }
    Point cropFirstPoint() const { return cropFirstPoint_; }

    // The normalized rectangle of two corners.
    static Rect rectOfPoints(Point a, Point b);

private:
    bool isInsideGridPane(Point point) const;
    // A slot that a tile of the paged list fills, or nothing.
    std::optional<std::int64_t> tileAtSlot(std::int64_t slot) const;
    Point pointInTile(const GestureTile &tile, Point point) const;
    // The picked tile goes back to its own place; the drag is over.
    void putPickedTileBack();
    // Exchanges the picked tile with the tile at the slot under the point;
    // false (the picked tile back in its place) without a valid target.
    bool dropPickedOn(Point point);
    void endGesture();

    MainWindowModel &model_;
    MainWindowGesturesHost &host_;

    std::int64_t mouseActionMode_ = None;
    std::optional<std::int64_t> pickedWindow_;
    std::optional<std::int64_t> switchedWindow_;
    double originShiftX_ = 0;
    double originShiftY_ = 0;
    std::optional<GestureTile> cropWindow_;
    Point cropFirstPoint_;
};

} // namespace wp::ui
