/*
 * Exercises MainWindowGestures, the pointer handling over the live and playback tiles, driving a
 * real MainWindowModel over FakeGridHost and FakeGestureHost. FakeGridHost records the frames,
 * shown tiles, colouring and indices the model reports to tiles. FakeGestureHost answers with each
 * tile's inside action and records raises, crop rectangles, zooms and click-and-go commands. Grid
 * builds the model the way the window does on load, then turns layout positions into window points
 * with the model's own rectangles. The cases cover exchanging tiles with and without the filter,
 * drops that send a tile back, clamping the zoom rectangle, click-and-go, slot lookup at edges,
 * the playback tile, and dropping channels from the tree.
 */
#include "FakeGestureHost.h"
#include "ui/mainwindow/MainWindowGestures.h"
#include "ui/mainwindow/MainWindowModel.h"

#include <gtest/gtest.h>

using namespace wp::ui;
using wp::test::FakeGestureHost;
using wp::test::FakeGridHost;
using Ids = std::vector<std::int64_t>;

namespace {

// A live grid of `channels` tiles in layout `layout` as the window has it
// after load, with the pointer handling over it.
struct Grid {
    // Channels in notSetUp are marked before the tiles are made. Then the filter is set (showUnSet
    // false hides those channels), the filtered array is rebuilt, the first page is shown and the
    // layout is switched, the order the window uses on load.
    explicit Grid(int channels, std::int64_t layout = 4, Ids notSetUp = {}, bool showUnSet = true)
        : host(channels), model(host), pointer(host), gestures(model, pointer)
    {
        for (auto i : notSetUp)
            host.access[std::size_t(i)].isSettingAble = false;
        model.makeTiles(host.channelCount());
        model.setFilterSettings(true, showUnSet);
        model.updateFilteredArray();
        model.showFirstPage();
        model.switchLayout(layout);
    }

    // The window point at fractions (fx, fy) of position `k` of the layout.
    Point at(std::int64_t k, double fx, double fy) const
    {
        // Model rectangles have y growing upward, so fy 0.97 is near the tile's top edge, where
        // nameBar presses. Adding the live pane's origin makes the result a window point.
        const Rect r = model.getRectForLayout(model.currentLayoutNumber(), k, true);
        return {FakeGestureHost::kLivePane.x + r.x + fx * r.width, FakeGestureHost::kLivePane.y + r.y + fy * r.height};
    }
    Point nameBar(std::int64_t k) const { return at(k, 0.5, 0.97); }
    Point centre(std::int64_t k) const { return at(k, 0.5, 0.5); }
    Rect rect(std::int64_t k) const { return model.getRectForLayout(model.currentLayoutNumber(), k, true); }

    // One press, a drag to the midpoint, a drag to the target and the release there.
    void drag(Point from, Point to)
    {
        gestures.mouseDown(from);
        gestures.mouseDragged({(from.x + to.x) / 2, (from.y + to.y) / 2});
        gestures.mouseDragged(to);
        gestures.mouseUp(to);
    }

    std::int64_t windowIndex(std::int64_t c) const { return model.tile(c)->windowIndex; }
    std::int64_t filteredIndex(std::int64_t c) const { return model.tile(c)->filteredIndex; }

    // Members are constructed in this order, which the constructor relies on: the model is built
    // on host, and gestures on model and pointer.
    FakeGridHost host;
    MainWindowModel model;
    FakeGestureHost pointer;
    MainWindowGestures gestures;
};

// A window point outside the live grid; a press there sets no mode.
constexpr Point kOnTheTree{100, 300};

} // namespace

