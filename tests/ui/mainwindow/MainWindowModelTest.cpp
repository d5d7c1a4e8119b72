/*
 * Drives MainWindowModel against FakeGridHost, a host that records what the model asks of it:
 * which tiles are shown and where, which streams run, which tile is marked and coloured, the
 * indices each tile is told, and the page counts the page selector receives. Each test first
 * builds the model as the window does at load, through load(). It then calls the model's
 * operations and compares the host's records with numbers worked out from the channel count, the
 * layout and the filter. With both filter settings on, every channel is listed. Turning one off
 * hides channels without monitor permission or without a camera set up, and the remaining channels
 * are numbered anew.
 */
#include "FakeGridHost.h"
#include "ui/mainwindow/MainWindowModel.h"

#include <gtest/gtest.h>

#include <functional>

using namespace wp::ui;
using wp::test::FakeGridHost;
using Ids = std::vector<std::int64_t>;

namespace {

// A model over `host` as the window builds it at load: tiles, filter, first page.
void load(MainWindowModel &model, FakeGridHost &host, bool showUnPermitted = true, bool showUnSet = true)
{
    // makeTiles must come first: filtering and paging below work over the tiles it creates from
    // the host's channel count.
    model.makeTiles(host.channelCount());
    model.setFilterSettings(showUnPermitted, showUnSet);
    model.updateFilteredArray();
    model.showFirstPage();
}

// Expected frame of a tile: the host's fractional geometry for that layout and position, widened
// to double and scaled by grid_'s width and height. Expectations therefore follow a resized grid
// just as the model's frames do.
Rect rectOf(const FakeGridHost &host, std::int64_t layout, std::int64_t position)
{
    const TileFractions f = host.tileFractions(layout, position);
    return {double(f.positionX) * host.grid_.width, double(f.positionY) * host.grid_.height,
            double(f.sizeW) * host.grid_.width, double(f.sizeH) * host.grid_.height};
}

} // namespace

TEST(MainWindowModel, TileRectanglesComeFromTheGeometryTable)
{
    FakeGridHost host(4, {800, 600});
    MainWindowModel model(host);
    EXPECT_EQ(model.getRectForLayout(1, 0, true), (Rect{0, 0, 800, 600}));
    // Layout 4 splits 800 by 600 into four 400 by 300 tiles; position 0 has y 300 and position 3
    // has y 0.
    EXPECT_EQ(model.getRectForLayout(4, 0, true), (Rect{0, 300, 400, 300}));
    EXPECT_EQ(model.getRectForLayout(4, 3, true), (Rect{400, 0, 400, 300}));
    // With false, the single-tile layout yields half the grid in each direction instead of the
    // whole of it.
    EXPECT_EQ(model.getRectForLayout(1, 0, false), (Rect{0, 0, 400, 300}));
    // The thirds are 32-bit floats widened, not exact thirds.
    EXPECT_DOUBLE_EQ(model.getRectForLayout(9, 4, true).x, double(0.3333f) * 800);
    // A position the table does not have is an empty rectangle.
    EXPECT_EQ(model.getRectForLayout(4, 4, true), (Rect{}));
    // Layout 5 has no entry in the table, so any of its positions gives an empty rectangle as
    // well.
    EXPECT_EQ(model.getRectForLayout(5, 0, true), (Rect{}));
}

