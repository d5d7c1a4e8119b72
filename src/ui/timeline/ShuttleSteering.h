#pragma once

class KLTimeSliderShuttleDelegate;

namespace wp::ui {

// One drag of a shuttle's pointer as its delegate hears it, the same for the
// timeline's shuttle and the instant-playback one. The first step off the
// stop zone tells the direction of the side the pointer is on, each crossing
// to the other side tells it again, and every step tells the speed after
// the direction. Only what the drag told is kept here, not what the scene
// shows: that is its window's to draw.
//
// Threads: main thread only, as the scenes; the delegate is not owned.
class ShuttleSteering {
public:
    // A drag's shuttle speed goes no further than this either way: the
    // pointer at the bar's end (the session plays no faster than
    // PlaybackMotion::kFastestSpeed whatever it is asked).
    static constexpr float kFullSpeed = 16.0f;

    // A new drag starts: no direction told yet.
    void startDrag() { told_ = 0; }
    // The pointer at a signed shuttle speed; side is where it is against the
    // stop zone (1 right of it, -1 left, 0 within).
    void steer(KLTimeSliderShuttleDelegate *delegate, int side, float speed);

private:
    int told_ = 0;
};

} // namespace wp::ui
