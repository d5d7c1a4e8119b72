#pragma once

#include "ui/common/Geometry.h"
#include "ui/mainwindow/MainWindowModelHost.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

// The main window's grid as plain logic: one live tile per channel with its
// four indices, the channel filter, layouts and pages, the selection, the
// tile rectangles, the audio-reset flag, and the admission and removal of a
// tile when its channel's live permission changes. It drives the tiles only
// through its host, so every rule here runs without a window, and it tells
// the host whenever the number of pages or the page shown changes, whatever
// changed it, so the page selector never keeps pages of its own.
//
// Terms: the paged list is the filtered list while the filter is in force,
// else the unfiltered one; a tile's slot is its position in the paged list;
// slot s lies on page s / L at position s % L (L = currentLayoutNumber).
//
// Threads: main thread only. The host is not owned and outlives the model.
namespace wp::ui {

class MainWindowModel {
public:
    explicit MainWindowModel(MainWindowModelHost &host);

    // One tile per channel 0 ... count - 1, in channel order, outside the
    // filtered order until the filter is built.
    void makeTiles(std::int64_t count);

    // --- Filter settings ("show_channel_without_permission", "show_channel_not_set") ---
    void setFilterSettings(bool showUnPermittedChannels, bool showUnSetChannels);
    bool bShowUnPermittedChannels() const { return bShowUnPermittedChannels_; }
    bool bShowUnSetChannels() const { return bShowUnSetChannels_; }
    bool bUseCahnnelFilter() const { return bUseCahnnelFilter_; }
    // "one_channel_digital_zoom"
    void setOneChannelDigitalZoom(bool on) { bOneChannelDigitalZoom_ = on; }
    bool bOneChannelDigitalZoom() const { return bOneChannelDigitalZoom_; }

    bool passesLiveFilter(std::int64_t channelIndex) const;
    bool passesPlaybackFilter(std::int64_t channelIndex) const;
    // Rebuilds the filtered list from the unfiltered order, numbering the
    // passing tiles in that order and in channel order.
    void updateFilteredArray();
    // Passing channels with an index below `channelIndex`.
    std::int64_t getFilteredChannelIndexOf(std::int64_t channelIndex) const;
    std::int64_t getPlaybackChannelCount() const;
    // The channel index of the `row`-th channel to pass the playback filter.
    std::optional<std::int64_t> getPlaybackChannelAtIndex(std::int64_t row) const;

    // --- Lists, indices, pages ---
    // Channel indices, ordered by windowIndex / by filteredIndex.
    const std::vector<std::int64_t> &monitorViewArray() const { return monitorViewArray_; }
    const std::vector<std::int64_t> &filteredViewArray() const { return filteredViewArray_; }
    const std::vector<std::int64_t> &pagedList() const;
    std::optional<GridTile> tile(std::int64_t channelIndex) const;
    std::int64_t slotOf(const GridTile &tile) const;
    // numberOfItemsInComboBox: pages of the paged list in the current layout.
    std::int64_t numberOfPages() const;

    std::int64_t currentLayoutNumber() const { return currentLayoutNumber_; }
    std::int64_t currentSelectedPage() const { return currentSelectedPage_; }
    std::int64_t currentSelectedWindow() const { return currentSelectedWindow_; }
    std::int64_t originLayoutNumber() const { return originLayoutNumber_; }
    void setOriginLayoutNumber(std::int64_t layout) { originLayoutNumber_ = layout; }
    // The tile that carries the selection mark, if any ever did.
    std::optional<std::int64_t> currSelectedWindowController() const { return currSelectedWindowController_; }

    // --- Geometry ---
    // The rectangle of position k in layout L of the live or playback grid,
    // in the grid area's bottom-left coordinates.
    Rect getRectForLayout(std::int64_t layout, std::int64_t position, bool live) const;

    // --- Showing pages and selecting ---
    // The first page when the window loads (layout 1, page 0, slot 0): from
    // the filtered list, or from the unfiltered one when nothing passes.
    void showFirstPage();
    // Shows page p, starting the streams of its tiles that may run and
    // stopping all others, and selects position k of it.
    void changeMonitorViewContentToPage(std::int64_t page, std::int64_t position);
    // The page the sequential paging shows next: the one after the current
    // page, or the first after the last (and when there is none).
    std::int64_t nextSequentialPage() const;
    // Sets the layout (a positive tile count) and shows the selection's page.
    void switchLayout(std::int64_t layout);
    // Shows the page of the selection in the current layout.
    void showPageOfSelection();
    // Selects the slot the click names (unfiltered and filtered slot).
    void userChangedSelection(std::int64_t windowSlot, std::int64_t filteredSlot);
    void disableViewWindowAudio();
    // Lays the shown page out again at the grid's present size; no stream
    // starts or stops.
    void relayoutShownPage();
    // The paged list's tiles of the current page placed anew, all others
    // hidden; no stream starts or stops.
    void relayoutCurrentPage();