TEST(MainWindowModel, PagesShowTheirSlotsAndStreamOnlyThere)
{
    // Each case sets which channels lack a camera and whether such channels are listed, then the
    // layout and the page to show, and gives the expected page count and the page's channels with
    // their positions.
    struct Case {
        const char *name;
        int channels;
        Ids notSetUp;
        bool showUnSet;
        std::int64_t layout, page;
        std::int64_t pages;
        Ids shown;          // channel indices on the page
        Ids positions;      // their positions, same order
    } cases[] = {
        {"10 channels, layout 4, last page", 10, {}, true, 4, 2, 3, {8, 9}, {0, 1}},
        {"10 channels, layout 4, first page", 10, {}, true, 4, 0, 3, {0, 1, 2, 3}, {0, 1, 2, 3}},
        {"10 channels, layout 16", 10, {}, true, 16, 0, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"8 channels, one not set up, filter on", 8, {2}, false, 4, 0, 2, {0, 1, 3, 4}, {0, 1, 2, 3}},
        {"8 channels, one not set up, filter on, page 1", 8, {2}, false, 4, 1, 2, {5, 6, 7}, {0, 1, 2}},
        {"8 channels, one not set up, filter off", 8, {2}, true, 4, 0, 2, {0, 1, 2, 3}, {0, 1, 2, 3}},
        {"no channel passes", 3, {0, 1, 2}, false, 4, 0, 0, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh host and model, so no frame or stream record carries over between
        // cases.
        FakeGridHost host(c.channels);
        for (auto i : c.notSetUp)
            host.access[std::size_t(i)].isSettingAble = false;
        MainWindowModel model(host);
        load(model, host, true, c.showUnSet);
        model.switchLayout(c.layout);
        // The second argument picks the tile within the page; 0 selects the page's first slot, so
        // the selected window is page times layout, e.g. page 2 of layout 4 is slot 8.
        model.changeMonitorViewContentToPage(c.page, 0);

        // Pages round up: 10 channels in layout 4 make 3 pages, the last holding channels 8 and 9
        // at positions 0 and 1; with channel 2 hidden, 7 channels make 2 pages, page 1 holding 5,
        // 6 and 7.
        EXPECT_EQ(model.numberOfPages(), c.pages);
        EXPECT_EQ(host.shownList(), c.shown);
        for (std::size_t k = 0; k < c.shown.size(); ++k)
            EXPECT_EQ(host.frames[c.shown[k]], rectOf(host, c.layout, c.positions[k])) << "channel " << c.shown[k];
        // Only shown tiles of set-up channels stream.
        Ids expectedRunning;
        // A channel without a camera may still be shown when the filter is off (channel 2 in the
        // filter-off case), but it must not stream.
        for (auto ch : c.shown)
            if (host.access[std::size_t(ch)].isSettingAble)
                expectedRunning.push_back(ch);
        EXPECT_EQ(host.runningList(), expectedRunning);
        EXPECT_EQ(model.currentSelectedPage(), c.page);
        EXPECT_EQ(model.currentSelectedWindow(), c.page * c.layout);
    }
}

TEST(MainWindowModel, FilterNumbersThePassingTilesAndLeavesTheOthersOut)
{
    FakeGridHost host(8);
    host.access[2].isSettingAble = false;
    MainWindowModel model(host);
    load(model, host, true, false);

    // Hiding channels without a camera turns the filter on, and channel 2 drops out of the
    // filtered list.
    EXPECT_TRUE(model.bUseCahnnelFilter());
    EXPECT_EQ(model.filteredViewArray(), (Ids{0, 1, 3, 4, 5, 6, 7}));
    // Channels after the hidden one shift down by one and the hidden one gets -1, e.g. channel 3
    // becomes 2 and channel 7 becomes 6.
    const std::int64_t expected[] = {0, 1, -1, 2, 3, 4, 5, 6};
    for (std::int64_t ch = 0; ch < 8; ++ch) {
        SCOPED_TRACE(ch);
        EXPECT_EQ(model.tile(ch)->filteredIndex, expected[ch]);
        EXPECT_EQ(model.tile(ch)->filteredChannelIndex, expected[ch]);
        EXPECT_EQ(host.reported[ch].filteredIndex, expected[ch]) << "the tile is told its indices";
        // windowIndex keeps the unfiltered slot, which equals the channel number because no tiles
        // were exchanged.
        EXPECT_EQ(model.tile(ch)->windowIndex, ch);
    }
    // Whichever page of the filtered list is shown, channel 2 must not be on it.
    for (std::int64_t page = 0; page < model.numberOfPages(); ++page) {
        model.changeMonitorViewContentToPage(page, 0);
        EXPECT_EQ(host.shown.count(2), 0u) << "page " << page;
    }

    // Both settings on: no filter, every tile in the paged list.
    FakeGridHost open(8);
    open.access[2].isSettingAble = false;
    MainWindowModel unfiltered(open);
    // load's default settings keep the filter off, so the paged list is the whole unfiltered
    // order, channel 2 included.
    load(unfiltered, open);
    EXPECT_FALSE(unfiltered.bUseCahnnelFilter());
    EXPECT_EQ(unfiltered.pagedList(), (Ids{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST(MainWindowModel, FirstPageWithNothingPassingShowsTheFirstChannel)
{
    FakeGridHost host(3);
    for (auto &a : host.access)
        a.mMonitorPermission = false;
    MainWindowModel model(host);
    // Only permitted channels are listed and none has permission, so the filtered list is empty
    // and there are no pages; showFirstPage still shows channel 0's tile, but gives it no stream.
    load(model, host, false, true);
    EXPECT_TRUE(model.filteredViewArray().empty());
    EXPECT_EQ(host.shownList(), (Ids{0}));
    EXPECT_TRUE(host.runningList().empty()) << "without permission nothing streams";
    EXPECT_EQ(model.numberOfPages(), 0);

    // A server without channels shows nothing at all.
    FakeGridHost none(0);
    MainWindowModel empty(none);
    // With zero channels there is no tile to show, not even at load.
    load(empty, none);
    EXPECT_TRUE(none.shown.empty());
    EXPECT_EQ(empty.numberOfPages(), 0);
}

TEST(MainWindowModel, UnchangedPageRestartsNothingAndAPageChangeSwapsTheStreams)
{
    FakeGridHost host(10);
    MainWindowModel model(host);
    load(model, host);
    model.switchLayout(4);
    EXPECT_EQ(host.runningList(), (Ids{0, 1, 2, 3}));
    // Stream counters taken before the calls that must leave them untouched.
    const int starts = host.starts, stops = host.stops;

    // Selecting another tile of the shown page and switching to the layout already in use both
    // keep the same four streams, so neither counter moves.
    model.changeMonitorViewContentToPage(0, 2);
    model.switchLayout(4);
    EXPECT_EQ(host.starts, starts);
    EXPECT_EQ(host.stops, stops);

    // Page 1 shows channels 4 to 7: exactly the four old streams stop and four new ones start.
    model.changeMonitorViewContentToPage(1, 0);
    EXPECT_EQ(host.runningList(), (Ids{4, 5, 6, 7}));
    EXPECT_EQ(host.stops - stops, 4);
    EXPECT_EQ(host.starts - starts, 4);
}

TEST(MainWindowModel, LayoutChangeKeepsTheSelectedSlotAndShowsItsPage)
{
    FakeGridHost host(10);
    MainWindowModel model(host);
    load(model, host);
    model.switchLayout(4);
    model.changeMonitorViewContentToPage(2, 1); // slot 9
    ASSERT_EQ(model.currentSelectedWindow(), 9);

    // Slot 9 keeps its number across layouts. In layout 9 it lies on page 9 / 9 = 1, whose only
    // channel of 10 is 9, at position 0; 10 channels make 2 pages.
    model.switchLayout(9);
    EXPECT_EQ(model.currentSelectedPage(), 1);
    EXPECT_EQ(model.currentSelectedWindow(), 9);
    EXPECT_EQ(host.shownList(), (Ids{9}));
    EXPECT_EQ(host.frames[9], rectOf(host, 9, 0));
    EXPECT_EQ(host.colouredSelected(), (Ids{9}));
    EXPECT_EQ(model.numberOfPages(), 2);
}

TEST(MainWindowModel, SelectionMovesTheMarkAndAsksForOneAudioReset)
{
    FakeGridHost host(8);
    host.access[2].isSettingAble = false;
    MainWindowModel model(host);
    load(model, host, true, false);
    model.switchLayout(4);
    // load already requested an audio reset; taking it here leaves only the request caused by the
    // click.
    model.takeAudioReset();

    // A click on channel 4's tile: unfiltered slot 4, filtered slot 3.
    model.userChangedSelection(4, 3);
    EXPECT_EQ(model.currentSelectedWindow(), 3);
    // currentSelectedWindow gives the filtered slot and currSelectedWindowController the channel:
    // in the filtered list 0, 1, 3, 4, … channel 4 sits at slot 3.
    EXPECT_EQ(model.currSelectedWindowController(), 4);
    EXPECT_EQ(host.colouredSelected(), (Ids{4}));
    EXPECT_TRUE(host.selectionMark[4]);
    EXPECT_FALSE(host.selectionMark[0]) << "the old tile's mark (and audio) is off";
    EXPECT_TRUE(model.takeAudioReset()) << "the first frame of the new tile rebuilds the output";
    EXPECT_FALSE(model.takeAudioReset()) << "the following ones do not";

    // Clicking the selected tile again changes nothing.
    model.userChangedSelection(4, 3);
    // A repeated click requests no reset, and the log still records the unchanged slot 3.
    EXPECT_FALSE(model.takeAudioReset());
    EXPECT_EQ(host.logLines.back(), "[MAIN WINDOW] After: 3");
}

TEST(MainWindowModel, DoubleClickZoomsOnTheBorderAndNameBarOnly)
{
    FakeGridHost host(12, {900, 600});
    MainWindowModel model(host);
    load(model, host);
    model.switchLayout(9);
    model.changeMonitorViewContentToPage(1, 1); // slot 10
    // Offset of the tile pane in window coordinates; doubleClickZoom receives both the window
    // point and this offset.
    const Point pane{310, 0};
    // Slot 10 is position 1 of layout 9: the top middle tile.
    const Rect R = rectOf(host, 9, 1);
    // Converts a point given in the tile's own coordinates into window coordinates: pane offset
    // plus the tile's origin plus the point.
    auto at = [&](double x, double y) { return Point{pane.x + R.x + x, pane.y + R.y + y}; };

    // Points inside the picture, even 2.5 in from its corner, do not zoom. Points 10 or 25 below
    // the tile's far edge in y, or 1 to 1.5 from a side edge, zoom.
    struct Case {
        const char *what;
        Point point;
        bool zooms;
    } cases[] = {
        {"picture centre", at(R.width / 2, R.height / 2), false},
        {"just inside the picture's bottom-left corner", at(2.5, 2.5), false},
        {"name bar", at(R.width / 2, R.height - 10), true},
        {"just above the picture", at(R.width / 2, R.height - 25), true},
        {"left border", at(1, R.height / 2), true},
        {"right border", at(R.width - 1.5, R.height / 2), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh model: a zoom records the layout it came from, and a second
        // double-click on the same model would zoom back out instead.
        MainWindowModel fresh(host);
        load(fresh, host);
        fresh.switchLayout(9);
        fresh.changeMonitorViewContentToPage(1, 1);
        const auto target = fresh.doubleClickZoom(c.point, 10, -1, pane);
        EXPECT_EQ(target.has_value(), c.zooms);
        if (c.zooms) {
            // The zoom target is layout 1, and the model remembers layout 9 for the way back.
            EXPECT_EQ(*target, 1);
            EXPECT_EQ(fresh.originLayoutNumber(), 9);
        }
    }

    // Zoom in, then out again on the page of the tile.
    const auto in = model.doubleClickZoom(at(R.width / 2, R.height - 10), 10, -1, pane);
    ASSERT_EQ(in, 1);
    // Layout 1 shows only the selected slot 10.
    model.switchLayout(*in);
    EXPECT_EQ(host.shownList(), (Ids{10}));
    const Rect whole = rectOf(host, 1, 0);
    // In layout 1 the tile covers the whole grid. A point 5 below its far edge hits the name bar
    // and returns the remembered layout 9, and the memory is cleared to -1.
    const auto out = model.doubleClickZoom({pane.x + whole.width / 2, pane.y + whole.height - 5}, 10, -1, pane);
    ASSERT_EQ(out, 9);
    EXPECT_EQ(model.originLayoutNumber(), -1);
    // Slot 10 lies on page 1 of layout 9, which holds channels 9 to 11 of the 12.
    model.switchLayout(*out);
    EXPECT_EQ(model.currentSelectedPage(), 1);
    EXPECT_EQ(host.shownList(), (Ids{9, 10, 11}));
}

TEST(MainWindowModel, OneChannelZoomEndsZoomOnTheOtherTiles)
{
    // Runs once with one-channel digital zoom on and once with it off.
    for (const bool oneChannel : {true, false}) {
        SCOPED_TRACE(oneChannel);
        FakeGridHost host(6);
        MainWindowModel model(host);
        load(model, host);
        model.setOneChannelDigitalZoom(oneChannel);
        model.switchLayout(4);
        model.userChangedSelection(1, 1);
        // The host reports channels 0, 1 and 5 as cropping when crop mode is announced. With
        // one-channel zoom only the selected channel 1 keeps its crop; without it, all three stay.
        host.cropping = {0, 1, 5};
        model.cropModeEnabledNotify();
        EXPECT_EQ(host.cropping, (oneChannel ? std::set<std::int64_t>{1} : std::set<std::int64_t>{0, 1, 5}));
    }
}

TEST(MainWindowModel, PermissionLossAndRegainRenumbersAndFollowsTheStream)
{
    FakeGridHost host(6);
    MainWindowModel model(host);
    // Unauthorized channels are hidden, so a permission change refilters the list.
    load(model, host, false, true);
    model.switchLayout(4);
    ASSERT_EQ(host.runningList(), (Ids{0, 1, 2, 3}));

    host.access[1].mMonitorPermission = false;
    // Channel 1 leaves the filtered list with -1, and channels 2 to 5 move down by one, so page 0
    // now shows and streams 0, 2, 3 and 4.
    model.monitorPermissionChanged(1);
    EXPECT_EQ(model.filteredViewArray(), (Ids{0, 2, 3, 4, 5}));
    EXPECT_EQ(model.tile(1)->filteredIndex, -1);
    EXPECT_EQ(model.tile(1)->filteredChannelIndex, -1);
    for (std::int64_t ch : {2, 3, 4, 5}) {
        EXPECT_EQ(model.tile(ch)->filteredIndex, ch - 1);
        EXPECT_EQ(model.tile(ch)->filteredChannelIndex, ch - 1);
    }
    EXPECT_EQ(host.shownList(), (Ids{0, 2, 3, 4}));
    EXPECT_EQ(host.runningList(), (Ids{0, 2, 3, 4}));

    host.access[1].mMonitorPermission = true;
    // Regaining permission restores the original numbering and page 0's first four channels.
    model.monitorPermissionChanged(1);
    EXPECT_EQ(model.filteredViewArray(), (Ids{0, 1, 2, 3, 4, 5}));
    for (std::int64_t ch = 0; ch < 6; ++ch)
        EXPECT_EQ(model.tile(ch)->filteredIndex, ch);
    EXPECT_EQ(host.shownList(), (Ids{0, 1, 2, 3}));
    EXPECT_EQ(host.runningList(), (Ids{0, 1, 2, 3}));

    // With unauthorized channels shown the tile stays but its stream stops.
    FakeGridHost shownAnyway(6);
    MainWindowModel kept(shownAnyway);
    // load's defaults list unauthorized channels, so the list and the page stay as they were; only
    // channel 1's stream stops.
    load(kept, shownAnyway);
    kept.switchLayout(4);
    shownAnyway.access[1].mMonitorPermission = false;
    kept.monitorPermissionChanged(1);
    EXPECT_EQ(shownAnyway.shownList(), (Ids{0, 1, 2, 3}));
    EXPECT_EQ(shownAnyway.runningList(), (Ids{0, 2, 3}));
}

TEST(MainWindowModel, PermissionDropClampsTheSelectionAndMissingTilesAreSkipped)
{
    FakeGridHost host(4);
    MainWindowModel model(host);
    load(model, host, false, true);
    model.switchLayout(4);
    // Selects the last of the four slots, channel 3.
    model.userChangedSelection(3, 3);
    host.access[3].mMonitorPermission = false;
    // The filtered list shrinks to three entries, so slot 3 no longer exists. The selection clamps
    // to slot 2, channel 2, whose tile is coloured, while channel 3's mark goes off.
    model.monitorPermissionChanged(3);
    EXPECT_EQ(model.currentSelectedWindow(), 2);
    EXPECT_EQ(model.currSelectedWindowController(), 2);
    EXPECT_TRUE(host.colourSelected[2]);
    EXPECT_FALSE(host.selectionMark[3]);

    // A channel that arrived after load has no tile: only the page is shown again.
    host.access.push_back({true, true, true});
    // Neither channel 4 nor -1 has a tile; each call only shows page 0 again, still without
    // channel 3.
    model.monitorPermissionChanged(4);
    model.monitorPermissionChanged(-1);
    EXPECT_EQ(host.shownList(), (Ids{0, 1, 2}));
}

TEST(MainWindowModel, RefilterFollowsTheSelectedTileOrKeepsItsSlot)
{
    // Six channels with unconfigured ones hidden, layout 4: select a channel, take cameras away,
    // refilter, then check the selected slot and its page.
    struct Case {
        const char *what;
        std::int64_t selectedChannel;
        Ids loseCamera;
        std::int64_t expectedSlot;
    } cases[] = {
        {"the selected tile moves up", 5, {1, 2}, 3},
        {"the selected tile leaves: its slot stays", 4, {4}, 4},
        {"the kept slot is beyond the list: clamped", 5, {0, 2, 5}, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FakeGridHost host(6);
        MainWindowModel model(host);
        load(model, host, true, false);
        model.switchLayout(4);
        model.userChangedSelection(c.selectedChannel, c.selectedChannel);
        for (auto ch : c.loseCamera)
            host.access[std::size_t(ch)].isSettingAble = false;
        // Selecting 5 and losing 1 and 2 leaves 0, 3, 4, 5, with channel 5 at slot 3. Losing the
        // selected 4 keeps slot 4, which now holds 5. Losing 0, 2 and 5 leaves three entries, so
        // slot 5 clamps to 2.
        model.refilterKeepingSelection();
        EXPECT_EQ(model.currentSelectedWindow(), c.expectedSlot);
        // The page follows the slot: slot / 4 in layout 4.
        EXPECT_EQ(model.currentSelectedPage(), c.expectedSlot / 4);
    }
}

TEST(MainWindowModel, RelayoutPlacesTheShownPageAgainWithoutStreamChanges)
{
    FakeGridHost host(6, {800, 600});
    MainWindowModel model(host);
    load(model, host);
    model.switchLayout(4);
    const int starts = host.starts, stops = host.stops;
    // The grid grows to 1000 by 500 without the model being told; relayoutShownPage recomputes
    // frames from the new size, so position 3 of layout 4 becomes 500, 0, 500 by 250.
    host.grid_ = {1000, 500};
    model.relayoutShownPage();
    EXPECT_EQ(host.frames[3], (Rect{500, 0, 500, 250}));
    // relayoutCurrentPage shows the same page again without stopping or starting any stream.
    model.relayoutCurrentPage();
    EXPECT_EQ(host.shownList(), (Ids{0, 1, 2, 3}));
    EXPECT_EQ(host.starts, starts);
    EXPECT_EQ(host.stops, stops);
}

TEST(MainWindowModel, PlaybackFilterUsesThePlaybackRight)
{
    FakeGridHost host(5);
    host.access[1].mPlaybackAuthorization = false;
    host.access[3].isSettingAble = false;
    MainWindowModel model(host);
    // Both settings off hides channel 3 from both lists. The playback list also drops channel 1
    // for its missing playback right, leaving 0, 2 and 4; index 3 is past its end.
    load(model, host, false, false);
    EXPECT_EQ(model.getPlaybackChannelCount(), 3);
    EXPECT_EQ(model.getPlaybackChannelAtIndex(0), 0);
    EXPECT_EQ(model.getPlaybackChannelAtIndex(1), 2);
    EXPECT_EQ(model.getPlaybackChannelAtIndex(2), 4);
    EXPECT_EQ(model.getPlaybackChannelAtIndex(3), std::nullopt);
    // The live list is 0, 1, 2, 4, since it drops only channel 3, so channel 4 is at index 3.
    EXPECT_EQ(model.getFilteredChannelIndexOf(4), 3) << "the live filter ignores the playback right";
}

TEST(MainWindowModel, SequenceStepsToTheNextPageOfThePagedListAndWraps)
{
    struct Case {
        const char *name;
        int channels;
        Ids unPermitted;            // shown only while unauthorized channels are
        bool showUnPermitted;
        std::int64_t layout, page;
        std::int64_t permittedLater; // -1: none; else its permission comes after the page was shown
        std::int64_t next;
    } cases[] = {
        {"first page of three", 10, {}, true, 4, 0, -1, 1},
        {"middle page", 10, {}, true, 4, 1, -1, 2},
        {"last page wraps to the first", 10, {}, true, 4, 2, -1, 0},
        {"one page only", 10, {}, true, 16, 0, -1, 0},
        {"layout 1 steps channel by channel", 3, {}, true, 1, 1, -1, 2},
        {"filter on: the filtered list's pages", 9, {4}, false, 4, 1, -1, 0},
        {"filter off: every channel's pages", 9, {4}, true, 4, 1, -1, 2},
        {"no channel passes", 3, {0, 1, 2}, false, 4, 0, -1, 0},
        // The page count follows the list as it is now, not as it was shown.
        {"a channel admitted later adds a page", 9, {4}, false, 4, 1, 4, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeGridHost host(c.channels);
        for (auto i : c.unPermitted)
            host.access[std::size_t(i)].mMonitorPermission = false;
        MainWindowModel model(host);
        load(model, host, c.showUnPermitted, true);
        model.switchLayout(c.layout);
        model.changeMonitorViewContentToPage(c.page, 0);
        // Admitting channel 4 after page 1 was shown turns 8 listed channels and 2 pages into 9
        // and 3, so page 1 steps to 2 instead of wrapping.
        if (c.permittedLater >= 0) {
            host.access[std::size_t(c.permittedLater)].mMonitorPermission = true;
            model.monitorPermissionChanged(c.permittedLater);
        }
        // The expected values follow (page + 1) modulo the page count as it is now, or 0 with no
        // pages. 3 pages wrap 2 to 0, 8 filtered channels give 2 pages, and 9 unfiltered give 3.
        EXPECT_EQ(model.nextSequentialPage(), c.next);
    }
}

// The page selector lists the model's pages and shows its page whatever
// changed them: the model tells its host once an operation is done, and only
// when the number of pages or the page shown differs from what it last told.
TEST(MainWindowModel, ThePageSelectorIsToldOfEveryChangeOfThePagesByAnyRoad)
{
    using Pages = std::pair<std::int64_t, std::int64_t>; // number of pages, page shown
    using Change = std::function<void(MainWindowModel &, FakeGridHost &)>;
    // Builds a change that sets one channel's monitor permission on the host and then tells the
    // model which channel changed.
    const auto permit = [](std::int64_t channel, bool permitted) {
        return [=](MainWindowModel &model, FakeGridHost &host) {
            host.access[std::size_t(channel)].mMonitorPermission = permitted;
            model.monitorPermissionChanged(channel);
        };
    };
    // Each case loads, shows the page of selectedSlot with that slot selected, then applies change
    // and compares what the page selector was told with the model's state.
    struct Case {
        const char *road;
        int channels;
        Ids unPermitted;
        bool showUnPermitted, showUnSet;
        std::int64_t layout, selectedSlot; // the page of that slot is shown first
        Change change;
        std::optional<Pages> told; // nothing told when empty
    } cases[] = {
        {"a live permission given later adds a page", 9, {4}, false, true, 4, 4, permit(4, true), Pages{3, 1}},
        {"a live permission withdrawn takes the last page and the selection with it", 5, {}, false, true, 4, 4,
         permit(4, false), Pages{1, 0}},
        {"a permission change while unauthorized channels are listed changes no page", 5, {}, true, true, 4, 4,
         permit(4, false), std::nullopt},
        {"channels that lose their camera take a page", 6, {}, true, false, 4, 5,
         [](MainWindowModel &model, FakeGridHost &host) {
             // Losing channels 1 and 2 leaves 4 of 6 listed, so one page, and the selected channel
             // 5 moves from slot 5 to slot 3 on page 0.
             host.access[1].isSettingAble = host.access[2].isSettingAble = false;
             model.refilterKeepingSelection();
         },
         Pages{1, 0}},
        {"new filter settings", 6, {1}, true, true, 4, 4,
         [](MainWindowModel &model, FakeGridHost &) { model.changeFilterSettings(false, true); }, Pages{2, 0}},
        {"a layout switch", 10, {}, true, true, 4, 9,
         [](MainWindowModel &model, FakeGridHost &) { model.switchLayout(9); }, Pages{2, 1}},
        {"the sequence steps on", 10, {}, true, true, 4, 8,
         [](MainWindowModel &model, FakeGridHost &) {
             // From page 2 of 3 the sequence wraps to page 0.
             model.changeMonitorViewContentToPage(model.nextSequentialPage(), 0);
         },
         Pages{3, 0}},
        {"the display order reset shows the selected channel's page", 8, {}, true, true, 4, 1,
         [](MainWindowModel &model, FakeGridHost &) {
             // Slots 5 and 1 swap, so the selected slot 1 holds channel 5; the reset puts channel
             // 5 back at slot 5, page 1 of 2.
             model.exchangeTiles(5, 1);
             model.resetDisplayOrder();
         },
         Pages{2, 1}},
        {"a tile selected on another page, then its page shown", 10, {}, true, true, 4, 0,
         [](MainWindowModel &model, FakeGridHost &) {
             // Selecting channel 9 while page 1 is shown is followed by showing its page; only the
             // final state, page 2 of 3, is reported, once.
             model.userChangedSelection(9, 9);
             model.showPageOfSelection();
         },
         Pages{3, 2}},
        {"a click on a tile of the page", 10, {}, true, true, 4, 4,
         [](MainWindowModel &model, FakeGridHost &) { model.userChangedSelection(6, 6); }, std::nullopt},
        {"the page shown chosen again", 10, {}, true, true, 4, 4,
         [](MainWindowModel &model, FakeGridHost &) { model.changeMonitorViewContentToPage(1, 0); }, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.road);
        FakeGridHost host(c.channels);
        for (auto ch : c.unPermitted)
            host.access[std::size_t(ch)].mMonitorPermission = false;
        MainWindowModel model(host);
        load(model, host, c.showUnPermitted, c.showUnSet);
        model.switchLayout(c.layout);
        // Page and tile within it come from the slot, e.g. slot 9 in layout 4 is page 2, tile 1.
        model.changeMonitorViewContentToPage(c.selectedSlot / c.layout, c.selectedSlot % c.layout);
        // Setting up already reported its state; the reports are cleared so only those caused by
        // the change are compared.
        ASSERT_FALSE(host.pageReports.empty());
        ASSERT_EQ(host.pageReports.back(), Pages(model.numberOfPages(), model.currentSelectedPage()));
        host.pageReports.clear();

        // Worked examples: 9 channels with 4 hidden list 8, 2 pages, and admitting 4 makes 3.
        // Withdrawing channel 4 of 5 leaves one page and clamps the selection from slot 4 to 3,
        // page 0.
        c.change(model, host);
        if (c.told) {
            EXPECT_EQ(host.pageReports, std::vector<Pages>{*c.told}) << "told once, when the change is complete";
            EXPECT_EQ(*c.told, Pages(model.numberOfPages(), model.currentSelectedPage()));
        } else {
            EXPECT_TRUE(host.pageReports.empty());
        }
    }
}

TEST(MainWindowModel, ThePageSelectorOfAWindowWithoutPagesIsToldSo)
{
    // No channel passes the filter: no page, and page 0 is the one shown.
    FakeGridHost host(3);
    for (auto &a : host.access)
        a.mMonitorPermission = false;
    MainWindowModel model(host);
    load(model, host, false, true);
    ASSERT_FALSE(host.pageReports.empty());
    // Zero pages with page 0 shown is reported rather than left unsaid.
    EXPECT_EQ(host.pageReports.back(), (std::pair<std::int64_t, std::int64_t>{0, 0}));

    FakeGridHost none(0);
    MainWindowModel empty(none);
    // makeTiles alone, before any filter or page call, already reports 0 pages on page 0, exactly
    // once.
    empty.makeTiles(0);
    EXPECT_EQ(none.pageReports, (std::vector<std::pair<std::int64_t, std::int64_t>>{{0, 0}}))
        << "told even when the first state has no page";
}
