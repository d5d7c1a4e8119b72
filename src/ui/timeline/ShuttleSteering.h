#pragma once

class KLTimeSliderShuttleDelegate;

namespace wp::ui {

// What a drag of a shuttle changed, told to its delegate the same way by the
// timeline's shuttle and the instant-playback one. side is where the pointer
// is against the shuttle's stop zone (1 right of it, -1 left, 0 within):
// crossing to the other side turns the direction, and the delegate hears of
// the turn first, then of the speed. Returns whether the direction turned.
bool steerShuttle(KLTimeSliderShuttleDelegate *delegate, int side, float speed, int &direction,
                  float &currentSpeed);

} // namespace wp::ui
