#pragma once

#include "ui/common/Geometry.h"

#include <array>
#include <cstdint>

// The main window's toolbar buttons as a table: picture strip, behaviour,
// tag and place. Places are measured from the bottom left of the window
// content (W x H); the buttons of the right-hand group keep their distance
// to the right edge. No Qt: the controller makes the buttons from it.
namespace wp::ui {

struct ToolbarButtonSpec {
    const char *name;      // the button's object name
    const char *image;     // strip name, also the tooltip key
    std::int64_t statesCount;
    std::int64_t reactToSelection;
    std::int64_t tag;
    double x;              // from the left, or from the right edge when fromRight
    bool fromRight;
    double belowTop;       // y = H - belowTop
    double width;
    double height;
    std::int64_t initialState;
    bool initiallyHidden;
};

enum ToolbarTag : std::int64_t {
    kFullScreenTag = 0,
    kMonitorTag = 2,
    kPlaybackTag = 3,
    kSequentialEnableTag = 5,
    kSequentialSettingTag = 7,
    kOptionTag = 11,
    kAboutTag = 13,
    kLogoutTag = 14,
    kNotifyTag = 17,
};

const std::array<ToolbarButtonSpec, 17> &toolbarButtons();
Rect toolbarButtonFrame(const ToolbarButtonSpec &button, Size mainViewSize);
// The tile counts the layout buttons offer; a layout button's tag is its count.
bool isLayoutTag(std::int64_t tag);

} // namespace wp::ui
