#pragma once

#include "media/playback/PlaybackMotion.h"

#include <cstdint>

namespace wp::ui {

// The speed rules both playback windows share: the motion a request of a
// shuttle scene asks the session for, starting from the motion the session
// wants; the signed speed a label shows for a motion; and when a motion-JPEG
// picture gets the "not supported" warning. A session plays at 0 (half of
// real time) to PlaybackMotion::kFastestSpeed times real time. Qt-free; any
// thread.
class PlaybackShuttle {
public:
    using Motion = wp::media::PlaybackMotion;

    // The speed a shuttle speed asks the session for: whole times real
    // time, 0 to Motion::kFastestSpeed (0 is half of real time).
    static std::int64_t sessionSpeed(double shuttleSpeed);
    // The motion wanted once a shuttle's drag told a speed (its magnitude)
    // or a direction.
    static Motion withSpeed(Motion wanted, double shuttleSpeed);
    static Motion withDirection(Motion wanted, int direction);
    // The motion one press of a speed arrow away from the one wanted, in the
    // steps the session plays (0.5, 1, 2, 3, 4 either way); past the slowest
    // step the direction turns and the speed starts again at 1.
    static Motion stepped(Motion wanted, bool faster);
    // The signed speed a label shows for a motion.
    static double shownSpeed(std::int64_t sessionSpeed, int direction);
    static double shownSpeed(Motion motion) { return shownSpeed(motion.speed, motion.direction); }
    // Motion JPEG is decoded only forwards below 2x.
    static bool showsFormatWarning(std::int64_t sessionSpeed, int direction)
    {
        return direction == -1 || sessionSpeed >= 2;
    }
};

} // namespace wp::ui
