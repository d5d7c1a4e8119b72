/*
 * Turns the window's raw press, drag and release points into grid gestures: dragging a tile to
 * swap it with another slot, drawing a zoom rectangle over a picture, click-and-go on a live tile,
 * and dropping a channel-tree row onto the grid. mouseDown picks the mode from the tile under the
 * point through the host's getMouseAction, and records the picked tile or the crop tile.
 * mouseDragged and mouseUp act on that mode, and mouseUp always ends the gesture. Geometry and
 * tile actions go through MainWindowGesturesHost, while slots, pages, layout rects and tile
 * exchanges go through MainWindowModel. Between calls the object keeps the mode, the picked and
 * switched tiles, the crop tile with its first point, and the drag offset.
 */
#include "ui/mainwindow/MainWindowGestures.h"

#include "ui/mainwindow/MainWindowModel.h"

#include <algorithm>
#include <cmath>

namespace wp::ui {

MainWindowGestures::MainWindowGestures(MainWindowModel &model, MainWindowGesturesHost &host)
    : model_(model), host_(host)
{
}

Rect MainWindowGestures::rectOfPoints(Point a, Point b)
{
    // The two corners may come in any order. For example, (10,40) and (4,20) give x 4, y 20, width
    // 6, height 20.
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

bool MainWindowGestures::isInsideGridPane(Point point) const
{
    const Rect pane = host_.gridPane();
    // The comparisons are strict, so a point on the pane's edge counts as outside.
    return pane.minX() < point.x && point.x < pane.maxX() && pane.minY() < point.y && point.y < pane.maxY();
}

std::optional<std::int64_t> MainWindowGestures::tileAtSlot(std::int64_t slot) const
{
    return model_.channelAtSlot(slot);
}

// Tile frames are measured from the grid area. For example, point (250,130) with area (50,30) and
// frame (100,50) gives (100,50).
Point MainWindowGestures::pointInTile(const GestureTile &tile, Point point) const
{
    const Point area = host_.gridAreaOrigin(!tile.playback);
    const Rect frame = host_.tileFrame(tile);
    return {point.x - area.x - frame.x, point.y - area.y - frame.y};
}

// --- Slot and meaning of a press ---

std::int64_t MainWindowGestures::getWindowNumberFromPoint(Point point) const
{
    // Slot numbers run across pages. With L=4 on page 2, slots 8 to 11 are tested against layout
    // rects 0 to 3. The function returns -1 when there is no layout or no rect holds the point.
    const std::int64_t L = model_.currentLayoutNumber();
    if (L <= 0)
        return -1;
    const Point area = host_.gridAreaOrigin(true);
    const Point inArea{point.x - area.x, point.y - area.y};
    const std::int64_t first = model_.currentSelectedPage() * L;
    for (std::int64_t i = first; i < first + L; ++i) {
        if (model_.getRectForLayout(L, i % L, true).contains(inArea))
            return i;
    }
    return -1;
}

std::int64_t MainWindowGestures::getMouseActionMode(Point point) const
{
    // Playback has one tile. In live mode, an empty slot under the point gives None.
    if (!host_.isLiveMode()) {
        const GestureTile tile = GestureTile::playbackTile();
        return host_.getMouseAction(tile, pointInTile(tile, point));
    }
    const auto channel = tileAtSlot(getWindowNumberFromPoint(point));
    if (!channel)
        return None;
    const GestureTile tile = GestureTile::live(*channel);
    return host_.getMouseAction(tile, pointInTile(tile, point));
}

// --- Events ---

void MainWindowGestures::mouseDown(Point point)
{
    // Every press starts from a clean state, whatever the last gesture left behind.
    pickedWindow_.reset();
    switchedWindow_.reset();
    cropWindow_.reset();
    if (!isInsideGridPane(point)) {
        // A mode left from an earlier press would refer to no tile.
        mouseActionMode_ = None;
        return;
    }
    // TileDrag takes up the tile. ZoomRectangle and ClickAndGo record the crop tile and the first
    // point in tile coordinates.
    mouseActionMode_ = getMouseActionMode(point);
    host_.print("[CROP] mouseActionMode = " + std::to_string(mouseActionMode_));
    if (mouseActionMode_ == TileDrag)
        pickWindowOnPoint(point);
    else if (mouseActionMode_ == ZoomRectangle || mouseActionMode_ == ClickAndGo)
        cropFirstPoint_ = findCropVideoWindow(point);
}

void MainWindowGestures::mouseDragged(Point point)
{
    const bool inside = isInsideGridPane(point);
    if (mouseActionMode_ == TileDrag) {
        // Leaving the pane puts the tile back and clears pickedWindow_. Later drags in the same
        // press then move nothing.
        if (inside)
            dragWindowOnPoint(point);
        else
            putPickedTileBack();
        return;
    }
    if (mouseActionMode_ != ZoomRectangle && mouseActionMode_ != ClickAndGo)
        return;
    // A click that moves is no click-and-go.
    mouseActionMode_ = ZoomRectangle;
    if (!cropWindow_)
        return;
    if (!inside) {
        host_.hideCropFrame(*cropWindow_);
        return;
    }
    // With no picture there is nothing to frame against, so nothing is drawn.
    if (host_.pictureRect(*cropWindow_).isEmpty())
        return;
    // The rectangle runs from the press point to the current point, clamped to the picture.
    host_.drawCropFrame(*cropWindow_, rectOfPoints(cropFirstPoint_, transferPointToVideoWindow(point)));
}

void MainWindowGestures::mouseUp(Point point)
{
    const bool inside = isInsideGridPane(point);
    if (mouseActionMode_ == TileDrag) {
        if (inside) {
            // A failed drop has already put the tile back inside dropPickedOn.
            dropWindowOnPoint(point);
            pickedWindow_.reset();
            switchedWindow_.reset();
        } else {
            putPickedTileBack();
        }
    } else if (mouseActionMode_ == ZoomRectangle && cropWindow_) {
        // The frame is hidden whether or not the zoom is applied.
        host_.hideCropFrame(*cropWindow_);
        // Zoom needs a picture to measure the rectangle against.
        if (inside && !host_.pictureRect(*cropWindow_).isEmpty())
            host_.updateCropRect(*cropWindow_, rectOfPoints(cropFirstPoint_, transferPointToVideoWindow(point)));
    } else if (mouseActionMode_ == ClickAndGo && inside) {
        // This runs only when the press never moved, since any drag turns ClickAndGo into
        // ZoomRectangle.
        clickAndGoTo(point);
    }
    endGesture();
}

void MainWindowGestures::endGesture()
{
    mouseActionMode_ = None;
    cropWindow_.reset();
}

// --- Tile drag ---

void MainWindowGestures::pickWindowOnPoint(Point point)
{
    // The playback grid has one tile: nothing to take up.
    if (!host_.isLiveMode())
        return;
    // The pressed slot becomes the selection. The offset keeps the press point at the same place
    // in the tile while it moves.
    const std::int64_t N = getWindowNumberFromPoint(point);
    const auto channel = tileAtSlot(N);
    if (!channel) {
        pickedWindow_.reset();
        return;
    }
    model_.userChangedSelection(N, N);
    pickedWindow_ = *channel;
    host_.raiseTile(*channel);
    const Rect frame = host_.tileFrame(GestureTile::live(*channel));
    // For example, a frame at x=100 pressed at x=130 gives a shift of -30, so a drag to x=200
    // places the tile at x=170.
    originShiftX_ = frame.x - point.x;
    originShiftY_ = frame.y - point.y;
}

void MainWindowGestures::dragWindowOnPoint(Point point)
{
    if (pickedWindow_)
        host_.moveTile(*pickedWindow_, {point.x + originShiftX_, point.y + originShiftY_});
}

void MainWindowGestures::dropWindowOnPoint(Point point)
{
    if (pickedWindow_)
        dropPickedOn(point);
}

bool MainWindowGestures::dropPickedOn(Point point)
{
    const std::int64_t N = getWindowNumberFromPoint(point);
    const auto target = tileAtSlot(N);
    const auto picked = model_.tile(*pickedWindow_);
    const std::int64_t pickedSlot = picked ? model_.slotOf(*picked) : -1;
    // Dropping on an empty slot, on the tile's own slot, or with the picked tile in no slot puts
    // it back.
    if (!target || N == pickedSlot || pickedSlot < 0) {
        putPickedTileBack();
        return false;
    }
    // switchedWindow_ is set before the exchange is tried.
    switchedWindow_ = *target;
    if (!model_.exchangeTiles(*pickedWindow_, N)) {
        putPickedTileBack();
        return false;
    }
    return true;
}

void MainWindowGestures::putPickedTileBack()
{
    if (pickedWindow_) {
        if (const auto tile = model_.tile(*pickedWindow_)) {
            // The tile returns to its layout rect for the slot's position on its page.
            const std::int64_t slot = model_.slotOf(*tile), L = model_.currentLayoutNumber();
            if (slot >= 0)
                host_.setTileFrame(*pickedWindow_, model_.getRectForLayout(L, slot % L, true));
        }
    }
    // Both are cleared even when nothing was picked.
    pickedWindow_.reset();
    switchedWindow_.reset();
}

// --- Zoom rectangle and click-and-go ---

Point MainWindowGestures::findCropVideoWindow(Point point)
{
    if (host_.isLiveMode()) {
        const auto channel = tileAtSlot(getWindowNumberFromPoint(point));
        if (!channel) {
            // With no tile under the point, the raw point is returned and no crop tile is set.
            cropWindow_.reset();
            return point;
        }
        cropWindow_ = GestureTile::live(*channel);
    } else {
        cropWindow_ = GestureTile::playbackTile();
    }
    // This first point is not clamped to the picture, unlike later ones.
    return pointInTile(*cropWindow_, point);
}

Point MainWindowGestures::transferPointToVideoWindow(Point point) const
{
    if (!cropWindow_)
        return point;
    const Point q = pointInTile(*cropWindow_, point);
    // The tile measures points from its own origin and the picture from the
    // picture view's; it reads the points it gets the same way.
    const Rect picture = host_.pictureRect(*cropWindow_);
    if (picture.isEmpty())
        return q;
    // For example, a picture spanning x 20 to 220 with q.x=250 gives 220.
    return {std::clamp(q.x, picture.minX(), picture.maxX()), std::clamp(q.y, picture.minY(), picture.maxY())};
}

void MainWindowGestures::clickAndGoTo(Point point)
{
    // Click-and-go applies to live tiles only.
    if (!host_.isLiveMode())
        return;
    const std::int64_t N = getWindowNumberFromPoint(point);
    const auto channel = tileAtSlot(N);
    if (!channel)
        return;
    const GestureTile tile = GestureTile::live(*channel);
    host_.clickGoToPosition(tile, pointInTile(tile, point));
    // The clicked slot is selected after the tile acts.
    model_.userChangedSelection(N, N);
}

// --- The channel tree's row drag ---

bool MainWindowGestures::beginRowDrag(std::int64_t channelSortOrder)
{
    pickedWindow_.reset();
    switchedWindow_.reset();
    cropWindow_.reset();
    const auto tile = model_.tile(channelSortOrder);
    if (!tile)
        return false;
    // A tile in no slot (-1) cannot be dragged.
    const std::int64_t d = model_.slotOf(*tile);
    if (d == -1)
        return false;
    // Selected even on another page; the page shown stays.
    model_.userChangedSelection(d, d);
    pickedWindow_ = channelSortOrder;
    host_.raiseTile(channelSortOrder);
    return true;
}

void MainWindowGestures::endRowDrag(Point point)
{
    const Rect pane = host_.gridPane();
    // The right bound is the window content's width, not the pane's, so any drop right of the
    // pane's left edge counts horizontally.
    const bool inGrid = pane.minX() < point.x && point.x < host_.windowContentSize().width &&
                        pane.minY() < point.y && point.y < pane.maxY();
    if (!inGrid) {
        putPickedTileBack();
        return;
    }
    // A failed drop has already put the tile back, and the page shown stays.
    if (pickedWindow_ && !dropPickedOn(point))
        return;
    pickedWindow_.reset();
    switchedWindow_.reset();
    // The page holding the selected window is shown. For example, s=9 with L=4 gives page 2,
    // position 1.
    const std::int64_t s = model_.currentSelectedWindow(), L = model_.currentLayoutNumber();
    model_.changeMonitorViewContentToPage(s / L, s % L);
}

} // namespace wp::ui
