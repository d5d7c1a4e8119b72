#include "ui/eventlog/EventAlertRule.h"

namespace wp::ui {

bool isAlertDecided(std::int32_t newCount, std::int32_t diskCount, EventAlertSettings settings, bool bIsFullScreen)
{
    if (bIsFullScreen || newCount == 0)
        return false;
    // With both settings on, any non-empty batch alerts; with disk only, a batch without disk
    // events stays silent.
    if (settings.bNotifyHardDiskEvent && settings.bNotifyMonitorEvent)
        return true;
    if (settings.bNotifyHardDiskEvent)
        return diskCount != 0;
    // Monitor only: alerts when some record is not a disk event, so 3 new with 3 disk stays
    // silent.
    if (settings.bNotifyMonitorEvent)
        return newCount > diskCount;
    return false;
}

} // namespace wp::ui