TEST(MainWindowGestures, DroppingATileOnAnotherExchangesTheirPlacesWithAndWithoutTheFilter)
{
    struct Case {
        const char *name;
        bool hideChannel2;           // "Display unconfigured channels" off while dragging
        Ids pagedAfterDrop;          // the paged list
        Ids monitorAfterDrop;        // the unfiltered order
        std::int64_t dragged, other; // channels at slots 1 and 3 before
        bool toggleFilterAfter;      // the filter goes on and off (or off) afterwards
        Ids monitorAtTheEnd;
    } cases[] = {
        {"filter off", false, {0, 3, 2, 1, 4, 5, 6, 7}, {0, 3, 2, 1, 4, 5, 6, 7}, 1, 3, false,
         {0, 3, 2, 1, 4, 5, 6, 7}},
        {"filter on, then off", true, {0, 4, 3, 1, 5, 6, 7}, {0, 4, 2, 3, 1, 5, 6, 7}, 1, 4, true,
         {0, 4, 2, 3, 1, 5, 6, 7}},
        {"filter off, then on and off again", false, {0, 3, 2, 1, 4, 5, 6, 7}, {0, 3, 2, 1, 4, 5, 6, 7}, 1, 3, true,
         {0, 3, 2, 1, 4, 5, 6, 7}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Eight channels in layout 4, with channel 2 not set up. When channel 2 is hidden, page 0
        // shows 0, 1, 3, 4, so slot 3 holds channel 4 and the drop trades channels 1 and 4. The
        // paged list becomes 0, 4, 3, 1, while in the unfiltered order channel 2 keeps index 2 and
        // channels 4 and 1 take indices 1 and 4.
        Grid g(8, 4, {2}, !c.hideChannel2);
        const Rect slot1 = g.rect(1), slot3 = g.rect(3);

        // Picks up the tile at slot 1 by its name bar and drops it on the middle of slot 3.
        g.drag(g.nameBar(1), g.centre(3));

        EXPECT_EQ(g.model.pagedList(), c.pagedAfterDrop);
        EXPECT_EQ(g.model.monitorViewArray(), c.monitorAfterDrop);
        // The selection follows the drop position, while the selected colouring goes to the
        // dragged channel.
        EXPECT_EQ(g.model.currentSelectedWindow(), 3);
        EXPECT_EQ(g.host.colouredSelected(), Ids{c.dragged});
        EXPECT_EQ(g.host.frames[c.dragged], slot3);
        EXPECT_EQ(g.host.frames[c.other], slot1);
        // Both orders traded, and the tiles were told.
        EXPECT_EQ(g.host.reported[c.dragged].windowIndex, g.windowIndex(c.dragged));
        EXPECT_EQ(g.host.reported[c.other].filteredIndex, g.filteredIndex(c.other));
        // Exchanging moves views only.
        EXPECT_EQ(g.host.stops, 0);
        EXPECT_EQ(g.gestures.mouseActionMode(), 0);
        EXPECT_FALSE(g.gestures.pickedWindow());

        // Toggling the filter rebuilds the paged list, and the traded unfiltered order must come
        // through unchanged.
        if (c.toggleFilterAfter) {
            if (!c.hideChannel2)
                g.model.changeFilterSettings(true, false);
            g.model.changeFilterSettings(true, true);
        }
        EXPECT_EQ(g.model.monitorViewArray(), c.monitorAtTheEnd);
        // Each channel's window index must equal its slot in the final unfiltered order.
        for (std::size_t slot = 0; slot < c.monitorAtTheEnd.size(); ++slot)
            EXPECT_EQ(g.windowIndex(c.monitorAtTheEnd[slot]), std::int64_t(slot));
    }
}

TEST(MainWindowGestures, ATileReleasedWhereNoOtherTileIsGoesBack)
{
    // Layout 4 on page 1 of six channels: channels 4 and 5 at positions 0
    // and 1, positions 2 and 3 empty.
    struct Case {
        const char *name;
        std::vector<Point> path; // drags after the press on channel 4's name bar; the last one is released
    };
    Grid probe(6);
    // probe only supplies points; each case builds its own grid. ownPlace lies inside position 0
    // but away from the press point, so in that case the tile has really moved before it comes
    // back.
    const Point ownPlace = probe.at(0, 0.3, 0.6), emptyPlace = probe.centre(3), otherTile = probe.centre(1);
    const Case cases[] = {
        {"its own place", {probe.centre(1), ownPlace}},
        {"an empty position", {emptyPlace}},
        {"outside the grid, then back over another tile", {kOnTheTree, otherTile}},
        {"outside the grid", {kOnTheTree}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Grid g(6);
        g.model.changeMonitorViewContentToPage(1, 0);
        const Ids before = g.model.monitorViewArray();

        // Pressing the name bar of position 0 picks up channel 4 and raises its view.
        g.gestures.mouseDown(g.nameBar(0));
        EXPECT_EQ(g.gestures.pickedWindow(), 4);
        EXPECT_EQ(g.pointer.raised, Ids{4});
        for (const Point &p : c.path)
            g.gestures.mouseDragged(p);
        // Passing over tile 5 on the way exchanges nothing: only the release point counts, and
        // none of these releases lands on another tile.
        g.gestures.mouseUp(c.path.back());

        // In every case both tiles are back in their frames, the order and the selection are
        // unchanged, and the gesture has ended.
        EXPECT_EQ(g.model.monitorViewArray(), before);
        EXPECT_EQ(g.host.frames[4], g.rect(0));
        EXPECT_EQ(g.host.frames[5], g.rect(1));
        EXPECT_EQ(g.model.currentSelectedWindow(), 4);
        EXPECT_EQ(g.gestures.mouseActionMode(), 0);
        EXPECT_FALSE(g.gestures.pickedWindow());
    }
}

TEST(MainWindowGestures, TileFollowsThePointerKeepingItsOffset)
{
    Grid g(4);
    const Point press = g.nameBar(0);
    g.gestures.mouseDown(press);
    // The frame moves by the pointer's displacement of (+37, −12), so the press point keeps its
    // place on the tile.
    g.gestures.mouseDragged({press.x + 37, press.y - 12});
    const Rect r = g.rect(0);
    EXPECT_EQ(g.host.frames[0], (Rect{r.x + 37, r.y - 12, r.width, r.height}));
}

TEST(MainWindowGestures, ZoomRectangleStaysInsideThePicture)
{
    Grid g(4);
    g.pointer.insideAction[0] = MainWindowGestures::ZoomRectangle;
    // The picture of the 400 x 300 tile at position 0: 364 x 273 at (16, 0)
    // of its picture view.
    const Point press = g.centre(0);
    g.gestures.mouseDown(press);
    EXPECT_EQ(g.gestures.mouseActionMode(), MainWindowGestures::ZoomRectangle);
    // The press at the centre of the 400 × 300 tile is (200, 150) in tile coordinates.
    EXPECT_EQ(g.gestures.cropFirstPoint(), (Point{200, 150}));

    // Far outside the tile, still inside the grid: held at the picture's
    // right and bottom edges.
    g.gestures.mouseDragged({1100, 5});
    // The far corner is held at the picture's right edge, 16 + 364 = 380, and its bottom edge 0.
    // The rectangle therefore spans 200 to 380 across and 0 to 150 up.
    EXPECT_EQ(g.pointer.cropFrames[0], (Rect{200, 0, 180, 150}));
    g.gestures.mouseUp({1100, 5});
    // The release removes the shown rectangle and zooms the picture to the last rectangle drawn.
    EXPECT_EQ(g.pointer.cropFrames.count(0), 0u);
    EXPECT_EQ(g.pointer.zoomedTo[0], (Rect{200, 0, 180, 150}));
    EXPECT_EQ(g.gestures.mouseActionMode(), 0);
    EXPECT_FALSE(g.gestures.cropWindow());

    // Leaving the grid hides the rectangle; a release outside zooms nothing.
    g.pointer.zoomedTo.clear();
    g.gestures.mouseDown(press);
    g.gestures.mouseDragged({press.x - 50, press.y + 40});
    // A move of (−50, +40) gives x from 150 to 200 and y from 150 to 190, since y grows upward.
    EXPECT_EQ(g.pointer.cropFrames[0], (Rect{150, 150, 50, 40}));
    g.gestures.mouseDragged(kOnTheTree);
    EXPECT_EQ(g.pointer.cropFrames.count(0), 0u);
    g.gestures.mouseUp(kOnTheTree);
    EXPECT_TRUE(g.pointer.zoomedTo.empty());
}

TEST(MainWindowGestures, WithoutAPictureNoZoomIsApplied)
{
    Grid g(4);
    g.pointer.insideAction[0] = MainWindowGestures::ZoomRectangle;
    g.pointer.noPicture = true;
    g.gestures.mouseDown(g.centre(0));
    // With no picture the point is mapped but not clamped. Tile 0's origin lies at window (306,
    // 300), so (1100, 5) becomes (794, −295); the drag and release that follow show no rectangle
    // and zoom nothing.
    EXPECT_EQ(g.gestures.transferPointToVideoWindow({1100, 5}), (Point{794, -295}));
    g.gestures.mouseDragged({1100, 5});
    g.gestures.mouseUp({1100, 5});
    EXPECT_TRUE(g.pointer.cropFrames.empty());
    EXPECT_TRUE(g.pointer.zoomedTo.empty());
}

TEST(MainWindowGestures, ClickAndGoSendsOneCommandForAClickAndNoneForAMove)
{
    Grid g(4);
    g.pointer.insideAction[2] = MainWindowGestures::ClickAndGo;
    g.gestures.mouseDown(g.at(2, 0.25, 0.5));
    g.gestures.mouseUp(g.at(2, 0.25, 0.5));
    ASSERT_EQ(g.pointer.clickGo.size(), 1u);
    EXPECT_EQ(g.pointer.clickGo[0].first, GestureTile::live(2));
    // A quarter across and halfway up the 400 × 300 tile at position 2 is (100, 150), the point
    // sent with the command.
    EXPECT_EQ(g.pointer.clickGo[0].second, (Point{100, 150}));
    EXPECT_EQ(g.model.currentSelectedWindow(), 2);

    g.gestures.mouseDown(g.at(2, 0.25, 0.5));
    // A hundredth of the width, 4 pixels, between press and release makes it a move, and no second
    // command is sent.
    g.gestures.mouseDragged(g.at(2, 0.26, 0.5));
    g.gestures.mouseUp(g.at(2, 0.26, 0.5));
    EXPECT_EQ(g.pointer.clickGo.size(), 1u);
}

TEST(MainWindowGestures, SlotLookupOwnsSharedEdgesAndLeavesTheLastStripOfThirdsEmpty)
{
    struct Case {
        std::int64_t layout;
        Point inGrid;
        std::int64_t slot;
    } cases[] = {
        {4, {400, 300}, 1},     // shared corner: the left and bottom edges own it
        {4, {399.99, 300}, 0},
        {4, {400, 299.99}, 3},
        {4, {0, 0}, 2},
        {4, {800, 0}, -1},      // the right edge belongs to no tile
        {9, {799.95, 300}, -1}, // 3 x 0.3333 ends short of the grid's width
        {9, {799.9, 300}, 5},
        {12, {100, 599.97}, -1},
        {6, {799.95, 100}, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.layout) + " at " + std::to_string(c.inGrid.x) + ", " +
                     std::to_string(c.inGrid.y));
        // Layout 4 splits the 800 × 600 grid in quarters, with slot 2 at bottom left and slot 1 at
        // top right. Thirds are 0.3333 of the size, so three columns end at 799.92 and three rows
        // of 600 end at 599.94; points past these get -1.
        Grid g(16, c.layout);
        const Point p{FakeGestureHost::kLivePane.x + c.inGrid.x, c.inGrid.y};
        EXPECT_EQ(g.gestures.getWindowNumberFromPoint(p), c.slot);
        // A slot of -1 means the point is in no tile.
        if (c.slot == -1) {
            // A press there takes nothing up and selects nothing.
            const auto selected = g.model.currentSelectedWindow();
            g.gestures.mouseDown(p);
            EXPECT_EQ(g.gestures.mouseActionMode(), 0);
            EXPECT_EQ(g.model.currentSelectedWindow(), selected);
        }
    }
}

TEST(MainWindowGestures, APressOutsideTheGridLeavesNoModeForALaterDrag)
{
    Grid g(4);
    // A full zoom-rectangle press and release on tile 0 comes first, then the call log is cleared
    // so only later calls are seen.
    g.pointer.insideAction[0] = MainWindowGestures::ZoomRectangle;
    const Point press = g.centre(0);
    g.gestures.mouseDown(press);
    g.gestures.mouseUp(press);
    g.pointer.calls.clear();

    // A press outside the grid leaves no mode. The later drags across tiles 0 and 1 and the
    // release must then make no host calls and move nothing.
    g.gestures.mouseDown(kOnTheTree);
    EXPECT_EQ(g.gestures.mouseActionMode(), 0);
    g.gestures.mouseDragged(press);
    g.gestures.mouseDragged(g.centre(1));
    g.gestures.mouseUp(g.centre(1));
    EXPECT_TRUE(g.pointer.calls.empty());
    EXPECT_EQ(g.model.monitorViewArray(), (Ids{0, 1, 2, 3}));
}

TEST(MainWindowGestures, PlaybackTileIsNeverTakenUpButZooms)
{
    Grid g(4);
    // With monitoring false the presses go to the playback area.
    g.pointer.monitoring = false;
    const Point nameBar{FakeGestureHost::kPlaybackArea.x + 200, FakeGestureHost::kPlaybackArea.y + 290};
    const auto framesBefore = g.host.frames;
    g.gestures.mouseDown(nameBar);
    // The name-bar press reports TileDrag, yet no tile is picked up, raised or moved.
    EXPECT_EQ(g.gestures.mouseActionMode(), MainWindowGestures::TileDrag);
    g.gestures.mouseDragged({nameBar.x + 100, nameBar.y - 100});
    g.gestures.mouseUp({nameBar.x + 100, nameBar.y - 100});
    EXPECT_FALSE(g.gestures.pickedWindow());
    EXPECT_EQ(g.host.frames, framesBefore);
    EXPECT_TRUE(g.pointer.raised.empty());

    g.pointer.playbackInsideAction = MainWindowGestures::ZoomRectangle;
    const Point picture{FakeGestureHost::kPlaybackArea.x + 100, FakeGestureHost::kPlaybackArea.y + 100};
    g.gestures.mouseDown(picture);
    g.gestures.mouseDragged({picture.x + 80, picture.y + 60});
    g.gestures.mouseUp({picture.x + 80, picture.y + 60});
    // The zoom rectangle is in the playback picture's coordinates and is recorded under the key
    // -1.
    EXPECT_EQ(g.pointer.zoomedTo[-1], (Rect{100, 100, 80, 60}));
}

TEST(MainWindowGestures, TreeRowDropMovesTheChannelsTileIntoThePage)
{
    Grid g(8);
    // Channel 6 lies on page 1; the page shown stays 0 while it is dragged.
    ASSERT_TRUE(g.gestures.beginRowDrag(6));
    EXPECT_EQ(g.model.currentSelectedWindow(), 6);
    EXPECT_EQ(g.model.currentSelectedPage(), 0);
    EXPECT_EQ(g.pointer.raised, Ids{6});

    // The drop on slot 1 trades channels 6 and 1 in the unfiltered order. Page 0 then shows 0, 6,
    // 2, 3, which the host lists sorted; the selection moves to slot 1 and channel 6 is coloured.
    g.gestures.endRowDrag(g.centre(1));
    EXPECT_EQ(g.model.monitorViewArray(), (Ids{0, 6, 2, 3, 4, 5, 1, 7}));
    EXPECT_EQ(g.host.shownList(), (Ids{0, 2, 3, 6}));
    EXPECT_EQ(g.host.frames[6], g.rect(1));
    EXPECT_EQ(g.model.currentSelectedWindow(), 1);
    EXPECT_EQ(g.host.colouredSelected(), Ids{6});
    EXPECT_FALSE(g.gestures.pickedWindow());
}

TEST(MainWindowGestures, TreeRowDropsThatMoveNothing)
{
    struct Case {
        const char *name;
        std::int64_t channel;
        bool carriesData;
        Point drop;
        std::int64_t selectedAfter;
    };
    // Six channels, layout 4, page 1: channels 4 and 5 shown, positions 2 and 3 empty.
    Grid probe(6);
    const Case cases[] = {
        {"on an empty position", 5, true, probe.centre(3), 5},
        {"on its own tile", 5, true, probe.centre(1), 5},
        {"outside the grid", 4, true, kOnTheTree, 4},
        {"below the window", 4, true, {probe.centre(1).x, -3}, 4},
        {"a channel the filter hides", 2, false, probe.centre(0), 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // carriesData also serves as showUnSet, so in the last case channel 2 is filtered out and
        // beginRowDrag refuses it.
        Grid g(6, 4, {2}, c.carriesData);
        g.model.changeMonitorViewContentToPage(1, 0);
        const Ids before = g.model.monitorViewArray();
        const auto frames = g.host.frames;

        EXPECT_EQ(g.gestures.beginRowDrag(c.channel), c.carriesData);
        g.gestures.endRowDrag(c.drop);

        EXPECT_EQ(g.model.monitorViewArray(), before);
        EXPECT_EQ(g.host.frames, frames);
        // The selection is read as a channel through the paged list. In the filtered case page 1
        // starts at slot 4, which holds channel 5, so channel 5 stays selected; in the other cases
        // the dragged channel, selected by beginRowDrag, stays selected.
        EXPECT_EQ(g.model.pagedList()[std::size_t(g.model.currentSelectedWindow())], c.selectedAfter);
    }
}
