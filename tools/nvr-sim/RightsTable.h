#pragma once

#include "Scenario.h"

#include <nlohmann/json.hpp>

#include <map>
#include <mutex>
#include <string>

// The users' rights as they stand now: the scenario's at start, changed at
// run time by the control endpoint. Endpoints read a user's rights here,
// never from the scenario, so a change reaches every reply at once.
class RightsTable {
public:
    explicit RightsTable(const std::vector<User> &users);

    UserRights of(const User &user) const;
    // Replaces the kinds present in `changes` ("monitor", "playback", "ptz",
    // "audio", each as in the scenario). False for a user the scenario does
    // not have; throws std::invalid_argument (nothing changes) on a bad value.
    bool change(const std::string &userName, const nlohmann::json &changes);

private:
    mutable std::mutex mLock;
    std::map<std::string, UserRights> mRights;
};
