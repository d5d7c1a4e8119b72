#include "GeometryPrinting.h"
#include "ui/tile/KLTileToolbarPlan.h"

#include <gtest/gtest.h>

using namespace wp::ui;
using namespace wp::ui::tiletoolbar;

namespace {

// Row (from the bottom) and column of each button of a layout.
std::vector<std::pair<int, int>> cells(const Layout &layout)
{
    std::vector<std::pair<int, int>> out;
    for (const Rect &frame : layout.buttonFrames) {
        EXPECT_EQ(frame.width, 48);
        EXPECT_EQ(frame.height, 48);
        out.emplace_back(int((frame.y - 1) / 50), int((frame.x - 6) / 54));
    }
    return out;
}

} // namespace

TEST(ToolbarLayout, FillsFullRowsBelowAPartlyFilledTopRow)
{
    struct Case {
        std::int64_t count;
        double tileWidth;
        double width, height;
        std::vector<std::pair<int, int>> cells; // (row, column) per button
    } cases[] = {
        // Ten buttons at 400 points: seven per row, buttons 0-2 on top.
        {10, 400, 400, 100, {{1, 0}, {1, 1}, {1, 2}, {0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 6}}},
        // Exactly enough width keeps one row.
        {4, 54 * 4 + 6, 222, 50, {{0, 0}, {0, 1}, {0, 2}, {0, 3}}},
        {4, 1000, 222, 50, {{0, 0}, {0, 1}, {0, 2}, {0, 3}}},
        // One point less: three per row, the fourth alone on top.
        {4, 54 * 4 + 5, 221, 100, {{1, 0}, {0, 0}, {0, 1}, {0, 2}}},
        // A full top row when the count divides evenly; three rows.
        {6, 120, 120, 150, {{2, 0}, {2, 1}, {1, 0}, {1, 1}, {0, 0}, {0, 1}}},
        // One column only.
        {3, 60, 60, 150, {{2, 0}, {1, 0}, {0, 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " buttons at " << c.tileWidth);
        const Layout layout = layoutToolbar(c.count, c.tileWidth);
        ASSERT_TRUE(layout.placed);
        EXPECT_EQ(layout.floatingViewWidth, c.width);
        EXPECT_EQ(layout.floatingViewHeight, c.height);
        EXPECT_EQ(cells(layout), c.cells);
    }
    // The frames themselves: column c at 6 + 54c, row r at 1 + 50r.
    EXPECT_EQ(layoutToolbar(10, 400).buttonFrames[2], (Rect{114, 51, 48, 48}));
    EXPECT_EQ(layoutToolbar(10, 400).buttonFrames[9], (Rect{330, 1, 48, 48}));
}

TEST(ToolbarLayout, KeepsThePreviousLayoutWithoutButtonsOrRoomForOneColumn)
{
    // Under 60 points not one 54-point column fits: nothing is placed, the
    // width is the one-row width.
    const Layout narrow = layoutToolbar(3, 59);
    EXPECT_FALSE(narrow.placed);
    EXPECT_TRUE(narrow.buttonFrames.empty());
    EXPECT_EQ(narrow.floatingViewWidth, 168);
    const Layout empty = layoutToolbar(0, 400);
    EXPECT_FALSE(empty.placed);
    EXPECT_EQ(empty.floatingViewWidth, 6);
}

TEST(ToolbarZoomRule, HistoryButtonsFollowTheHistoryAndItsIndex)
{
    // A toolbar with the zoom buttons' place at 2 (after audio and snapshot).
    const std::vector<std::int64_t> base{Audio, SnapShot, DigitalZoom, CameraConfig};
    struct Case {
        std::int64_t length, index;
        bool setUp;
        std::vector<std::int64_t> tags;
    } cases[] = {
        {0, 0, true, {Audio, SnapShot, DigitalZoom, CameraConfig}},
        {0, 0, false, {Audio, SnapShot, CameraConfig}},
        // Whole picture plus one rectangle, showing the rectangle.
        {2, 1, true, {Audio, SnapShot, ClearZoom, UndoZoom, CameraConfig}},
        // Back at the whole picture: only redo.
        {2, 0, true, {Audio, SnapShot, ClearZoom, RedoZoom, CameraConfig}},
        // In the middle of the history: both.
        {3, 1, true, {Audio, SnapShot, ClearZoom, UndoZoom, RedoZoom, CameraConfig}},
        {3, 2, true, {Audio, SnapShot, ClearZoom, UndoZoom, CameraConfig}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "n " << c.length << " k " << c.index << " set up " << c.setUp);
        std::vector<std::int64_t> tags = base;
        if (!c.setUp)
            tags = {Audio, SnapShot, CameraConfig};
        applyZoomButtonRule(tags, 2, c.setUp, c.length, c.index);
        EXPECT_EQ(tags, c.tags);
    }

    // Walking the history moves the buttons without disturbing the others,
    // and an emptied history brings the zoom switch back.
    std::vector<std::int64_t> tags = base;
    const std::vector<std::pair<std::int64_t, std::int64_t>> walk{{2, 1}, {3, 2}, {3, 1}, {3, 0}, {0, 0}};
    for (const auto &[length, index] : walk)
        applyZoomButtonRule(tags, 2, true, length, index);
    EXPECT_EQ(tags, base);
}
