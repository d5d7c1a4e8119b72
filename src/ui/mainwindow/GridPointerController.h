#pragma once

#include "ui/mainwindow/MainWindowGestures.h"

#include <QtGlobal>

#include <functional>

class ChildWindowsController;
class KLVideoViewController;
class QWidget;

namespace wp::ui {
struct MainWindowViews;
}

// The pointer on the main window's grid: the window's presses, drags and
// releases reach the grid's gestures (MainWindowGestures) before any tile
// reports its selection, except while a child window blocks the pointer or
// the press lands on a button; what the gestures decide (tile moves, crop
// frames, click-and-go, tree-row drops) acts on the window's tiles.
//
// Threads: main thread only. Owned by the main window's controller, which
// outlives it together with the window, its views, the grid's model, the
// child windows' controller and the tiles; the pointer filter belongs to the
// window.
class GridPointerController : private wp::ui::MainWindowGesturesHost {
public:
    // What it reads of the window's tiles and mode.
    struct Tiles {
        std::function<KLVideoViewController *(qint64 channelIndex)> liveTile; // null when the channel has none
        KLVideoViewController *playbackTile = nullptr;
        std::function<bool()> isLiveMode;
    };

    GridPointerController(wp::ui::MainWindowModel &model, QWidget *window, const wp::ui::MainWindowViews &views,
                          const ChildWindowsController &childWindows, Tiles tiles);
    GridPointerController(const GridPointerController &) = delete;
    GridPointerController &operator=(const GridPointerController &) = delete;

    const wp::ui::MainWindowGestures &gestures() const { return gestures_; }
    // The drag of a live tree row onto the grid (see ChannelTreesHost).
    bool beginRowDrag(qint64 channelSortOrder);
    void endRowDrag(wp::ui::Point point);

private:
    bool pointerPressed(wp::ui::Point point, QWidget *target);
    KLVideoViewController *gestureTile(const wp::ui::GestureTile &tile) const;

    // MainWindowGesturesHost
    bool isLiveMode() const override { return tiles_.isLiveMode(); }
    wp::ui::Rect gridPane() const override;
    wp::ui::Size windowContentSize() const override;
    wp::ui::Point gridAreaOrigin(bool live) const override;
    wp::ui::Rect tileFrame(const wp::ui::GestureTile &tile) const override;
    std::int64_t getMouseAction(const wp::ui::GestureTile &tile, wp::ui::Point point) const override;
    wp::ui::Rect pictureRect(const wp::ui::GestureTile &tile) const override;
    void drawCropFrame(const wp::ui::GestureTile &tile, const wp::ui::Rect &rect) override;
    void hideCropFrame(const wp::ui::GestureTile &tile) override;
    void updateCropRect(const wp::ui::GestureTile &tile, const wp::ui::Rect &rect) override;
    void clickGoToPosition(const wp::ui::GestureTile &tile, wp::ui::Point point) override;
    void raiseTile(std::int64_t channelIndex) override;
    void moveTile(std::int64_t channelIndex, wp::ui::Point origin) override;
    void setTileFrame(std::int64_t channelIndex, const wp::ui::Rect &frame) override;
    void print(const std::string &line) override;

    QWidget *const window_;
    const wp::ui::MainWindowViews &views_;
    const ChildWindowsController &childWindows_;
    const Tiles tiles_;
    wp::ui::MainWindowGestures gestures_;
};
