#pragma once

#include <cstdint>

// Whether a batch of new server events sounds the alert, from the two
// notify settings; never in the in-window full-screen state.
namespace wp::ui {

struct EventAlertSettings {
    bool bNotifyHardDiskEvent = true;
    bool bNotifyMonitorEvent = true;
};

// `newCount` new records of which `diskCount` are disk events; an empty
// batch never alerts.
bool isAlertDecided(std::int32_t newCount, std::int32_t diskCount, EventAlertSettings settings, bool bIsFullScreen);

} // namespace wp::ui
