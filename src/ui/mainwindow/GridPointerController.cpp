/*
 * Connects the main window's pointer to the grid's gesture logic and lets that logic act on the
 * window. A filter on the window sends presses, drags and releases to MainWindowGestures. As the
 * gestures' host, this class answers their questions with geometry in bottom-left window
 * coordinates. It also carries out what they decide, such as tile moves, crop frames and
 * click-and-go, on the live or playback tile that a gesture names. Tree-row drags from the main
 * controller go straight through to the same gestures.
 */
#include "ui/mainwindow/GridPointerController.h"

#include "service/core/KLLog.h"
#include "ui/common/QtCoordinates.h"
#include "ui/common/UiLog.h"
#include "ui/mainwindow/ChildWindowsController.h"
#include "ui/mainwindow/MainWindowViews.h"
#include "ui/mainwindow/WindowPointerFilter.h"
#include "ui/tile/KLPictureView.h"
#include "ui/tile/KLVideoViewController.h"
#include "ui/widgets/KLCustomizedButton.h"

#include <QAbstractButton>

using namespace wp::ui;

// The filter is parented to the window. Only a press can be refused (through pointerPressed's
// result); drags and releases go to the gestures unconditionally.
GridPointerController::GridPointerController(MainWindowModel &model, QWidget *window, const MainWindowViews &views,
                                             const ChildWindowsController &childWindows, Tiles tiles)
    : window_(window), views_(views), childWindows_(childWindows), tiles_(std::move(tiles)), gestures_(model, *this)
{
    // Taken at the window: a filter on the grid would see a tile's press
    // only after the tile had reported its selection.
    new WindowPointerFilter(window_, {[this](Point point, QWidget *target) { return pointerPressed(point, target); },
                                      [this](Point point) { gestures_.mouseDragged(point); },
                                      [this](Point point) { gestures_.mouseUp(point); }});
}

bool GridPointerController::pointerPressed(Point point, QWidget *target)
{
    // While a child window blocks the pointer, the press stays with its widget and the gestures
    // never get a mouseDown.
    if (childWindows_.windowIgnoresMouseEvents())
        return false;
    // Buttons keep their presses, as the tiles' toolbars do.
    for (const QWidget *w = target; w && w != window_; w = w->parentWidget()) {
        // This walks from the pressed widget up to the window. A press anywhere inside an enabled
        // button, even on one of its children, stays with that button. A disabled button does not
        // stop the walk, so the grid takes that press.
        const bool button = qobject_cast<const KLCustomizedButton *>(w) || qobject_cast<const QAbstractButton *>(w);
        if (button && w->isEnabled())
            return false;
    }
    // The gestures start here, and true reports to the filter that the grid took the press.
    gestures_.mouseDown(point);
    return true;
}

KLVideoViewController *GridPointerController::gestureTile(const GestureTile &tile) const
{
    // A playback gesture always means the single playback tile. A live one goes through liveTile,
    // which may give null, so every caller below checks for null.
    return tile.playback ? tiles_.playbackTile : tiles_.liveTile(tile.channelIndex);
}

// --- MainWindowGesturesHost ---

namespace {

// This is the widget's frame relative to the window, turned into the bottom-left origin the
// gestures work in, using the window's height to flip y.
Rect rectInWindow(const QWidget *widget, const QWidget *window)
{
    const QPoint topLeft = widget->mapTo(window, QPoint(0, 0));
    return toBottomLeft(QRectF(QPointF(topLeft), QSizeF(widget->size())), window->height());
}

} // namespace

Rect GridPointerController::gridPane() const
{
    // In playback this is the whole playback pane, while gridAreaOrigin uses the container the
    // tile sits in.
    return rectInWindow(isLiveMode() ? views_.monitorContainer : views_.playbackPane, window_);
}

Size GridPointerController::windowContentSize() const
{
    return {double(window_->width()), double(window_->height())};
}

Point GridPointerController::gridAreaOrigin(bool live) const
{
    const Rect area = rectInWindow(live ? views_.monitorContainer : views_.playbackContainer, window_);
    return {area.x, area.y};
}

Rect GridPointerController::tileFrame(const GestureTile &tile) const
{
    const KLVideoViewController *t = gestureTile(tile);
    // A tile that does not exist gives an empty rect instead of failing.
    return t ? frameOf(t->view()) : Rect{};
}

std::int64_t GridPointerController::getMouseAction(const GestureTile &tile, Point point) const
{
    const KLVideoViewController *t = gestureTile(tile);
    return t ? t->getMouseAction(point) : 0;
}

Rect GridPointerController::pictureRect(const GestureTile &tile) const
{
    const KLVideoViewController *t = gestureTile(tile);
    if (!t)
        return {};
    // The picture rect is shifted by the picture view's frame origin, so a picture at (20, 10)
    // with the view at (5, 5) becomes (15, 5).
    Rect picture = t->pictureRectInTile();
    // An empty picture stays empty instead of being shifted.
    if (picture.isEmpty())
        return {};
    // In the picture view's own coordinates.
    const Rect view = frameOf(t->video_view());
    picture.x -= view.x;
    picture.y -= view.y;
    return picture;
}

void GridPointerController::drawCropFrame(const GestureTile &tile, const Rect &rect)
{
    if (KLVideoViewController *t = gestureTile(tile))
        t->drawCropFrame(rect);
}

void GridPointerController::hideCropFrame(const GestureTile &tile)
{
    if (KLVideoViewController *t = gestureTile(tile))
        t->hideCropFrame();
}

void GridPointerController::updateCropRect(const GestureTile &tile, const Rect &rect)
{
    if (KLVideoViewController *t = gestureTile(tile))
        t->updateCropRect(rect);
}

void GridPointerController::clickGoToPosition(const GestureTile &tile, Point point)
{
    if (KLVideoViewController *t = gestureTile(tile))
        t->clickGoToPosition(point);
}

void GridPointerController::raiseTile(std::int64_t channelIndex)
{
    // The live tile's view is stacked above its sibling tiles.
    if (KLVideoViewController *t = tiles_.liveTile(channelIndex))
        t->view()->raise();
}

void GridPointerController::moveTile(std::int64_t channelIndex, Point origin)
{
    if (KLVideoViewController *t = tiles_.liveTile(channelIndex)) {
        // Only the origin moves; width and height are kept from the current frame.
        const Rect frame = frameOf(t->view());
        setFrame(t->view(), {origin.x, origin.y, frame.width, frame.height});
    }
}

void GridPointerController::setTileFrame(std::int64_t channelIndex, const Rect &frame)
{
    if (KLVideoViewController *t = tiles_.liveTile(channelIndex))
        setFrame(t->view(), frame);
}

void GridPointerController::print(const std::string &line)
{
    // Gesture traces go to the UI input category at debug level, like the main controller's log.
    KLLogDebug(wpUiInput(), QString::fromStdString(line));
}

bool GridPointerController::beginRowDrag(qint64 channelSortOrder)
{
    // The main controller's row drags arrive here and are passed on as they are, so they reach the
    // same gesture object as pointer presses.
    return gestures_.beginRowDrag(channelSortOrder);
}

void GridPointerController::endRowDrag(Point point)
{
    gestures_.endRowDrag(point);
}
