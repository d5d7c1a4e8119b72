/*
 * Checks how MainWindowModel resets a display order changed by exchanging tiles, and how the
 * selected slot survives filter changes. PagedGrid builds a model over a FakeGridHost as the
 * window does at load, with every channel listed, then switches to the requested layout.
 * walkAllPages shows each page in turn and collects its channels in slot order. The tests compare
 * the model's unfiltered order, the paged list and the selected slot and page with values worked
 * out from the swaps and the hidden channels.
 */
#include "FakeGridHost.h"
#include "ui/mainwindow/MainWindowModel.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace wp::ui;
using wp::test::FakeGridHost;
using Ids = std::vector<std::int64_t>;

namespace {

struct PagedGrid {
    // host is declared before model, so it is constructed first and the model receives a fully
    // built host.
    explicit PagedGrid(int channels, std::int64_t layout = 4) : host(channels), model(host)
    {
        model.makeTiles(host.channelCount());
        model.setFilterSettings(true, true);
        model.updateFilteredArray();
        model.showFirstPage();
        model.switchLayout(layout);
    }

    // Every slot of the paged list shown exactly once across the pages, in
    // the order of the slots.
    Ids walkAllPages()
    {
        Ids seen;
        for (std::int64_t page = 0; page < model.numberOfPages(); ++page) {
            model.changeMonitorViewContentToPage(page, 0);
            Ids shown = host.shownList();
            // shownList gives channel numbers; sorting them by each tile's slot puts a page in
            // display order, so a slot shown twice or skipped shows up in the result.
            std::sort(shown.begin(), shown.end(), [&](auto a, auto b) {
                return model.slotOf(*model.tile(a)) < model.slotOf(*model.tile(b));
            });
            seen.insert(seen.end(), shown.begin(), shown.end());
        }
        return seen;
    }

    FakeGridHost host;
    MainWindowModel model;
};

} // namespace

TEST(MainWindowOrder, ResetWithTheFilterOnPutsEveryTileBackSoNoSlotIsSharedLater)
{
    PagedGrid g(8);
    ASSERT_TRUE(g.model.exchangeTiles(2, 5));
    // Slots 2 and 5 swap their channels.
    EXPECT_EQ(g.model.monitorViewArray(), (Ids{0, 1, 5, 3, 4, 2, 6, 7}));

    // Channel 2 loses its camera and unconfigured channels are hidden.
    g.host.access[2].isSettingAble = false;
    g.model.changeFilterSettings(true, false);
    // With channel 2 hidden the filtered list is 0, 1, 5, 3, 4, 6, 7, so filtered slot 2 holds
    // channel 5.
    g.model.userChangedSelection(2, 2); // channel 5, at slot 2 of the filtered list
    g.model.resetDisplayOrder();
    EXPECT_EQ(g.model.pagedList(), (Ids{0, 1, 3, 4, 5, 6, 7}));
    // The selected channel stays selected at its channel-order slot.
    EXPECT_EQ(g.model.currentSelectedWindow(), 4);
    EXPECT_EQ(g.model.currentSelectedPage(), 1);
    EXPECT_TRUE(g.host.colourSelected[5]);

    // Listing every channel again must give plain channel order: the reset put hidden channel 2
    // back as well, so channels 2 and 5 cannot both claim slot 2.
    g.model.changeFilterSettings(true, true);
    EXPECT_EQ(g.model.monitorViewArray(), (Ids{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(g.walkAllPages(), (Ids{0, 1, 2, 3, 4, 5, 6, 7}));
    for (std::int64_t c = 0; c < 8; ++c)
        EXPECT_EQ(g.model.tile(c)->windowIndex, c);
    // The tiles whose slots changed were told.
    EXPECT_EQ(g.host.reported[2].windowIndex, 2);
    EXPECT_EQ(g.host.reported[5].windowIndex, 5);
}

TEST(MainWindowOrder, ResetWithTheFilterOffFollowsTheSelectedChannel)
{
    PagedGrid g(6);
    // The two swaps give the order 5, 4, 2, 3, 1, 0, so slot 5 holds channel 0.
    g.model.exchangeTiles(0, 5);
    g.model.exchangeTiles(1, 4);
    g.model.userChangedSelection(5, 5); // channel 0
    g.model.changeMonitorViewContentToPage(1, 1);
    // The reset brings channel 0 back to slot 0, and the selection and the page shown follow it to
    // page 0.
    g.model.resetDisplayOrder();
    EXPECT_EQ(g.model.monitorViewArray(), (Ids{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(g.model.currentSelectedWindow(), 0);
    EXPECT_EQ(g.model.currentSelectedPage(), 0);
    EXPECT_EQ(g.host.shownList(), (Ids{0, 1, 2, 3}));
}

TEST(MainWindowOrder, FilterSettingsKeepTheSelectionOrClampIt)
{
    struct Case {
        const char *what;
        Ids withoutPermission;
        std::int64_t selectedChannel;
        bool showUnPermitted;
        std::int64_t slot, page;
        Ids shown;
    } cases[] = {
        {"the selected channel passes and moves up", {1, 2}, 5, false, 3, 0, {0, 3, 4, 5}},
        {"the selected channel is hidden: its slot number stays", {4}, 4, false, 4, 1, {5}},
        {"hidden and beyond the new list: the last tile", {3, 4, 5}, 5, false, 2, 0, {0, 1, 2}},
        {"nothing passes: slot 0 and no tile shown", {0, 1, 2, 3, 4, 5}, 3, false, 0, 0, {}},
        {"the filter goes off: the tile's unfiltered slot", {}, 4, true, 4, 1, {4, 5}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PagedGrid g(6);
        g.model.userChangedSelection(c.selectedChannel, c.selectedChannel);
        for (auto ch : c.withoutPermission)
            g.host.access[std::size_t(ch)].mMonitorPermission = false;
        // Six channels in layout 4. Hiding 1 and 2 leaves 0, 3, 4, 5, with channel 5 at slot 3.
        // Hiding 3, 4 and 5 leaves three entries, clamping slot 5 to 2. With nothing listed the
        // slot is 0 and no tile is shown.
        g.model.changeFilterSettings(c.showUnPermitted, true);
        EXPECT_EQ(g.model.bUseCahnnelFilter(), !c.showUnPermitted);
        EXPECT_EQ(g.model.currentSelectedWindow(), c.slot);
        EXPECT_EQ(g.model.currentSelectedPage(), c.page);
        EXPECT_EQ(g.host.shownList(), c.shown);
    }
}
