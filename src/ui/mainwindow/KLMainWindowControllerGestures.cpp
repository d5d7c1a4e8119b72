// The grid's pointer handling: the window's presses reach the gestures
// before any tile reports its selection.
#include "ui/mainwindow/KLMainWindowController.h"

#include "service/core/KLLog.h"
#include "ui/common/QtCoordinates.h"
#include "ui/common/UiLog.h"
#include "ui/mainwindow/ChildWindowsController.h"
#include "ui/mainwindow/KLWatchpostMainWindow.h"
#include "ui/mainwindow/WindowPointerFilter.h"
#include "ui/tile/KLPictureView.h"
#include "ui/tile/KLVideoViewController.h"
#include "ui/widgets/KLCustomizedButton.h"

#include <QAbstractButton>


using namespace wp::ui;

// The press goes through pointerPressed, which may decline it. Drags and releases go straight to
// gestures_, which act only in the mode the last accepted press set.
void KLMainWindowController::initPointerHandling()
{
    // Taken at the window: a filter on the grid would see a tile's press
    // only after the tile had reported its selection.
    new WindowPointerFilter(window_, {[this](Point point, QWidget *target) { return pointerPressed(point, target); },
                                      [this](Point point) { gestures_.mouseDragged(point); },
                                      [this](Point point) { gestures_.mouseUp(point); }});
}

// The return value reports whether gestures_ took the press.
bool KLMainWindowController::pointerPressed(Point point, QWidget *target)
{
    // While a child window ignores mouse events, no press starts a gesture.
    if (childWindows_->windowIgnoresMouseEvents())
        return false;
    // Buttons keep their presses, as the tiles' toolbars do.
    for (const QWidget *w = target; w && w != window_; w = w->parentWidget()) {
        // The walk checks the target and each ancestor up to, but not including, window_. A
        // disabled button does not keep the press, so a press on it can still start a gesture.
        const bool button = qobject_cast<const KLCustomizedButton *>(w) || qobject_cast<const QAbstractButton *>(w);
        if (button && w->isEnabled())
            return false;
    }
    gestures_.mouseDown(point);
    return true;
}

// A playback tile maps to the single playback view and a live tile to its channel's view. Either
// may be null, so every host method below checks the result first.
KLVideoViewController *KLMainWindowController::gestureTile(const GestureTile &tile) const
{
    return tile.playback ? currentPlaybackView_.get() : tileOfChannel(tile.channelIndex);
}

// --- MainWindowGesturesHost ---

namespace {

// The widget's top-left is mapped into window coordinates, then flipped by toBottomLeft against
// the window height. These are the same coordinates the gestures receive.
Rect rectInWindow(const QWidget *widget, const QWidget *window)
{
    const QPoint topLeft = widget->mapTo(window, QPoint(0, 0));
    return toBottomLeft(QRectF(QPointF(topLeft), QSizeF(widget->size())), window->height());
}

} // namespace

Rect KLMainWindowController::gridPane() const
{
    // Presses outside this pane end any gesture mode. In monitoring it is the monitor container,
    // otherwise the playback pane.
    return rectInWindow(bIsMonitoring_ ? views_.monitorContainer : views_.playbackPane, window_);
}

Size KLMainWindowController::windowContentSize() const
{
    return {double(window_->width()), double(window_->height())};
}

Point KLMainWindowController::gridAreaOrigin(bool live) const
{
    // Playback measures from playbackContainer, not from the playbackPane that gridPane uses, so
    // the pane and the origin can differ.
    const Rect area = rectInWindow(live ? views_.monitorContainer : views_.playbackContainer, window_);
    return {area.x, area.y};
}

Rect KLMainWindowController::tileFrame(const GestureTile &tile) const
{
    const KLVideoViewController *t = gestureTile(tile);
    return t ? frameOf(t->view()) : Rect{};
}

std::int64_t KLMainWindowController::getMouseAction(const GestureTile &tile, Point point) const
{
    const KLVideoViewController *t = gestureTile(tile);
    return t ? t->getMouseAction(point) : 0;
}

// An empty rect stands for "no picture", and the gestures then neither draw nor apply a crop.
Rect KLMainWindowController::pictureRect(const GestureTile &tile) const
{
    const KLVideoViewController *t = gestureTile(tile);
    if (!t)
        return {};
    Rect picture = t->pictureRectInTile();
    if (picture.isEmpty())
        return {};
    // In the picture view's own coordinates.
    const Rect view = frameOf(t->video_view());
    picture.x -= view.x;
    picture.y -= view.y;
    return picture;
}

void KLMainWindowController::drawCropFrame(const GestureTile &tile, const Rect &rect)
{
    if (KLVideoViewController *t = gestureTile(tile))
        t->drawCropFrame(rect);
}

void KLMainWindowController::hideCropFrame(const GestureTile &tile)
{
    if (KLVideoViewController *t = gestureTile(tile))
        t->hideCropFrame();
}

void KLMainWindowController::updateCropRect(const GestureTile &tile, const Rect &rect)
{
    if (KLVideoViewController *t = gestureTile(tile))
        t->updateCropRect(rect);
}

void KLMainWindowController::clickGoToPosition(const GestureTile &tile, Point point)
{
    if (KLVideoViewController *t = gestureTile(tile))
        t->clickGoToPosition(point);
}

// Raising the tile stacks it above its siblings, so a dragged tile draws over the others.
void KLMainWindowController::raiseTile(std::int64_t channelIndex)
{
    if (KLVideoViewController *t = tileOfChannel(channelIndex))
        t->view()->raise();
}

void KLMainWindowController::moveTile(std::int64_t channelIndex, Point origin)
{
    if (KLVideoViewController *t = tileOfChannel(channelIndex)) {
        const Rect frame = frameOf(t->view());
        // Only the origin changes; the tile keeps its width and height.
        setFrame(t->view(), {origin.x, origin.y, frame.width, frame.height});
    }
}

void KLMainWindowController::setTileFrame(std::int64_t channelIndex, const Rect &frame)
{
    if (KLVideoViewController *t = tileOfChannel(channelIndex))
        setFrame(t->view(), frame);
}

// Gesture traces, such as the crop mode, go to the UI-input debug log.
void KLMainWindowController::print(const std::string &line)
{
    KLLogDebug(wpUiInput(), QString::fromStdString(line));
}
