/*
 * Keeps, for each of the live and playback modes, the view frame and tree-pane width to restore
 * when the in-window full-screen state ends. Entering saves them unless the system's own full
 * screen is on, and leaving hands them back. Window resizes and divider drags keep them current in
 * between. The one on/off flag is shared by both modes.
 */
#include "ui/mainwindow/FullScreenState.h"

namespace wp::ui {

const FullScreenState::Remembered &FullScreenState::remembered(WindowMode mode) const
{
    return mode == WindowMode::Live ? monitor_ : playback_;
}

void FullScreenState::setInitialViewFrame(const Rect &frame)
{
    monitor_.viewRectB4FullScreen = frame;
    playback_.viewRectB4FullScreen = frame;
}

FullScreenState::Placement FullScreenState::switchFullScreenState(WindowMode mode, const Rect &viewFrame,
                                                                  double treePaneWidth, Size mainViewSize,
                                                                  bool platformFullScreen)
{
    Remembered &memory = rememberedRef(mode);
    // Leaving: the mode's remembered frame and divider come back unchanged, whatever frame is
    // passed in.
    if (bIsFullScreen_) {
        bIsFullScreen_ = false;
        return {memory.viewRectB4FullScreen, memory.dividerPosition};
    }
    // Inside the system's full screen the current frame is not taken, so the earlier memory (or
    // the initial frame) survives.
    if (!platformFullScreen) {
        memory.viewRectB4FullScreen = viewFrame;
        memory.dividerPosition = treePaneWidth;
    }
    bIsFullScreen_ = true;
    // Entering: the view takes the whole content, so 1280x800 gives {0, 0, 1280, 800}, and divider
    // 0 closes the tree pane.
    return {{0, 0, mainViewSize.width, mainViewSize.height}, 0};
}

void FullScreenState::viewIsResizing(Size mainViewSize, double toolbarHeight, bool platformFullScreen)
{
    if (platformFullScreen || !bIsFullScreen_)
        return;
    // Only while in this state and outside the system's full screen: with content 1280x800 and a
    // 40-high toolbar, both modes will restore {0, 0, 1280, 760}.
    const Rect underToolbar{0, 0, mainViewSize.width, mainViewSize.height - toolbarHeight};
    monitor_.viewRectB4FullScreen = underToolbar;
    playback_.viewRectB4FullScreen = underToolbar;
}

void FullScreenState::splitViewDidResizeSubviews(WindowMode mode, double treePaneWidth)
{
    // Entering sets the divider to 0, so keeping 0 here would bring back a closed pane on leaving.
    if (treePaneWidth != 0)
        rememberedRef(mode).dividerPosition = treePaneWidth;
}

} // namespace wp::ui
