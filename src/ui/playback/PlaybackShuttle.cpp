#include "ui/playback/PlaybackShuttle.h"

#include <algorithm>

namespace wp::ui {

std::int64_t PlaybackShuttle::sessionSpeed(double shuttleSpeed)
{
    return std::clamp<std::int64_t>(std::int64_t(shuttleSpeed), 0, kMaxSessionSpeed);
}

double PlaybackShuttle::shownSpeed(double shuttleSpeed)
{
    return std::clamp(shuttleSpeed, -double(kMaxSessionSpeed), double(kMaxSessionSpeed));
}

void PlaybackShuttle::send(ShuttleCommand::Kind kind, std::uint64_t speed, std::string position)
{
    host_.sendShuttleCommand({kind, speed, std::move(position)});
}

void PlaybackShuttle::startFromPause(double speed, int direction, const std::string &position)
{
    if (!host_.hasShuttleSession())
        return;
    const std::int64_t asked = sessionSpeed(speed);
    send(ShuttleCommand::Kind::SpeedFromPause, std::uint64_t(asked));
    send(direction == 1 ? ShuttleCommand::Kind::FastForwardFromPause : ShuttleCommand::Kind::RewindFromPause);
    if (!position.empty())
        send(ShuttleCommand::Kind::SeekFromPause, 0, position);
    send(ShuttleCommand::Kind::PlayFromPause);
    currentSpeed_ = asked;
    currentDirection_ = direction;
}

void PlaybackShuttle::pause()
{
    if (host_.hasShuttleSession())
        send(ShuttleCommand::Kind::Pause);
    paused_ = true;
}

void PlaybackShuttle::changeSpeed(double speed)
{
    currentSpeed_ = sessionSpeed(speed);
    if (host_.hasShuttleSession())
        send(ShuttleCommand::Kind::Speed, std::uint64_t(currentSpeed_));
}

void PlaybackShuttle::changeDirection(int direction)
{
    currentDirection_ = direction;
    if (host_.hasShuttleSession())
        send(direction == 1 ? ShuttleCommand::Kind::FastForward : ShuttleCommand::Kind::Rewind);
}

} // namespace wp::ui
