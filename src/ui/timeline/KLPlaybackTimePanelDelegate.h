#pragma once

// The time panel's buttons, reported to the playback window. Called on the
// main thread, from the panel's pointer handling; the panel does not own it.
class KLPlaybackTimePanelDelegate {
public:
    virtual ~KLPlaybackTimePanelDelegate() = default;

    virtual void btnCalendarclicked() = 0;
    virtual void btnDateBeforeclicked() = 0;
    virtual void btnDateAfterclicked() = 0;
};
