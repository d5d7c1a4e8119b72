/*
 * Keeps the open playback sessions in a map by id under one mutex, moves each one that closes or
 * expires into a bounded deque of ended sessions, and keeps a bounded list of requests that
 * matched no session. Every open, find and listing first runs sweep, so expiry needs no timer of
 * its own: a session idle past mExpiry with no stream attached is closed and retired the next time
 * the table is used. Sessions are handed out as shared pointers, so a stream still writing keeps
 * its session object alive after the table has dropped it.
 */
#include "playback/PlaybackSessionTable.h"

#include <cstdio>
#include <utility>

namespace {

// Enough history for any test; a long demo run does not grow without end.
constexpr std::size_t endedKept = 256;
// Past this count, each new unmatched request drops the oldest one.
constexpr std::size_t unmatchedKept = 1024;

} // namespace

PlaybackSessionTable::PlaybackSessionTable() : mRandom(std::random_device{}()) {}

std::shared_ptr<PlaybackSession> PlaybackSessionTable::open(std::string id, int channel, PlaybackTimeline timeline,
                                                            long long startSecond)
{
    const auto now = Clock::now();
    std::lock_guard lock(mMutex);
    // Sweeping first frees the id of a session that has just expired, so a new open can take that
    // id.
    sweep(now);
    // An empty id, or one an open session already holds, is replaced with a 16-digit hex id from
    // the generator, retried until it is free; an id that only an ended session used can be handed
    // out again.
    while (id.empty() || mOpen.count(id)) {
        char text[24];
        std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(mRandom()));
        id = text;
    }
    auto session = std::make_shared<PlaybackSession>(id, channel, std::move(timeline), startSecond, now);
    mOpen[id] = session;
    return session;
}

std::shared_ptr<PlaybackSession> PlaybackSessionTable::find(const std::string &id)
{
    std::lock_guard lock(mMutex);
    sweep(Clock::now());
    const auto it = mOpen.find(id);
    return it == mOpen.end() ? nullptr : it->second;
}

void PlaybackSessionTable::close(const std::shared_ptr<PlaybackSession> &session)
{
    // The session is closed before the table lock is taken, so the two locks are not held together
    // here.
    session->close("closed");
    std::lock_guard lock(mMutex);
    const auto it = mOpen.find(session->id());
    // Only the very object in the map is removed, so a session that already expired, or whose id
    // another session has since taken, is neither erased nor retired twice.
    if (it != mOpen.end() && it->second == session) {
        mOpen.erase(it);
        retire(session);
    }
}

void PlaybackSessionTable::recordUnmatched(nlohmann::json entry)
{
    std::lock_guard lock(mMutex);
    mUnmatched.push_back(std::move(entry));
    if (mUnmatched.size() > unmatchedKept)
        mUnmatched.erase(mUnmatched.begin());
}

void PlaybackSessionTable::setExpiry(std::chrono::milliseconds expiry)
{
    std::lock_guard lock(mMutex);
    mExpiry = expiry;
}

nlohmann::json PlaybackSessionTable::describe()
{
    std::lock_guard lock(mMutex);
    // Sweeping first lists sessions that expired since the last use as ended, not as open.
    sweep(Clock::now());
    nlohmann::json sessions = nlohmann::json::array();
    for (const auto &[id, session] : mOpen)
        sessions.push_back(session->describe());
    for (const auto &session : mEnded)
        sessions.push_back(session->describe());
    return {{"expiry_ms", std::chrono::duration_cast<std::chrono::milliseconds>(mExpiry).count()},
            {"sessions", sessions},
            {"unmatched", mUnmatched}};
}

nlohmann::json PlaybackSessionTable::openSessions()
{
    std::lock_guard lock(mMutex);
    sweep(Clock::now());
    nlohmann::json sessions = nlohmann::json::array();
    for (const auto &[id, session] : mOpen)
        sessions.push_back(session->summary());
    return {{"sessions", sessions}};
}

void PlaybackSessionTable::clearLog()
{
    std::lock_guard lock(mMutex);
    // Open sessions are untouched; only the history is forgotten.
    mEnded.clear();
    mUnmatched = nlohmann::json::array();
}

void PlaybackSessionTable::sweep(Clock::time_point now)
{
    // erase returns the following iterator, so removing during the walk keeps the loop valid.
    for (auto it = mOpen.begin(); it != mOpen.end();) {
        if (it->second->closeIfIdle(now, mExpiry)) {
            retire(it->second);
            it = mOpen.erase(it);
        } else {
            ++it;
        }
    }
}

void PlaybackSessionTable::retire(std::shared_ptr<PlaybackSession> session)
{
    // Once more than endedKept are held, the oldest ended session falls off the front.
    mEnded.push_back(std::move(session));
    if (mEnded.size() > endedKept)
        mEnded.pop_front();
}
