/*
 * Holds one playback session's transport state (playing, speed, direction, position) and its
 * command log under one mutex. Every state change calls `changed`, which bumps a counter and wakes
 * `waitForChange`, so a streamer can read `state`, wait for the counter to move, and report
 * progress through `advance`. `advance` is dropped if a jump happened since the streamer's read.
 * `record`, `attachStream` and `detachStream` feed the idle timer that `closeIfIdle` checks.
 * Commands return 0, or `refused` when they do not apply.
 */
#include "playback/PlaybackSession.h"

#include "playback/LocalTimeText.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace {

// The code each command returns when it does not apply; state is left unchanged in that case.
constexpr int refused = -8;
constexpr int fastestSpeed = 64;

} // namespace

PlaybackSession::PlaybackSession(std::string id, int channel, PlaybackTimeline timeline, long long startSecond,
                                 Clock::time_point now)
    : mId(std::move(id)), mChannel(channel), mTimeline(std::move(timeline)), mLastCommand(now)
{
    mState.positionMs = startSecond * 1000;
}

// The caller must hold `mMutex`. The counter moves even when a value is set to what it already
// was, so a waiter still wakes.
void PlaybackSession::changed()
{
    ++mState.changes;
    mChanged.notify_all();
}

int PlaybackSession::play()
{
    std::lock_guard lock(mMutex);
    mState.playing = true;
    changed();
    return 0;
}

int PlaybackSession::pause()
{
    std::lock_guard lock(mMutex);
    mState.playing = false;
    changed();
    return 0;
}

int PlaybackSession::setDirection(int direction)
{
    std::lock_guard lock(mMutex);
    // Any negative value means backward; 0 and positive values mean forward.
    mState.direction = direction < 0 ? -1 : 1;
    changed();
    return 0;
}

int PlaybackSession::setSpeed(int speed)
{
    // The range 0 to 64 is checked before locking; 0 is accepted.
    if (speed < 0 || speed > fastestSpeed)
        return refused;
    std::lock_guard lock(mMutex);
    mState.speed = speed;
    changed();
    return 0;
}

// Called with `mMutex` already held by `seek`, `nextFile` or `previousFile`. With no target the
// position and jump count stay as they were.
int PlaybackSession::jumpTo(std::optional<long long> second)
{
    if (!second)
        return refused;
    mState.positionMs = *second * 1000;
    ++mState.jumps;
    changed();
    return 0;
}

int PlaybackSession::seek(long long second)
{
    // The range is half-open: `to()` itself is refused.
    if (second < mTimeline.from() || second >= mTimeline.to())
        return refused;
    std::lock_guard lock(mMutex);
    return jumpTo(mTimeline.landForward(second));
}

int PlaybackSession::nextFile()
{
    std::lock_guard lock(mMutex);
    // The position is cut to whole seconds first; for example, 12 345 ms looks up from second 12.
    return jumpTo(mTimeline.nextFile(mState.positionMs / 1000));
}

int PlaybackSession::previousFile()
{
    std::lock_guard lock(mMutex);
    return jumpTo(mTimeline.previousFile(mState.positionMs / 1000));
}

void PlaybackSession::close(const char *reason)
{
    std::lock_guard lock(mMutex);
    // Closing again keeps the first reason.
    if (mState.closed)
        return;
    mState.closed = true;
    mState.playing = false;
    mEnd = reason;
    changed();
}

void PlaybackSession::record(nlohmann::json entry, Clock::time_point now)
{
    std::lock_guard lock(mMutex);
    mCommands.push_back(std::move(entry));
    mLastCommand = now;
}

bool PlaybackSession::closeIfIdle(Clock::time_point now, Clock::duration limit)
{
    std::lock_guard lock(mMutex);
    // For example, with a 30 s limit, a last command at 10:00:00 and a stream detached at
    // 10:00:20, the session expires at 10:00:50 at the earliest.
    if (!mState.closed && mStreams == 0 && now - mLastCommand >= limit) {
        mState.closed = true;
        mState.playing = false;
        mEnd = "expired";
        changed();
    }
    // True whether it closed now or had closed earlier.
    return mState.closed;
}

void PlaybackSession::attachStream()
{
    std::lock_guard lock(mMutex);
    ++mStreams;
}

void PlaybackSession::detachStream()
{
    std::lock_guard lock(mMutex);
    --mStreams;
    // Idle time counts from the end of the last stream, not from its start.
    mLastCommand = std::max(mLastCommand, Clock::now());
}

PlaybackSession::State PlaybackSession::state() const
{
    std::lock_guard lock(mMutex);
    return mState;
}

void PlaybackSession::waitForChange(std::uint64_t seenChanges, std::chrono::milliseconds limit) const
{
    std::unique_lock lock(mMutex);
    // Returns once the counter differs from `seenChanges` or when `limit` runs out; the predicate
    // covers spurious wakeups. Callers pass the `changes` value from their last `state()`.
    mChanged.wait_for(lock, limit, [&] { return mState.changes != seenChanges; });
}

void PlaybackSession::advance(long long positionMs, std::uint64_t jumps)
{
    std::lock_guard lock(mMutex);
    // If a seek or file jump happened after the caller read its state, the jump count differs and
    // the stale position is dropped, so the jump target is kept.
    if (mState.jumps == jumps)
        mState.positionMs = positionMs;
}

// The caller must hold `mMutex`; `summary` and `describe` take it first.
nlohmann::json PlaybackSession::summaryLocked() const
{
    // The open is the first command; its alarm_only says what the session plays.
    const bool alarmOnly = !mCommands.empty() && mCommands.front().contains("args") &&
                           mCommands.front()["args"].value("alarm_only", "") == "1";
    // The state reads "open" until `close` or `closeIfIdle` sets a reason.
    return {
        {"session", mId},
        {"channel", mChannel},
        {"from", LocalTimeText::utcIso(mTimeline.from() * 1000)},
        {"to", LocalTimeText::utcIso(mTimeline.to() * 1000)},
        {"alarm_only", alarmOnly},
        {"state", mEnd.empty() ? "open" : mEnd},
        {"playing", mState.playing},
        {"speed", mState.speed},
        {"direction", mState.direction},
        {"position_ms", mState.positionMs},
        {"position", LocalTimeText::compact(mState.positionMs / 1000)},
        {"streams", mStreams},
    };
}

nlohmann::json PlaybackSession::summary() const
{
    std::lock_guard lock(mMutex);
    return summaryLocked();
}

nlohmann::json PlaybackSession::describe() const
{
    std::lock_guard lock(mMutex);
    nlohmann::json described = summaryLocked();
    described["commands"] = mCommands;
    return described;
}
