/*
 * Checks that KLWatchpostMainWindow flips its full-screen state with or without a delegate, and
 * that once one is set through setFullscreenCallback, each toggle's new state and each zoom reach
 * it.
 */
#include "ui/mainwindow/KLWatchpostMainWindow.h"
#include "ui/mainwindow/KLWatchpostMainWindowDelegate.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
// Keeps every reported full-screen state in order and counts zooms, so the whole sequence can be
// compared at once.
struct Controller : KLWatchpostMainWindowDelegate {
    std::vector<bool> fullScreen;
    int zooms = 0;
    void notifyToogleFullScreen(bool isFullScreen) override { fullScreen.push_back(isFullScreen); }
    void notifyZoom() override { ++zooms; }
};
} // namespace

TEST(WatchpostMainWindow, ReportsFullScreenTogglesAndZoomsToItsController)
{
    KLWatchpostMainWindow window;
    window.toggleFullScreen(); // no controller yet: the state still flips
    EXPECT_TRUE(window.bIsFullScreen());
    // Back to windowed before the controller is attached, so the controller's first report must be
    // true.
    window.toggleFullScreen();

    Controller controller;
    window.setFullscreenCallback(&controller);
    window.toggleFullScreen();
    window.toggleFullScreen();
    window.zoom();
    EXPECT_EQ(controller.fullScreen, (std::vector<bool>{true, false}));
    EXPECT_EQ(controller.zooms, 1);
    EXPECT_FALSE(window.bIsFullScreen());
}
