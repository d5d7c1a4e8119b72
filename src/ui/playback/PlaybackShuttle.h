#pragma once

#include <cstdint>
#include <string>

namespace wp::ui {

// One command a shuttle sends to its playback session. The session applies
// its own guards: a "from pause" command does nothing while it plays, the
// others nothing while it is stopped.
struct ShuttleCommand {
    enum class Kind {
        SpeedFromPause,
        FastForwardFromPause,
        RewindFromPause,
        SeekFromPause,
        PlayFromPause,
        Pause,
        Speed,
        FastForward,
        Rewind,
    };
    Kind kind = Kind::Pause;
    std::uint64_t speed = 0;
    std::string position; // "yyyyMMddHHmmss" of SeekFromPause

    bool operator==(const ShuttleCommand &) const = default;
};

// The session a shuttle commands, as its window holds it.
// Threads: main thread only; the window implements it and outlives its shuttle.
class PlaybackShuttleHost {
public:
    virtual ~PlaybackShuttleHost() = default;
    // Whether the window has a session to command now.
    virtual bool hasShuttleSession() const = 0;
    virtual void sendShuttleCommand(const ShuttleCommand &command) = 0;
};

// The pause, speed and direction rules of a playback window's shuttle: what
// a start from pause, a pause, a speed or a direction change sends to the
// session, the speed and direction it then plays at, whether it is paused,
// and whether a motion-JPEG picture gets the "not supported" warning. Both
// the playback panel and the instant-playback window use it. Qt-free.
// Threads: main thread only.
class PlaybackShuttle {
public:
    // The session plays no faster than this (a faster speed it ignores).
    static constexpr std::int64_t kMaxSessionSpeed = 4;

    PlaybackShuttle(PlaybackShuttleHost &host, std::int64_t speed, int direction)
        : host_(host), currentSpeed_(speed), currentDirection_(direction)
    {
    }

    // The speed a shuttle speed asks the session for: whole times real time,
    // 0 to kMaxSessionSpeed.
    static std::int64_t sessionSpeed(double shuttleSpeed);
    // The signed speed a shuttle's label shows for a shuttle speed: no more
    // than the session plays either way.
    static double shownSpeed(double shuttleSpeed);

    // The play button: speed and direction, then the position chosen while
    // paused (none when empty), then play. Without a session nothing changes.
    void startFromPause(double speed, int direction, const std::string &position = {});
    void pause();
    void changeSpeed(double speed);
    void changeDirection(int direction);
    // The session opened and plays at that speed and direction by itself.
    void sessionOpened(std::int64_t speed, int direction)
    {
        currentSpeed_ = speed;
        currentDirection_ = direction;
    }
    // The session reports that it plays.
    void sessionStartedPlaying() { paused_ = false; }
    // A session that is not playing yet, or no longer plays.
    void setPaused() { paused_ = true; }

    bool isPaused() const { return paused_; }
    std::int64_t currentSpeed() const { return currentSpeed_; }
    int currentDirection() const { return currentDirection_; }
    // Motion JPEG is decoded only forwards below 2x.
    bool showsFormatWarning() const { return currentDirection_ == -1 || currentSpeed_ >= 2; }

private:
    void send(ShuttleCommand::Kind kind, std::uint64_t speed = 0, std::string position = {});

    PlaybackShuttleHost &host_;
    bool paused_ = false;
    std::int64_t currentSpeed_;
    int currentDirection_;
};

} // namespace wp::ui
