#pragma once

namespace wp::media {

// How a playback session plays: the speed the server takes (0 is half of
// real time, 1 to kFastestSpeed that many times real time) and the
// direction (1 forward, -1 backward). Qt-free: the playback windows' speed
// rules (wp::ui::PlaybackShuttle) speak it too.
struct PlaybackMotion {
    // The fastest speed the client asks a server for; the server ignores faster ones.
    static constexpr int kFastestSpeed = 4;

    int speed = 1;
    int direction = 1;
    bool operator==(const PlaybackMotion &) const = default;
};

} // namespace wp::media
