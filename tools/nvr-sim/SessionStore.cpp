/*
 * Issues random session ids and maps each to its user in one mutex-guarded map; no entry is ever
 * removed, so every issued id keeps resolving.
 */
#include "SessionStore.h"

#include "Crypto.h"

std::string SessionStore::open(const std::string &user)
{
    std::string id = crypto::randomHex(16);
    std::lock_guard lock(mMutex);
    mUsers[id] = user;
    return id;
}

std::optional<std::string> SessionStore::userOf(const std::string &sessionId) const
{
    std::lock_guard lock(mMutex);
    const auto it = mUsers.find(sessionId);
    if (it == mUsers.end())
        return std::nullopt;
    return it->second;
}
