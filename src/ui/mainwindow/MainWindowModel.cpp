/*
 * Keeps the grid's tiles and their orderings as plain data, and pushes every visible effect
 * through the host: showing, hiding, starting, stopping, colouring and re-indexing tiles. tiles_
 * is indexed by channel. monitorViewArray_ and filteredViewArray_ hold channel indices ordered by
 * each tile's windowIndex and filteredIndex. pagedList picks one of the two by bUseCahnnelFilter_,
 * so slot lookups and page cutting read the same list. Operations that can change the page count
 * or the shown page hold a PagesReport, which counts nesting and tells the host only when the
 * outermost holder ends and the pair differs from the last one sent.
 */
#include "ui/mainwindow/MainWindowModel.h"

#include <algorithm>

namespace wp::ui {

MainWindowModel::MainWindowModel(MainWindowModelHost &host) : host_(host) {}

MainWindowModel::PagesReport::PagesReport(MainWindowModel &model) : model_(model)
{
    // Nested holders only count up; the report waits for the outermost destructor.
    ++model_.pagesReportDepth_;
}

MainWindowModel::PagesReport::~PagesReport()
{
    // Inner holders return here. changeFilterSettings, which nests setFilterSettings,
    // refilterKeepingSelection and changeMonitorViewContentToPage, therefore reports once. The
    // pair is read after the whole operation: 10 listed tiles in layout 4 give 3 pages.
    if (--model_.pagesReportDepth_ > 0)
        return;
    const std::pair<std::int64_t, std::int64_t> pages{model_.numberOfPages(), model_.currentSelectedPage_};
    // The first report always goes out, because an empty reportedPages_ never equals a pair; after
    // that only real changes reach the host.
    if (model_.reportedPages_ == pages)
        return;
    model_.reportedPages_ = pages;
    model_.host_.pagesChanged(pages.first, pages.second);
}

void MainWindowModel::makeTiles(std::int64_t count)
{
    // Held because clearing the lists changes the page count.
    const PagesReport report(*this);
    tiles_.clear();
    monitorViewArray_.clear();
    filteredViewArray_.clear();
    for (std::int64_t i = 0; i < count; ++i) {
        // Each tile starts with the indices {i, i, -1, -1}. monitorViewArray_ is in channel order,
        // while filteredViewArray_ stays empty, so no tile has a filtered slot yet.
        tiles_.push_back({i, i, -1, -1});
        monitorViewArray_.push_back(i);
    }
}

bool MainWindowModel::hasTile(std::int64_t channelIndex) const
{
    // tileRef does no bounds check, so callers with an outside index test here first.
    return channelIndex >= 0 && channelIndex < std::int64_t(tiles_.size());
}

std::optional<GridTile> MainWindowModel::tile(std::int64_t channelIndex) const
{
    if (!hasTile(channelIndex))
        return std::nullopt;
    return tileRef(channelIndex);
}

void MainWindowModel::setIndices(GridTile &tile, std::int64_t filteredIndex, std::int64_t filteredChannelIndex)
{
    // Skips the host call when nothing moves, so a filter rebuild notifies only the tiles whose
    // numbers changed.
    if (tile.filteredIndex == filteredIndex && tile.filteredChannelIndex == filteredChannelIndex)
        return;
    tile.filteredIndex = filteredIndex;
    tile.filteredChannelIndex = filteredChannelIndex;
    host_.tileIndicesChanged(tile);
}

// --- Filter ---

void MainWindowModel::setFilterSettings(bool showUnPermittedChannels, bool showUnSetChannels)
{
    const PagesReport report(*this);
    bShowUnPermittedChannels_ = showUnPermittedChannels;
    bShowUnSetChannels_ = showUnSetChannels;
    // The filter is in force unless both kinds of hidden channels are shown: (true, true) turns it
    // off, and any false turns it on. This switches pagedList, hence the report.
    bUseCahnnelFilter_ = !(showUnPermittedChannels && showUnSetChannels);
}

bool MainWindowModel::passesLiveFilter(std::int64_t channelIndex) const
{
    const ChannelAccess access = host_.channelAccess(channelIndex);
    // Each missing property must be allowed by its show flag: an unset channel needs
    // bShowUnSetChannels_, and one without live permission needs bShowUnPermittedChannels_.
    return (bShowUnSetChannels_ || access.isSettingAble) && (bShowUnPermittedChannels_ || access.mMonitorPermission);
}

bool MainWindowModel::passesPlaybackFilter(std::int64_t channelIndex) const
{
    const ChannelAccess access = host_.channelAccess(channelIndex);
    // The same rule, with playback authorization in place of live permission.
    return (bShowUnSetChannels_ || access.isSettingAble) &&
           (bShowUnPermittedChannels_ || access.mPlaybackAuthorization);
}

void MainWindowModel::updateFilteredArray()
{
    const PagesReport report(*this);
    filteredViewArray_.clear();
    // Walks the unfiltered order, so filtered numbers follow it. With the order 2, 0, 1 and
    // channel 0 failing, channel 2 gets 0, channel 1 gets 1, and channel 0 gets -1, -1.
    for (const std::int64_t channelIndex : monitorViewArray_) {
        GridTile &tile = tileRef(channelIndex);
        if (passesLiveFilter(channelIndex)) {
            // The second number counts passing channels below this one in channel order, whatever
            // the display order; for channel 1 in the example it is 0.
            setIndices(tile, std::int64_t(filteredViewArray_.size()), getFilteredChannelIndexOf(channelIndex));
            filteredViewArray_.push_back(channelIndex);
        } else {
            setIndices(tile, -1, -1);
        }
    }
}

std::int64_t MainWindowModel::getFilteredChannelIndexOf(std::int64_t channelIndex) const
{
    // Clamped to the host's channel count; a negative index counts nothing and gives 0.
    const std::int64_t end = std::min(channelIndex, host_.channelCount());
    std::int64_t count = 0;
    for (std::int64_t c = 0; c < end; ++c)
        count += passesLiveFilter(c) ? 1 : 0;
    return count;
}

std::int64_t MainWindowModel::getPlaybackChannelCount() const
{
    std::int64_t count = 0;
    for (std::int64_t c = 0; c < host_.channelCount(); ++c)
        count += passesPlaybackFilter(c) ? 1 : 0;
    return count;
}

std::optional<std::int64_t> MainWindowModel::getPlaybackChannelAtIndex(std::int64_t row) const
{
    std::int64_t passed = 0;
    for (std::int64_t c = 0; c < host_.channelCount(); ++c) {
        if (!passesPlaybackFilter(c))
            continue;
        // The post-increment compares before counting, so row 0 returns the first passing channel;
        // a negative row or one past the end gives nullopt.
        if (passed++ == row)
            return c;
    }
    return std::nullopt;
}

// --- Lists and pages ---

const std::vector<std::int64_t> &MainWindowModel::pagedList() const
{
    return bUseCahnnelFilter_ ? filteredViewArray_ : monitorViewArray_;
}

std::int64_t MainWindowModel::slotOf(const GridTile &tile) const
{
    return bUseCahnnelFilter_ ? tile.filteredIndex : tile.windowIndex;
}

std::int64_t MainWindowModel::numberOfPages() const
{
    // Unsigned, as the page selector counts.
    const auto n = std::uint64_t(pagedList().size());
    const auto L = std::uint64_t(currentLayoutNumber_);
    // A zero layout would divide by zero, so it gives no pages; switchLayout never stores a
    // non-positive layout.
    if (L == 0)
        return 0;
    // Rounds up: 10 tiles in layout 4 give 2 + 1 = 3 pages, 8 give 2, and an empty list gives 0.
    return std::int64_t(n / L + (n % L != 0 ? 1 : 0));
}

// --- Geometry ---

Rect MainWindowModel::getRectForLayout(std::int64_t layout, std::int64_t position, bool live) const
{
    const Size area = host_.gridAreaSize(live);
    const TileFractions f = host_.tileFractions(layout, position);
    // Host fractions scaled by the grid area: fraction 0.5 of an 800-wide area gives x = 400.
    return {double(f.positionX) * area.width, double(f.positionY) * area.height, double(f.sizeW) * area.width,
            double(f.sizeH) * area.height};
}

// --- Showing pages and selecting ---

bool MainWindowModel::mayStream(std::int64_t channelIndex) const
{
    const ChannelAccess access = host_.channelAccess(channelIndex);
    // A stream needs both a set channel and live permission, whatever the filter shows.
    return access.isSettingAble && access.mMonitorPermission;
}

void MainWindowModel::placeTile(std::int64_t channelIndex, std::int64_t position)
{
    host_.showTile(channelIndex, getRectForLayout(currentLayoutNumber_, position, true));
    // Remembered so that relayoutShownPage can place the same tiles again after a resize.
    shownTiles_.emplace_back(channelIndex, position);
}

void MainWindowModel::showFirstPage()
{
    // Falls back to the unfiltered list when nothing passes, so channels still show on first load;
    // elsewhere pagedList decides.
    const std::vector<std::int64_t> &list =
        bUseCahnnelFilter_ && !filteredViewArray_.empty() ? filteredViewArray_ : monitorViewArray_;
    const std::int64_t L = currentLayoutNumber_, p = currentSelectedPage_;
    shownTiles_.clear();
    for (std::int64_t i = 0; i < L; ++i) {
        // Slots past the list's end leave the position empty: with L = 4, page 1 and a list of 6,
        // positions 0 and 1 show slots 4 and 5.
        const std::int64_t at = i + p * L;
        if (at < 0 || at >= std::int64_t(list.size()))
            continue;
        const std::int64_t channelIndex = list[std::size_t(at)];
        placeTile(channelIndex, i);
        if (at == currentSelectedWindow_) {
            host_.colourTile(channelIndex, true);
            currSelectedWindowController_ = channelIndex;
            host_.setTileSelected(channelIndex, true);
        }
        if (mayStream(channelIndex))
            host_.startTile(channelIndex);
    }
}

void MainWindowModel::changeMonitorViewContentToPage(std::int64_t page, std::int64_t position)
{
    const PagesReport report(*this);
    const std::int64_t L = currentLayoutNumber_;
    shownTiles_.clear();
    for (const std::int64_t channelIndex : monitorViewArray_) {
        const std::int64_t slot = slotOf(tileRef(channelIndex));
        // Every tile is visited, so tiles of other pages are hidden and stopped. Under the filter,
        // slot -1 would give page 0 for L above 1, since -1 / 4 is 0 in C++, hence the explicit
        // test.
        if ((bUseCahnnelFilter_ && slot == -1) || slot / L != page) {
            host_.hideTile(channelIndex);
            host_.stopTile(channelIndex);
            continue;
        }
        // slot % L is the position: slot 6 in layout 4 lands at position 2 of page 1.
        placeTile(channelIndex, slot % L);
        if (mayStream(channelIndex))
            host_.startTile(channelIndex);
    }
    disableViewWindowAudio();
    currentSelectedPage_ = page;
    // Set directly, so the following userChangedSelection sees no change, skips a second
    // disableViewWindowAudio and only recolours and marks.
    currentSelectedWindow_ = page * L + position;
    userChangedSelection(currentSelectedWindow_, currentSelectedWindow_);
}

std::int64_t MainWindowModel::nextSequentialPage() const
{
    const std::int64_t next = currentSelectedPage_ + 1;
    // Wraps to 0 after the last page, and also when there are no pages (0 < 0 fails).
    return next < numberOfPages() ? next : 0;
}

void MainWindowModel::switchLayout(std::int64_t layout)
{
    const PagesReport report(*this);
    // A non-positive layout is ignored; the holder still ends, but it reports only if the pair
    // differs from the last one sent.
    if (layout <= 0)
        return;
    currentLayoutNumber_ = layout;
    showPageOfSelection();
}

void MainWindowModel::showPageOfSelection()
{
    const std::int64_t s = currentSelectedWindow_, L = currentLayoutNumber_;
    // Selection 9 in layout 4 shows page 2 with position 1 selected.
    changeMonitorViewContentToPage(s / L, s % L);
}

void MainWindowModel::disableViewWindowAudio()
{
    if (currSelectedWindowController_)
        host_.setTileSelected(*currSelectedWindowController_, false);
    // Raised on every selection change; takeAudioReset reads it and clears it.
    bChangedAudioChannel_ = true;
    host_.log("[MAIN WINDOW] Before: " + std::to_string(std::uint64_t(currentSelectedWindow_)));
}

void MainWindowModel::userChangedSelection(std::int64_t windowSlot, std::int64_t filteredSlot)
{
    // The slot matching the list in force: a click passes both, and only one is used.
    const std::int64_t s = bUseCahnnelFilter_ ? filteredSlot : windowSlot;
    if (s != currentSelectedWindow_) {
        disableViewWindowAudio();
        currentSelectedWindow_ = s;
    }
    // Tiles of other pages are recoloured too, so a later page shows the mark right.
    for (const std::int64_t channelIndex : pagedList()) {
        const bool selected = slotOf(tileRef(channelIndex)) == currentSelectedWindow_;
        host_.colourTile(channelIndex, selected);
        if (selected)
            currSelectedWindowController_ = channelIndex;
    }
    host_.log("[MAIN WINDOW] After: " + std::to_string(std::uint64_t(currentSelectedWindow_)));
    if (currSelectedWindowController_)
        host_.setTileSelected(*currSelectedWindowController_, true);
}

void MainWindowModel::relayoutShownPage()
{
    // Uses the stored pairs, not the lists, so only the last displayed tiles move, to the layout's
    // rectangles at the area's new size.
    for (const auto &[channelIndex, position] : shownTiles_)
        host_.showTile(channelIndex, getRectForLayout(currentLayoutNumber_, position, true));
}

void MainWindowModel::relayoutCurrentPage()
{
    const std::vector<std::int64_t> &list = pagedList();
    const std::int64_t L = currentLayoutNumber_, first = currentSelectedPage_ * L;
    shownTiles_.clear();
    for (std::int64_t i = 0; i < std::int64_t(list.size()); ++i) {
        // Only placement and hiding: no stream starts or stops here.
        if (i >= first && i < first + L)
            placeTile(list[std::size_t(i)], i - first);
        else
            host_.hideTile(list[std::size_t(i)]);
    }
}

std::optional<std::int64_t> MainWindowModel::doubleClickZoom(Point point, std::int64_t windowSlot,
                                                             std::int64_t filteredSlot, Point paneOrigin)
{
    const std::int64_t L = currentLayoutNumber_;
    const std::int64_t s = bUseCahnnelFilter_ ? filteredSlot : windowSlot;
    const Rect R = getRectForLayout(L, s % L, true);
    // The window point minus the pane origin and the tile's offset in the grid gives the point in
    // tile coordinates.
    const Point inTile{point.x - R.x - paneOrigin.x, point.y - R.y - paneOrigin.y};
    // Only the border and the name bar zoom; the picture is left to the tile.
    if (Rect{2, 2, R.width - 4, R.height - 27}.contains(inTile))
        return std::nullopt;
    // -1 means not zoomed: the layout is remembered and one tile is shown. The next double-click
    // returns the remembered layout and clears it, so from layout 9 the first gives 1 and the
    // second 9.
    if (originLayoutNumber_ == -1) {
        originLayoutNumber_ = L;
        return 1;
    }
    const std::int64_t back = originLayoutNumber_;
    originLayoutNumber_ = -1;
    return back;
}

bool MainWindowModel::takeAudioReset()
{
    const bool reset = bChangedAudioChannel_;
    // Read and cleared together, so each change triggers one audio rebuild.
    bChangedAudioChannel_ = false;
    return reset;
}

void MainWindowModel::cropModeEnabledNotify()
{
    if (!bOneChannelDigitalZoom_)
        return;
    for (const std::int64_t channelIndex : pagedList()) {
        // Spares the selected slot and asks only tiles whose crop is on, so the host is never told
        // to disable a zoom that is already off.
        if (slotOf(tileRef(channelIndex)) != currentSelectedWindow_ && host_.isTileCropEnabled(channelIndex))
            host_.forceDisableCropMode(channelIndex);
    }
}

// --- Channel changes ---

void MainWindowModel::admit(GridTile &tile)
{
    // Inserts without a rebuild. Listed tiles below the new one in channel and unfiltered order
    // are counted; those above shift up by one in that order.
    std::int64_t channelsBelow = 0, windowsBelow = 0;
    for (const std::int64_t other : filteredViewArray_) {
        GridTile &t = tileRef(other);
        std::int64_t filteredIndex = t.filteredIndex, filteredChannelIndex = t.filteredChannelIndex;
        if (t.channelIndex < tile.channelIndex)
            ++channelsBelow;
        else if (t.channelIndex > tile.channelIndex)
            ++filteredChannelIndex;
        if (t.windowIndex < tile.windowIndex)
            ++windowsBelow;
        else if (t.windowIndex > tile.windowIndex)
            ++filteredIndex;
        // Example: listed window indices 0, 3 and 5 with filtered indices 0, 1, 2, admitting
        // window index 4. Two are below, 5 becomes filtered index 3, and the new tile gets 2 and
        // is inserted at position 2.
        setIndices(t, filteredIndex, filteredChannelIndex);
    }
    setIndices(tile, windowsBelow, channelsBelow);
    filteredViewArray_.insert(filteredViewArray_.begin() + windowsBelow, tile.channelIndex);
}

void MainWindowModel::drop(GridTile &tile)
{
    // Read first; every listed tile above it drops by one in both orders, while the tile itself
    // compares equal and keeps its numbers until the end.
    const std::int64_t position = tile.filteredIndex;
    for (const std::int64_t other : filteredViewArray_) {
        GridTile &t = tileRef(other);
        setIndices(t, t.filteredIndex > tile.filteredIndex ? t.filteredIndex - 1 : t.filteredIndex,
                   t.filteredChannelIndex > tile.filteredChannelIndex ? t.filteredChannelIndex - 1
                                                                      : t.filteredChannelIndex);
    }
    // A tile outside the list has filteredIndex -1 and erases nothing.
    if (position >= 0 && position < std::int64_t(filteredViewArray_.size()))
        filteredViewArray_.erase(filteredViewArray_.begin() + position);
    setIndices(tile, -1, -1);
}

void MainWindowModel::clampSelection()
{
    const auto count = std::int64_t(pagedList().size());
    // A selection past the shortened list goes to the last slot, or to 0 when the list is empty: 5
    // tiles and selection 7 give 4.
    if (currentSelectedWindow_ >= count)
        currentSelectedWindow_ = std::max<std::int64_t>(0, count - 1);
}

void MainWindowModel::monitorPermissionChanged(std::int64_t channelIndex)
{
    const PagesReport report(*this);
    const ChannelAccess access = host_.channelAccess(channelIndex);
    const bool hasTileNow = hasTile(channelIndex);
    if (hasTileNow) {
        GridTile &t = tileRef(channelIndex);
        // A negative channel-order number marks a tile outside the filtered order.
        if (t.filteredChannelIndex < 0) {
            // Tiles enter or leave only while unpermitted channels are hidden; entering also needs
            // the unset rule to pass.
            if (!bShowUnPermittedChannels_ && access.mMonitorPermission &&
                (bShowUnSetChannels_ || access.isSettingAble))
                admit(t);
        } else if (!bShowUnPermittedChannels_ && !access.mMonitorPermission) {
            drop(t);
            clampSelection();
        }
    }
    // Runs even for an unknown channel, starting or stopping every tile by mayStream.
    showPageOfSelection();
    if (!hasTileNow)
        return;
    // Starts only a tile that is shown now; any other stops.
    if (access.isSettingAble && access.mMonitorPermission && host_.isTileShown(channelIndex))
        host_.startTile(channelIndex);
    else
        host_.stopTile(channelIndex);
}

void MainWindowModel::refilterKeepingSelection()
{
    // Captures the selected channel before the rebuild renumbers slots.
    refilterKeepingSelection(selectedChannel());
}

std::optional<std::int64_t> MainWindowModel::selectedChannel() const
{
    return channelAtSlot(currentSelectedWindow_);
}

void MainWindowModel::refilterKeepingSelection(std::optional<std::int64_t> selected)
{
    const PagesReport report(*this);
    if (bUseCahnnelFilter_) {
        updateFilteredArray();
        // Read after the rebuild: a tile still in the list is followed to its
        // new slot, one that left keeps the slot number it had.
        const std::int64_t f = selected ? tileRef(*selected).filteredIndex : 0;
        const std::int64_t w = selected ? tileRef(*selected).windowIndex : 0;
        currentSelectedWindow_ = f == -1 ? w : f;
        clampSelection();
    } else {
        // Without the filter the slot is the windowIndex; with no selected tile, slot 0.
        currentSelectedWindow_ = selected ? tileRef(*selected).windowIndex : 0;
    }
    showPageOfSelection();
}

bool MainWindowModel::isChannelOnCurrentPage(std::int64_t channelIndex) const
{
    const std::vector<std::int64_t> &list = pagedList();
    const std::int64_t L = currentLayoutNumber_, first = currentSelectedPage_ * L;
    // Starts at 0 if the page start is negative, and stops at the page's end or the list's end.
    for (std::int64_t at = std::max<std::int64_t>(first, 0);
         at < first + L && at < std::int64_t(list.size()); ++at) {
        if (list[std::size_t(at)] == channelIndex)
            return true;
    }
    return false;
}

// --- Order changes ---

std::optional<std::int64_t> MainWindowModel::channelAtSlot(std::int64_t slot) const
{
    const std::vector<std::int64_t> &list = pagedList();
    if (slot < 0 || slot >= std::int64_t(list.size()))
        return std::nullopt;
    return list[std::size_t(slot)];
}

void MainWindowModel::setAllIndices(GridTile &tile, std::int64_t windowIndex, std::int64_t filteredIndex)
{
    if (tile.windowIndex == windowIndex && tile.filteredIndex == filteredIndex)
        return;
    tile.windowIndex = windowIndex;
    tile.filteredIndex = filteredIndex;
    host_.tileIndicesChanged(tile);
}

void MainWindowModel::sortLists()
{
    // Stable sorts restore index order after a trade; ties keep their present order.
    const auto byWindow = [this](std::int64_t a, std::int64_t b) {
        return tileRef(a).windowIndex < tileRef(b).windowIndex;
    };
    const auto byFiltered = [this](std::int64_t a, std::int64_t b) {
        return tileRef(a).filteredIndex < tileRef(b).filteredIndex;
    };
    std::stable_sort(monitorViewArray_.begin(), monitorViewArray_.end(), byWindow);
    std::stable_sort(filteredViewArray_.begin(), filteredViewArray_.end(), byFiltered);
}

bool MainWindowModel::exchangeTiles(std::int64_t pickedChannel, std::int64_t targetSlot)
{
    const auto target = channelAtSlot(targetSlot);
    // False for an unknown picked channel, an empty target slot, or a drop on itself.
    if (!hasTile(pickedChannel) || !target || *target == pickedChannel)
        return false;
    GridTile &a = tileRef(pickedChannel);
    GridTile &b = tileRef(*target);
    // Read now, not when the tile was taken up: a server report during the
    // drag may have renumbered the filtered order.
    const std::int64_t pickedSlot = slotOf(a);
    if (pickedSlot < 0)
        return false;
    const GridTile oldA = a, oldB = b;
    // Both indices trade at once, so each list stays a permutation once sorted.
    setAllIndices(a, oldB.windowIndex, oldB.filteredIndex);
    setAllIndices(b, oldA.windowIndex, oldA.filteredIndex);
    sortLists();

    const std::int64_t L = currentLayoutNumber_;
    // The old entries of both tiles go, so the placeTile calls below record their new positions.
    std::erase_if(shownTiles_, [&](const auto &shown) {
        return shown.first == a.channelIndex || shown.first == b.channelIndex;
    });
    // With layout 4 on page 0, dropping slot 1's tile on slot 6 puts the slot-6 tile at position 1
    // and hides the picked tile, which is now on page 1.
    const std::pair<std::int64_t, std::int64_t> moved[] = {{a.channelIndex, targetSlot}, {b.channelIndex, pickedSlot}};
    for (const auto &[channelIndex, slot] : moved) {
        if (slot / L == currentSelectedPage_)
            placeTile(channelIndex, slot % L);
        else
            host_.hideTile(channelIndex);
    }
    // The selection follows the picked tile to its new slot.
    userChangedSelection(targetSlot, targetSlot);
    return true;
}

void MainWindowModel::resetDisplayOrder()
{
    const PagesReport report(*this);
    const std::int64_t L = currentLayoutNumber_;
    if (const auto selected = selectedChannel()) {
        const GridTile &t = tileRef(*selected);
        // The selected tile's slot after the reset is its channel index, or, under the filter, its
        // number among passing channels in channel order.
        currentSelectedWindow_ = bUseCahnnelFilter_ ? t.filteredChannelIndex : t.channelIndex;
        currentSelectedPage_ = currentSelectedWindow_ / L;
    }
    // Every tile, not only the listed ones: a hidden tile keeping its old
    // slot would share it with another once the filter is off again.
    for (GridTile &t : tiles_)
        setAllIndices(t, t.channelIndex, t.filteredChannelIndex);
    sortLists();
    changeMonitorViewContentToPage(currentSelectedPage_, currentSelectedWindow_ % L);
}

void MainWindowModel::changeFilterSettings(bool showUnPermittedChannels, bool showUnSetChannels)
{
    const PagesReport report(*this);
    // Read under the old settings, before pagedList may switch lists.
    const auto selected = selectedChannel();
    setFilterSettings(showUnPermittedChannels, showUnSetChannels);
    refilterKeepingSelection(selected);
}

} // namespace wp::ui
