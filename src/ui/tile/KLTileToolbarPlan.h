#pragma once

#include "ui/common/Geometry.h"

#include <cstdint>
#include <string>
#include <vector>

// The pure part of a tile's floating toolbar: which buttons it holds for a
// channel, where the zoom-history buttons go, and where every button sits.
// Numbers only, so the tables can be tested without widgets.
namespace wp::ui::tiletoolbar {

// A button's tag: what it does when clicked (toolbar and PTZ overlay).
enum Tag : std::int64_t {
    ManualRecord = 0,
    Audio = 1,
    SnapShot = 2,
    DigitalZoom = 3,
    InstantPlayback = 4,
    CameraConfig = 5,
    CameraInfo = 6,
    Ptz = 7,
    Preset = 8,
    PtzUp = 9,
    PtzDown = 10,
    PtzLeft = 11,
    PtzRight = 12,
    PtzFar = 13,
    PtzNear = 14,
    PtzClose = 16,
    ClearZoom = 17,
    UndoZoom = 18,
    RedoZoom = 19,
};

// The image strip a button is drawn from, and how it reacts to selection.
std::string imageName(std::int64_t tag);
std::int64_t reaction(std::int64_t tag);

// What the toolbar depends on, read from the tile and its channel.
struct Conditions {
    bool monitor = false;
    bool setUp = false;
    bool audioSupported = false;
    std::int64_t manualRecordingState = 0;
    bool orvo = false;
    bool ptzSupported = false;
    bool presetSupported = false;
    std::int64_t presetCount = 0;
};

struct Composition {
    std::vector<std::int64_t> tags; // toolbar order, before the zoom-button rule
    // Where the zoom buttons go: right after the snapshot button's place.
    std::int64_t cropBtnBeginIndex = 0;
};

// Walks the toolbar table; the digital-zoom button stands in for the
// zoom-history buttons until applyZoomButtonRule() says otherwise.
Composition composeToolbar(const Conditions &conditions);

// Swaps the digital-zoom button and the history buttons ("ClearDGZ",
// "UndoDGZ", "RedoDGZ") in `tags` for a history of `historyLength` entries
// now at `index`, starting at position `begin`.
void applyZoomButtonRule(std::vector<std::int64_t> &tags, std::int64_t begin, bool setUp, std::int64_t historyLength,
                         std::int64_t index);

inline constexpr double kButtonSize = 48;
inline constexpr double kButtonPitch = 54;
inline constexpr double kToolbarRowHeight = 50;

// Where a fresh button is made before the first layout.
Rect initialButtonFrame(std::int64_t position);

struct Layout {
    double floatingViewWidth = 0;
    // False: the toolbar view and its buttons keep the frames they have
    // (no buttons, or a tile too narrow for one column).
    bool placed = false;
    double floatingViewHeight = 0;
    std::vector<Rect> buttonFrames; // in list order, in the toolbar view
};

// `count` buttons in a tile `tileWidth` wide: one row when it fits, else as
// many full rows as needed below a partly filled top row.
Layout layoutToolbar(std::int64_t count, double tileWidth);

} // namespace wp::ui::tiletoolbar
