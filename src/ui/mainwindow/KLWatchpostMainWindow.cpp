/*
 * Toggles the window between full screen or maximized and normal, then tells the optional delegate
 * the new full-screen flag, or that a zoom happened.
 */
#include "ui/mainwindow/KLWatchpostMainWindow.h"

#include "ui/mainwindow/KLWatchpostMainWindowDelegate.h"

void KLWatchpostMainWindow::toggleFullScreen()
{
    if (isFullScreen())
        showNormal();
    else
        showFullScreen();
    // The flag flips on every toggle, independently of isFullScreen.
    bIsFullScreen_ = !bIsFullScreen_;
    if (fullscreenCallback_)
        fullscreenCallback_->notifyToogleFullScreen(bIsFullScreen_);
}

void KLWatchpostMainWindow::zoom()
{
    if (isMaximized())
        showNormal();
    else
        showMaximized();
    if (fullscreenCallback_)
        fullscreenCallback_->notifyZoom();
}
