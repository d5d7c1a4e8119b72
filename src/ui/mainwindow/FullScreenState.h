#pragma once

#include "ui/common/Geometry.h"

// The bookkeeping of the main window's in-window full-screen state: which
// frame the live or playback view gets, and what to restore on leaving (the
// view's frame and the tree pane's width, kept current by window resizes and
// divider drags). No Qt: the controller applies the frames.
// Threads: main thread only.
namespace wp::ui {

enum class WindowMode { Live, Playback };

class FullScreenState {
public:
    // The tree pane's width when the window loads.
    static constexpr double kInitialDividerPosition = 306;

    struct Remembered {
        Rect viewRectB4FullScreen;
        double dividerPosition = kInitialDividerPosition;
    };
    // Where the mode's view and its divider go after a switch.
    struct Placement {
        Rect viewFrame;
        double dividerPosition = 0;
    };

    // The frame both views have when the window loads: what leaving restores
    // should the state be entered while the window is in the system's full
    // screen before anything was remembered.
    void setInitialViewFrame(const Rect &frame);

    bool bIsFullScreen() const { return bIsFullScreen_; }
    const Remembered &remembered(WindowMode mode) const;

    // Toggles the state for the mode's view, whose frame and tree pane width
    // are given; `platformFullScreen` when the window is in the system's own
    // full-screen mode, where what was remembered before is kept.
    Placement switchFullScreenState(WindowMode mode, const Rect &viewFrame, double treePaneWidth,
                                    Size mainViewSize, bool platformFullScreen);
    // The grid area changed size; `mainViewSize` is the window content's.
    void viewIsResizing(Size mainViewSize, double toolbarHeight, bool platformFullScreen);
    // The mode's divider moved; a closed tree pane (0) is not remembered.
    void splitViewDidResizeSubviews(WindowMode mode, double treePaneWidth);

private:
    Remembered &rememberedRef(WindowMode mode) { return mode == WindowMode::Live ? monitor_ : playback_; }

    bool bIsFullScreen_ = false;
    Remembered monitor_;
    Remembered playback_;
};

} // namespace wp::ui
