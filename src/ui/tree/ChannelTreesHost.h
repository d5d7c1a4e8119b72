#pragma once

#include "ui/common/Geometry.h"

#include <QtGlobal>

#include <memory>

class KLNVRChannel;

// What the channel trees read of their main window and hand back to it.
// Threads: main thread only. The window owns the trees and outlives them.
class ChannelTreesHost {
public:
    virtual ~ChannelTreesHost() = default;

    // The window shows its live grid, else its playback view.
    virtual bool isLiveMode() const = 0;
    // The channel of the live tile made for that channel index; null when it has none.
    virtual std::shared_ptr<KLNVRChannel> channelOfTile(qint64 channelIndex) const = 0;
    // The entries of the window's event list, the server row's badge.
    virtual qint64 numberOfListedEvents() const = 0;
    // The drag of a live row onto the grid: it begins with the channel's
    // sort order (false: the drag carries nothing) and ends at a point in
    // the window's bottom-left coordinates.
    virtual bool beginRowDrag(qint64 channelSortOrder) = 0;
    virtual void endRowDrag(wp::ui::Point point) = 0;

protected:
    ChannelTreesHost() = default;
    ChannelTreesHost(const ChannelTreesHost &) = default;
    ChannelTreesHost &operator=(const ChannelTreesHost &) = default;
};
