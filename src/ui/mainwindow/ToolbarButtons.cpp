/*
 * Holds the toolbar's button table and turns one row into a frame in the window content's
 * bottom-left coordinates. The controller reads the rows. isLayoutTag tells the layout buttons,
 * whose tag is their tile count, apart from the named tags, and no named tag equals a layout
 * count.
 */
#include "ui/mainwindow/ToolbarButtons.h"

#include <algorithm>

namespace wp::ui {

const std::array<ToolbarButtonSpec, 17> &toolbarButtons()
{
    // Built once, on the first call, as a function-local static. The columns follow
    // ToolbarButtonSpec: name, strip, states, reactToSelection, tag, x, fromRight, belowTop,
    // width, height, initial state and hidden. The last four rows are placed from the right edge.
    static const std::array<ToolbarButtonSpec, 17> table{{
        {"monitorBtn", "monitor", 4, 1, kMonitorTag, 12, false, 49, 49, 44, 3, false},
        {"playbackBtn", "playback", 4, 1, kPlaybackTag, 67, false, 49, 49, 44, 0, false},
        {"fullScreenBtn", "FullScreen", 3, 0, kFullScreenTag, 246, false, 46, 40, 38, 0, false},
        {"layout1Btn", "1ch", 4, 1, 1, 307, false, 46, 40, 38, 3, false},
        {"layout4Btn", "4ch", 4, 1, 4, 354, false, 46, 40, 38, 0, false},
        {"layout6Btn", "6ch", 4, 1, 6, 401, false, 46, 40, 38, 0, false},
        {"layout8Btn", "8ch", 4, 1, 8, 448, false, 46, 40, 38, 0, false},
        {"layout9Btn", "9ch", 4, 1, 9, 495, false, 46, 40, 38, 0, false},
        {"layout10Btn", "10ch", 4, 1, 10, 542, false, 46, 40, 38, 0, false},
        {"layout12Btn", "12ch", 4, 1, 12, 589, false, 46, 40, 38, 0, false},
        {"layout16Btn", "16ch", 4, 1, 16, 636, false, 46, 40, 38, 0, false},
        {"sequentialEnableBtn", "Sequential", 6, 2, kSequentialEnableTag, 760, false, 46, 26, 38, 0, false},
        {"sequentialSettingBtn", "SequentialSelect", 6, 0, kSequentialSettingTag, 787, false, 46, 14, 38, 0, false},
        {"optionBtn", "Options", 4, 0, kOptionTag, 204, true, 46, 40, 38, 0, false},
        {"notifyBtn", "Notification", 3, 0, kNotifyTag, 158, true, 46, 38, 38, 0, true},
        {"aboutBtn", "about", 4, 0, kAboutTag, 100, true, 46, 40, 38, 0, false},
        {"logoutBtn", "logout", 4, 0, kLogoutTag, 53, true, 46, 40, 38, 0, false},
    }};
    return table;
}

Rect toolbarButtonFrame(const ToolbarButtonSpec &button, Size mainViewSize)
{
    // Example: optionBtn in a 1000 x 600 content has x = 1000 - 204 = 796 and y = 600 - 46 = 554,
    // with a size of 40 x 38; monitorBtn keeps x = 12.
    const double x = button.fromRight ? mainViewSize.width - button.x : button.x;
    return {x, mainViewSize.height - button.belowTop, button.width, button.height};
}

bool isLayoutTag(std::int64_t tag)
{
    // A linear search over eight counts; any other tag, such as kSequentialEnableTag (5), is not a
    // layout.
    static constexpr std::int64_t layouts[] = {1, 4, 6, 8, 9, 10, 12, 16};
    return std::find(std::begin(layouts), std::end(layouts), tag) != std::end(layouts);
}

} // namespace wp::ui
