/*
 * Checks the main window's bookkeeping with plain values and no window: toolbar button frames
 * computed from a window size, how the full-screen state remembers the view frame and split
 * divider, and the event alert rule. In the FullScreenState tests, switchFullScreenState calls
 * come in pairs, the first entering and the second leaving. Calls between a pair (viewIsResizing,
 * splitViewDidResizeSubviews) change what the leaving call restores.
 */
#include "ui/eventlog/EventAlertRule.h"
#include "ui/mainwindow/FullScreenState.h"
#include "ui/mainwindow/ToolbarButtons.h"

#include <gtest/gtest.h>

#include <string>

using namespace wp::ui;

namespace {

// Looks a spec up by name; a name no spec carries throws std::out_of_range, so the test using it
// fails instead of reading a wrong button.
const ToolbarButtonSpec &button(const std::string &name)
{
    for (const ToolbarButtonSpec &b : toolbarButtons())
        if (name == b.name)
            return b;
    throw std::out_of_range(name);
}

} // namespace

TEST(ToolbarButtons, RightGroupKeepsItsDistanceToTheRightEdge)
{
    const Size window{800, 600};
    // Buttons sit 46 above the bottom edge: 600 - 46 = 554 here and 900 - 46 = 854 at 1400x900.
    // The monitor button is 44 high at 551.
    EXPECT_EQ(toolbarButtonFrame(button("optionBtn"), window), (Rect{596, 554, 40, 38}));
    EXPECT_EQ(toolbarButtonFrame(button("notifyBtn"), window), (Rect{642, 554, 38, 38}));
    EXPECT_EQ(toolbarButtonFrame(button("aboutBtn"), window), (Rect{700, 554, 40, 38}));
    EXPECT_EQ(toolbarButtonFrame(button("logoutBtn"), window), (Rect{747, 554, 40, 38}));
    EXPECT_EQ(toolbarButtonFrame(button("monitorBtn"), window), (Rect{12, 551, 49, 44}));
    EXPECT_EQ(toolbarButtonFrame(button("layout16Btn"), {1400, 900}), (Rect{636, 854, 40, 38}));

    int layouts = 0;
    for (const ToolbarButtonSpec &b : toolbarButtons())
        layouts += isLayoutTag(b.tag) ? 1 : 0;
    // Only the eight layout buttons count; the full-screen and notify tags are checked as not
    // being layout tags.
    EXPECT_EQ(layouts, 8);
    EXPECT_FALSE(isLayoutTag(kFullScreenTag));
    EXPECT_FALSE(isLayoutTag(kNotifyTag));
}

TEST(FullScreenState, LeavingRestoresTheAreaBelowTheToolbarAtTheNewSize)
{
    FullScreenState state;
    const Rect underToolbar{0, 0, 1200, 746};
    const auto in = state.switchFullScreenState(WindowMode::Live, underToolbar, 306, {1200, 800}, false);
    EXPECT_TRUE(state.bIsFullScreen());
    EXPECT_EQ(in.viewFrame, (Rect{0, 0, 1200, 800}));
    EXPECT_EQ(in.dividerPosition, 0);

    // 54 is the height given up for the toolbar, so the frame restored on leaving is 1000 x (700 -
    // 54) = 646 rather than the 746 remembered on entering.
    state.viewIsResizing({1000, 700}, 54, false);
    const auto out = state.switchFullScreenState(WindowMode::Live, in.viewFrame, 0, {1000, 700}, false);
    EXPECT_FALSE(state.bIsFullScreen());
    EXPECT_EQ(out.viewFrame, (Rect{0, 0, 1000, 646}));
    EXPECT_EQ(out.dividerPosition, 306);
    // The resize while in full screen updates the Playback memory as well as the Live one.
    EXPECT_EQ(state.remembered(WindowMode::Playback).viewRectB4FullScreen, (Rect{0, 0, 1000, 646}))
        << "both views are kept current";
}

TEST(FullScreenState, DividerMemoryFollowsDragsButNotAClosedPane)
{
    FullScreenState state;
    state.splitViewDidResizeSubviews(WindowMode::Live, 420);
    // A divider at 0 (closed pane) leaves the remembered 420; Playback keeps its starting 306.
    state.splitViewDidResizeSubviews(WindowMode::Live, 0);
    EXPECT_EQ(state.remembered(WindowMode::Live).dividerPosition, 420);
    EXPECT_EQ(state.remembered(WindowMode::Playback).dividerPosition, 306);

    const auto in = state.switchFullScreenState(WindowMode::Live, {0, 0, 900, 646}, 420, {900, 700}, false);
    // The 0 reported while in full screen is ignored too, so leaving gives back 420.
    state.splitViewDidResizeSubviews(WindowMode::Live, in.dividerPosition);
    const auto out = state.switchFullScreenState(WindowMode::Live, in.viewFrame, 0, {900, 700}, false);
    EXPECT_EQ(out.dividerPosition, 420);
}

TEST(FullScreenState, PlatformFullScreenKeepsWhatWasRememberedBefore)
{
    FullScreenState state;
    const auto first = state.switchFullScreenState(WindowMode::Live, {0, 0, 900, 646}, 350, {900, 700}, false);
    state.switchFullScreenState(WindowMode::Live, first.viewFrame, 0, {900, 700}, false);

    // In the system's full-screen mode: entering remembers nothing new, and
    // resizes leave the memory alone.
    state.switchFullScreenState(WindowMode::Live, {0, 0, 1920, 1026}, 200, {1920, 1080}, true);
    state.viewIsResizing({1920, 1080}, 54, true);
    // With the platform flag set, entering at 1920x1026 and 200 overwrites nothing, so leaving
    // restores the 900x646 frame and 350 divider from the first round.
    const auto out = state.switchFullScreenState(WindowMode::Live, {0, 0, 1920, 1080}, 0, {1920, 1080}, true);
    EXPECT_EQ(out.viewFrame, (Rect{0, 0, 900, 646}));
    EXPECT_EQ(out.dividerPosition, 350);
}

TEST(EventAlertRule, SettingsCountsAndFullScreenDecide)
{
    struct Case {
        int n, d;
        bool disk, monitor, fullScreen, alert;
    } cases[] = {
        {3, 0, true, true, false, true},   {3, 0, true, false, false, false}, {3, 0, false, true, false, true},
        {2, 2, false, true, false, false}, {2, 2, true, false, false, true},  {2, 1, false, true, false, true},
        {2, 1, true, false, false, true},  {3, 1, false, false, false, false}, {3, 1, true, true, true, false},
        {2, 2, true, false, true, false},  {0, 0, true, true, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "n=" << c.n << " d=" << c.d << " disk=" << c.disk
                                          << " monitor=" << c.monitor << " fullScreen=" << c.fullScreen);
        // The rows {2, 2, true, false} differ only in fullScreen, and the alert goes from true to
        // false.
        EXPECT_EQ(isAlertDecided(c.n, c.d, {c.disk, c.monitor}, c.fullScreen), c.alert);
    }
}
