/*
 * Holds each user's current rights in a map keyed by name, under a mutex shared by the readers and
 * the control endpoint. of looks up a user's entry; change edits whole kinds on a copy and stores
 * the copy only after every present kind has parsed.
 */
#include "RightsTable.h"

#include <stdexcept>

RightsTable::RightsTable(const std::vector<User> &users)
{
    for (const User &user : users)
        mRights[user.name] = user.rights;
}

UserRights RightsTable::of(const User &user) const
{
    std::lock_guard guard(mLock);
    const auto found = mRights.find(user.name);
    // A user whose name is not in the table gets the rights carried on the User itself.
    return found == mRights.end() ? user.rights : found->second;
}

bool RightsTable::change(const std::string &userName, const nlohmann::json &changes)
{
    if (!changes.is_object())
        throw std::invalid_argument("the body must be an object");
    std::lock_guard guard(mLock);
    const auto found = mRights.find(userName);
    if (found == mRights.end())
        return false;
    // Works on a copy, so if a later kind fails to parse, the kinds parsed before it are not kept
    // either.
    UserRights updated = found->second;
    try {
        for (auto [key, kind] : {std::pair{"monitor", &UserRights::monitor}, std::pair{"playback", &UserRights::playback},
                                 std::pair{"ptz", &UserRights::ptz}, std::pair{"audio", &UserRights::audio}}) {
            if (changes.contains(key))
                updated.*kind = ChannelRights::fromJson(changes.at(key));
        }
    } catch (const nlohmann::json::exception &e) {
        throw std::invalid_argument(e.what());
    }
    found->second = updated;
    return true;
}
