#pragma once

#include "ui/mainwindow/MainWindowModelHost.h"
#include "ui/startup/TileGeometryTable.h"

#include <charconv>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace wp::test {

// The window as the model sees it: channels with their access, a grid of a
// given size, the real tile-geometry table, and tiles that only remember
// what they were told.
class FakeGridHost : public wp::ui::MainWindowModelHost {
public:
    // Every channel gets full access; tests narrow it through `access`.
    explicit FakeGridHost(int channels, wp::ui::Size grid = {800, 600}) : grid_(grid)
    {
        for (int i = 0; i < channels; ++i)
            access.push_back({true, true, true});
        // The number of tiles in each layout key follows its first six characters; std::stoll
        // throws if it is not a number.
        for (const auto &[layout, tiles] : wp::ui::buildTileGeometryTable()) {
            const auto count = std::stoll(layout.substr(6));
            for (std::size_t k = 0; k < tiles.size(); ++k)
                table[{count, std::int64_t(k)}] = {number(tiles[k].positionX), number(tiles[k].positionY),
                                                   number(tiles[k].sizeW), number(tiles[k].sizeH)};
        }
    }

    // The table holds numbers as text; from_chars ignores the locale, and on bad text `value`
    // keeps 0.
    static float number(const std::string &text)
    {
        float value = 0;
        std::from_chars(text.data(), text.data() + text.size(), value);
        return value;
    }

    std::vector<wp::ui::ChannelAccess> access;
    std::map<std::pair<std::int64_t, std::int64_t>, wp::ui::TileFractions> table;
    wp::ui::Size grid_;
    std::map<std::int64_t, wp::ui::GridTile> reported; // last indices told to each tile
    // FakeGestureHost reads and writes these same frames, so its moves and resizes show up here.
    std::map<std::int64_t, wp::ui::Rect> frames;
    // The model only ever empties `cropping`; tests fill it to stand for tiles in crop mode.
    std::set<std::int64_t> shown, running, cropping;
    std::map<std::int64_t, bool> colourSelected, selectionMark;
    std::vector<std::string> calls; // "start 3", "stop 3", "hide 3", "show 3", "uncrop 3"
    std::vector<std::string> logLines;
    int starts = 0, stops = 0;
    // What the page selector was told, in order: the number of pages and the page shown.
    std::vector<std::pair<std::int64_t, std::int64_t>> pageReports;

    std::int64_t channelCount() const override { return std::int64_t(access.size()); }
    wp::ui::ChannelAccess channelAccess(std::int64_t c) const override
    {
        // An index outside the channels gets a default-built ChannelAccess rather than an
        // out-of-range read.
        return c >= 0 && c < channelCount() ? access[std::size_t(c)] : wp::ui::ChannelAccess{};
    }
    // The playback area is always 400 x 300, whatever grid size was given.
    wp::ui::Size gridAreaSize(bool live) const override { return live ? grid_ : wp::ui::Size{400, 300}; }
    wp::ui::TileFractions tileFractions(std::int64_t layout, std::int64_t position) const override
    {
        const auto found = table.find({layout, position});
        // A layout or position missing from the table yields default-built fractions.
        return found == table.end() ? wp::ui::TileFractions{} : found->second;
    }
    void tileIndicesChanged(const wp::ui::GridTile &tile) override { reported[tile.channelIndex] = tile; }
    void showTile(std::int64_t c, const wp::ui::Rect &frame) override
    {
        // Each show overwrites the frame and adds a line, even for a tile already shown.
        frames[c] = frame;
        shown.insert(c);
        calls.push_back("show " + std::to_string(c));
    }
    void hideTile(std::int64_t c) override
    {
        // Hiding keeps the last frame in `frames`.
        shown.erase(c);
        calls.push_back("hide " + std::to_string(c));
    }
    bool isTileShown(std::int64_t c) const override { return shown.count(c) != 0; }
    void startTile(std::int64_t c) override
    {
        // Starting a tile that is already running changes neither `starts` nor `calls`, so both
        // count only moves from stopped to running.
        if (running.insert(c).second) {
            ++starts;
            calls.push_back("start " + std::to_string(c));
        }
    }
    void stopTile(std::int64_t c) override
    {
        // In the same way, only stopping a running tile is counted and logged.
        if (running.erase(c)) {
            ++stops;
            calls.push_back("stop " + std::to_string(c));
        }
    }
    void colourTile(std::int64_t c, bool selected) override { colourSelected[c] = selected; }
    void setTileSelected(std::int64_t c, bool selected) override { selectionMark[c] = selected; }
    bool isTileCropEnabled(std::int64_t c) const override { return cropping.count(c) != 0; }
    void forceDisableCropMode(std::int64_t c) override
    {
        // Logged even when the tile was not cropping, so tests see every forced exit.
        cropping.erase(c);
        calls.push_back("uncrop " + std::to_string(c));
    }
    void pagesChanged(std::int64_t numberOfPages, std::int64_t currentSelectedPage) override
    {
        pageReports.emplace_back(numberOfPages, currentSelectedPage);
    }
    void log(const std::string &line) override { logLines.push_back(line); }

    // The tiles coloured as selected now.
    std::vector<std::int64_t> colouredSelected() const
    {
        std::vector<std::int64_t> out;
        // The map iterates in ascending channel order, so the list comes out sorted.
        for (const auto &[c, selected] : colourSelected)
            if (selected)
                out.push_back(c);
        return out;
    }
    // Taken from a std::set, both lists are in ascending order.
    std::vector<std::int64_t> shownList() const { return {shown.begin(), shown.end()}; }
    std::vector<std::int64_t> runningList() const { return {running.begin(), running.end()}; }
};

} // namespace wp::test
