#pragma once

#include "ui/common/Geometry.h"

#include <cstdint>
#include <optional>
#include <vector>

// A tile's digital zoom (crop mode, its history of zoom rectangles) and
// click-and-go, which exclude each other. Rectangles of the picture are in
// picture pixels with the origin at the bottom left; points and selections in
// the picture view's own coordinates. "Picture" is the camera picture now
// shown (empty while there is none). No Qt widgets: the tile shows what this
// decides.
class KLDigitalZoomModel {
public:
    // The "none" rectangle: the whole picture.
    static constexpr wp::ui::Rect kNoRect{-1, -1, 0, 0};

    // Meanings of a press (getMouseAction).
    enum MouseAction : std::int64_t { NoAction = 0, PickTile = 1, ZoomSelection = 2, ClickGo = 3 };

    // What a step did to click-and-go, for its check mark.
    enum class ClickGoChange { None, Suspended, Restored };

    struct ClickGoTarget {
        std::int64_t x = 0;
        std::int64_t y = 0;
        bool operator==(const ClickGoTarget &) const = default;
    };

    bool bIsCropEnable() const { return bIsCropEnable_; }
    // Sets the flag only; switchZoom() is the user's switch.
    void setBIsCropEnable(bool enable) { bIsCropEnable_ = enable; }
    wp::ui::Rect cropSourceRect() const { return cropSourceRect_; }
    wp::ui::Rect previousSourceRect() const { return previousSourceRect_; }
    const std::vector<wp::ui::Rect> &cropRectHistoricalArray() const { return history_; }
    std::int64_t currentCropIndex() const { return currentCropIndex_; }
    // Pictures are cut to cropSourceRect().
    bool isZoomed() const { return bIsCropEnable_ && cropSourceRect_ != kNoRect; }

    bool bIsClickGoSupported() const { return bIsClickGoSupported_; }
    bool bClickGoEnable() const { return bClickGoEnable_; }
    bool bTempDisableClickGo() const { return bTempDisableClickGo_; }

    // A capability update: click-and-go is on whenever it is supported,
    // unless zoom has suspended it (then it comes back when zoom ends).
    void updateClickGoCapability(bool setUp, bool supported);
    // The user's "Click Go" choice.
    void setBClickGoEnable(bool enable) { bClickGoEnable_ = enable; }

    // What the pointer is measured against: the zoom rectangle now shown, or
    // the whole picture.
    wp::ui::Size pointerSourceSize(wp::ui::Size picture) const;
    // 1 outside the picture (and always while there is no picture), else 3
    // with click-and-go on, else 2 with zoom on, else 0.
    std::int64_t getMouseAction(wp::ui::Point point, wp::ui::Size viewSize, wp::ui::Size picture) const;

    // The toolbar's zoom switch.
    ClickGoChange switchZoom();
    // Zooms into `selection` (picture-view coordinates) while zoom is on; the
    // rectangle it maps to is appended to the history after the current
    // entry. False when nothing changed (zoom off, no picture, or a selection
    // of zero width or height).
    bool updateCropRect(const wp::ui::Rect &selection, wp::ui::Size viewSize, wp::ui::Size picture);
    // Only where the history has an entry to go to.
    void undo();
    void redo();
    // Empties the history; zoom stays on.
    void clear();
    // Ends zoom at once, history and all.
    ClickGoChange forceDisable();

    // The click in 640 x 480 coordinates (y from the top of the picture), or
    // nothing: click-and-go off, no picture, or a point outside it.
    std::optional<ClickGoTarget> clickGoTarget(wp::ui::Point point, wp::ui::Size viewSize,
                                               wp::ui::Size picture) const;

private:
    ClickGoChange restoreClickGo();

    bool bIsCropEnable_ = false;
    wp::ui::Rect cropSourceRect_ = kNoRect;
    wp::ui::Rect previousSourceRect_ = kNoRect;
    std::vector<wp::ui::Rect> history_;
    std::int64_t currentCropIndex_ = 0;
    bool bIsClickGoSupported_ = false;
    bool bClickGoEnable_ = false;
    bool bTempDisableClickGo_ = false;
};
