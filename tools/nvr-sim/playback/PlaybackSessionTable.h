#pragma once

#include "playback/PlaybackSession.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>

// The open playback sessions by id, the ones that ended (for the log), and
// the kplay.cgi requests that reached no session. A session ends by "close"
// or when no command came for the expiry time while no stream was attached;
// expiry is checked whenever the table is used.
class PlaybackSessionTable {
public:
    using Clock = PlaybackSession::Clock;

    PlaybackSessionTable();

    // Creates an open session; `id` empty: a fresh id.
    std::shared_ptr<PlaybackSession> open(std::string id, int channel, PlaybackTimeline timeline,
                                          long long startSecond);
    // The open session with this id, or null.
    std::shared_ptr<PlaybackSession> find(const std::string &id);
    // Ends the session and moves it to the ended ones.
    void close(const std::shared_ptr<PlaybackSession> &session);

    // A request that matched no session (a refused open, an unknown id).
    void recordUnmatched(nlohmann::json entry);

    void setExpiry(std::chrono::milliseconds expiry);
    // {"expiry_ms", "sessions": [open ones by id, then ended ones, oldest first], "unmatched": [...]}
    nlohmann::json describe();
    // {"sessions": [what each open session does now, by id]}
    nlohmann::json openSessions();
    // Forgets the ended sessions and the unmatched requests.
    void clearLog();

private:
    void sweep(Clock::time_point now);   // with mMutex held
    void retire(std::shared_ptr<PlaybackSession> session);   // with mMutex held

    std::mutex mMutex;
    std::map<std::string, std::shared_ptr<PlaybackSession>> mOpen;   // guarded
    std::deque<std::shared_ptr<PlaybackSession>> mEnded;             // guarded, bounded
    nlohmann::json mUnmatched = nlohmann::json::array();            // guarded, bounded
    Clock::duration mExpiry = std::chrono::seconds(600);             // guarded
    std::mt19937_64 mRandom;                                         // guarded
};
