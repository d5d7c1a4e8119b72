#pragma once

#include "playback/PlaybackTimeline.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

// One server playback session: where it is, whether and how it plays, and
// every command it was sent. Commands arrive on the workers of the command
// requests, the media streams read and advance the position on their own
// workers; everything mutable is guarded by one mutex.
class PlaybackSession {
public:
    using Clock = std::chrono::steady_clock;

    struct State {
        long long positionMs = 0;
        bool playing = false;
        int speed = 1;
        int direction = 1;          // 1 forward, -1 backward
        std::uint64_t jumps = 0;    // seeks, relative seeks, next and previous file
        std::uint64_t changes = 0;  // anything a stream has to follow
        bool closed = false;
    };

    // The session starts stopped at `startSecond`, which must be recorded.
    PlaybackSession(std::string id, int channel, PlaybackTimeline timeline, long long startSecond,
                    Clock::time_point now);

    const std::string &id() const { return mId; }
    int channel() const { return mChannel; }   // 0-based
    const PlaybackTimeline &timeline() const { return mTimeline; }

    // The commands; each returns the code of its reply (0, or -8 when the
    // session cannot do it).
    int play();
    int pause();
    int setDirection(int direction);
    int setSpeed(int speed);
    int seek(long long second);
    int nextFile();
    int previousFile();
    void close(const char *reason);

    // Adds a command to the session's log; a command keeps the session alive.
    void record(nlohmann::json entry, Clock::time_point now);
    // Closes the session as "expired" when no command came for `limit` and no
    // stream is attached; returns whether it is closed now.
    bool closeIfIdle(Clock::time_point now, Clock::duration limit);

    void attachStream();
    void detachStream();
    State state() const;
    // Returns after a change past `seenChanges` or after `limit`.
    void waitForChange(std::uint64_t seenChanges, std::chrono::milliseconds limit) const;
    // A stream has played up to `positionMs`; ignored when the session jumped
    // since the stream read `jumps`, so a seek is never overwritten.
    void advance(long long positionMs, std::uint64_t jumps);

    // Everything, with the commands in order.
    nlohmann::json describe() const;
    // What the session does now, without its commands.
    nlohmann::json summary() const;

private:
    nlohmann::json summaryLocked() const;          // with mMutex held
    int jumpTo(std::optional<long long> second);   // with mMutex held
    void changed();                                // with mMutex held

    const std::string mId;
    const int mChannel;
    const PlaybackTimeline mTimeline;

    mutable std::mutex mMutex;
    mutable std::condition_variable mChanged;
    State mState;                        // guarded by mMutex
    std::string mEnd;                    // guarded: "" while open, "closed" or "expired"
    int mStreams = 0;                    // guarded
    Clock::time_point mLastCommand;      // guarded
    nlohmann::json mCommands = nlohmann::json::array();   // guarded
};

// Keeps a stream counted on its session for as long as it writes.
class StreamAttachment {
public:
    explicit StreamAttachment(PlaybackSession &session) : mSession(session) { mSession.attachStream(); }
    ~StreamAttachment() { mSession.detachStream(); }
    StreamAttachment(const StreamAttachment &) = delete;
    StreamAttachment &operator=(const StreamAttachment &) = delete;

private:
    PlaybackSession &mSession;
};