    // The double-click zoom: `point` in window coordinates, `paneOrigin` the
    // origin of the grid pane in them. The layout to switch to, when the
    // point lies outside the tile's picture area; the zoom memory
    // (originLayoutNumber) is updated.
    std::optional<std::int64_t> doubleClickZoom(Point point, std::int64_t windowSlot, std::int64_t filteredSlot,
                                                Point paneOrigin);

    // True once after every change of the selected tile: the next audio
    // frame must rebuild the audio output.
    bool takeAudioReset();

    // A tile switched its digital zoom on: with one-channel zoom, every other
    // tile of the paged list that zooms stops.
    void cropModeEnabledNotify();

    // --- Channel changes ---
    // The channel's live permission changed: its tile enters or leaves the
    // filtered order, the current page is shown again and the tile's stream
    // follows the permission.
    void monitorPermissionChanged(std::int64_t channelIndex);
    // Channels were set up or lost their camera: the filtered order is built
    // anew, the selection follows its tile (or keeps its slot) and its page
    // is shown.
    void refilterKeepingSelection();

    // The channel's tile is one of the current page's (positions that exist only).
    bool isChannelOnCurrentPage(std::int64_t channelIndex) const;

    // --- Order changes ---
    // The channel of the tile at `slot` of the paged list, if a tile fills it.
    std::optional<std::int64_t> channelAtSlot(std::int64_t slot) const;
    // The tile of `pickedChannel` and the tile at `targetSlot` of the paged
    // list trade their filtered and unfiltered slots, and the moved tile is
    // selected there. Views are placed anew (a tile moved off the page is
    // hidden); no stream starts or stops. False, and nothing changes, when
    // either tile has no slot now or both are the same.
    bool exchangeTiles(std::int64_t pickedChannel, std::int64_t targetSlot);
    // Every tile back in channel order, the hidden ones included; the
    // selected channel stays selected and its page is shown.
    void resetDisplayOrder();
    // New "show" settings: the filter is rebuilt, the selected tile is
    // followed to its new slot (or its slot number kept, clamped to the new
    // list) and its page shown.
    void changeFilterSettings(bool showUnPermittedChannels, bool showUnSetChannels);

private:
    // Held by every operation that may change the number of pages or the
    // page shown; once the outermost one is done, the host hears of a change,
    // and never of a state half made.
    class PagesReport {
    public:
        explicit PagesReport(MainWindowModel &model);
        ~PagesReport();
        PagesReport(const PagesReport &) = delete;
        PagesReport &operator=(const PagesReport &) = delete;

    private:
        MainWindowModel &model_;
    };

    GridTile &tileRef(std::int64_t channelIndex) { return tiles_[std::size_t(channelIndex)]; }
    const GridTile &tileRef(std::int64_t channelIndex) const { return tiles_[std::size_t(channelIndex)]; }
    bool hasTile(std::int64_t channelIndex) const;
    void setIndices(GridTile &tile, std::int64_t filteredIndex, std::int64_t filteredChannelIndex);
    bool mayStream(std::int64_t channelIndex) const;
    void admit(GridTile &tile);
    void drop(GridTile &tile);
    void clampSelection();
    void placeTile(std::int64_t channelIndex, std::int64_t position);
    void refilterKeepingSelection(std::optional<std::int64_t> selected);
    std::optional<std::int64_t> selectedChannel() const;
    void setAllIndices(GridTile &tile, std::int64_t windowIndex, std::int64_t filteredIndex);
    void sortLists();

    MainWindowModelHost &host_;
    std::vector<GridTile> tiles_; // by channel index
    std::vector<std::int64_t> monitorViewArray_;
    std::vector<std::int64_t> filteredViewArray_;
    // The tiles the last page display showed, with their positions.
    std::vector<std::pair<std::int64_t, std::int64_t>> shownTiles_;

    std::int64_t currentLayoutNumber_ = 1;
    std::int64_t currentSelectedPage_ = 0;
    std::int64_t currentSelectedWindow_ = 0;
    std::int64_t originLayoutNumber_ = -1;
    std::optional<std::int64_t> currSelectedWindowController_;
    bool bChangedAudioChannel_ = false;

    bool bShowUnPermittedChannels_ = true;
    bool bShowUnSetChannels_ = true;
    bool bUseCahnnelFilter_ = false;
    bool bOneChannelDigitalZoom_ = false;

    int pagesReportDepth_ = 0;
    // The number of pages and the page shown, as the host was last told them.
    std::optional<std::pair<std::int64_t, std::int64_t>> reportedPages_;
};

} // namespace wp::ui
