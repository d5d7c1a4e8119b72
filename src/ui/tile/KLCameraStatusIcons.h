#pragma once

#include "ui/common/Geometry.h"

#include <QSize>
#include <QStringList>

#include <vector>

// Which status icons a tile's title band shows, and where: a pure function of
// the channel's values, so the rules can be tested as a table.
namespace wp::ui {

struct ChannelStatusValues {
    bool isSettingAble = false;
    int eventTriggerStatus = 0; // bits: 1 motion, 2/4/8 alarm inputs 1-3
    bool audio = false;
    bool ptz = false;
    bool continuousMove = false;
    int recordingStatus = 0; // bits: 4 "S", 8 "M", 1 "A"
};

// Icon names left to right; none for a playback tile or a channel without camera.
QStringList statusIconNames(const ChannelStatusValues &values, bool isMonitorWindow, bool digitalZoom);

// Right-aligned, bottom-aligned, 2 points apart with 2 points after the last.
std::vector<Rect> layoutStatusIcons(const std::vector<QSize> &iconSizes, double boundsMaxX);

} // namespace wp::ui
