#pragma once

#include "FakeGridHost.h"
#include "ui/mainwindow/MainWindowGesturesHost.h"

#include <map>
#include <string>
#include <vector>

namespace wp::test {

// The window as the pointer handling sees it: the live grid pane at
// (306, 0) in a window of 1106 x 654 (the tree pane to its left, the
// toolbar above), the playback grid at (306, 100) in a pane of its own, and
// tiles whose picture area is their frame less a 2-point border and a
// 25-point name bar. Tile frames are the grid fake's, so the model's page
// displays move them too.
class FakeGestureHost : public wp::ui::MainWindowGesturesHost {
public:
    explicit FakeGestureHost(FakeGridHost &grid) : grid_(grid) {}

    static constexpr wp::ui::Rect kLivePane{306, 0, 800, 600};
    static constexpr wp::ui::Rect kPlaybackPane{306, 0, 800, 600};
    static constexpr wp::ui::Point kPlaybackArea{306, 100};

    bool monitoring = true;
    wp::ui::Rect playbackFrame{0, 0, 400, 300};
    // What getMouseAction answers inside a tile's picture area (0, 2 or 3).
    std::map<std::int64_t, std::int64_t> insideAction;
    std::int64_t playbackInsideAction = 0;
    // Where the picture lies in the picture view; absent: a 4:3 picture
    // filling the height of the area.
    std::map<std::int64_t, wp::ui::Rect> picture;
    bool noPicture = false;

    std::vector<std::string> calls;
    std::map<std::int64_t, wp::ui::Rect> cropFrames, zoomedTo;
    std::vector<std::pair<wp::ui::GestureTile, wp::ui::Point>> clickGo;
    std::vector<std::int64_t> raised;
    std::vector<std::string> printed;

    bool isLiveMode() const override { return monitoring; }
    wp::ui::Rect gridPane() const override { return monitoring ? kLivePane : kPlaybackPane; }
    wp::ui::Size windowContentSize() const override { return {1106, 654}; }
    wp::ui::Point gridAreaOrigin(bool live) const override
    {
        return live ? wp::ui::Point{kLivePane.x, kLivePane.y} : kPlaybackArea;
    }
    wp::ui::Rect tileFrame(const wp::ui::GestureTile &tile) const override
    {
        if (tile.playback)
            return playbackFrame;
        const auto found = grid_.frames.find(tile.channelIndex);
        return found == grid_.frames.end() ? wp::ui::Rect{} : found->second;
    }
    std::int64_t getMouseAction(const wp::ui::GestureTile &tile, wp::ui::Point point) const override
    {
        const wp::ui::Rect frame = tileFrame(tile);
        if (!wp::ui::Rect{2, 2, frame.width - 4, frame.height - 27}.contains(point))
            return 1;
        if (tile.playback)
            return playbackInsideAction;
        const auto found = insideAction.find(tile.channelIndex);
        return found == insideAction.end() ? 0 : found->second;
    }
    wp::ui::Rect pictureRect(const wp::ui::GestureTile &tile) const override
    {
        if (noPicture)
            return {};
        if (!tile.playback) {
            if (const auto found = picture.find(tile.channelIndex); found != picture.end())
                return found->second;
        }
        const wp::ui::Rect frame = tileFrame(tile);
        const double height = frame.height - 27, width = height * 4 / 3;
        return {(frame.width - 4 - width) / 2, 0, width, height};
    }
    void drawCropFrame(const wp::ui::GestureTile &tile, const wp::ui::Rect &rect) override
    {
        cropFrames[key(tile)] = rect;
        calls.push_back("draw " + std::to_string(key(tile)));
    }
    void hideCropFrame(const wp::ui::GestureTile &tile) override
    {
        cropFrames.erase(key(tile));
        calls.push_back("hide frame " + std::to_string(key(tile)));
    }
    void updateCropRect(const wp::ui::GestureTile &tile, const wp::ui::Rect &rect) override
    {
        zoomedTo[key(tile)] = rect;
        calls.push_back("zoom " + std::to_string(key(tile)));
    }
    void clickGoToPosition(const wp::ui::GestureTile &tile, wp::ui::Point point) override
    {
        clickGo.emplace_back(tile, point);
    }
    void raiseTile(std::int64_t channelIndex) override { raised.push_back(channelIndex); }
    void moveTile(std::int64_t channelIndex, wp::ui::Point origin) override
    {
        grid_.frames[channelIndex].x = origin.x;
        grid_.frames[channelIndex].y = origin.y;
    }
    void setTileFrame(std::int64_t channelIndex, const wp::ui::Rect &frame) override
    {
        grid_.frames[channelIndex] = frame;
    }
    void print(const std::string &line) override { printed.push_back(line); }

    // The playback tile is -1 in the records.
    static std::int64_t key(const wp::ui::GestureTile &tile) { return tile.playback ? -1 : tile.channelIndex; }

private:
    FakeGridHost &grid_;
};

} // namespace wp::test
