#pragma once

#include <cstdint>

namespace wp::ui {

// The speed rules both playback windows' shuttles share: the speed a shuttle
// position asks the session for, the signed speed a label shows for what the
// session plays, the step of a speed arrow, and when a motion-JPEG picture
// gets the "not supported" warning. A session plays at 0 (half of real
// time) to 4 times real time. Qt-free; any thread.
class PlaybackShuttle {
public:
    // The session plays no faster than this (a faster speed it ignores).
    static constexpr std::int64_t kMaxSessionSpeed = 4;

    // The speed a shuttle speed asks the session for: whole times real
    // time, 0 to kMaxSessionSpeed (0 is half of real time).
    static std::int64_t sessionSpeed(double shuttleSpeed);
    // The signed speed a label shows while the shuttle is dragged: no more
    // than the session plays either way.
    static double shownSpeed(double shuttleSpeed);
    // The signed speed a label shows for what a session plays.
    static double shownSpeed(std::int64_t sessionSpeed, int direction);
    // The shown speed one press of a speed arrow away, in the steps the
    // session plays (0.5, 1, 2, 3, 4 either way); past the slowest step the
    // direction turns and the speed starts again at 1.
    static double nextShownSpeed(double shown, bool faster);
    // Motion JPEG is decoded only forwards below 2x.
    static bool showsFormatWarning(std::int64_t sessionSpeed, int direction)
    {
        return direction == -1 || sessionSpeed >= 2;
    }
};

} // namespace wp::ui
