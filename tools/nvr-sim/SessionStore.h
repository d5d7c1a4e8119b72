#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

// Session ids handed out by the login endpoint, with the user they belong to.
class SessionStore {
public:
    std::string open(const std::string &user);   // a fresh 32-hex-digit id
    std::optional<std::string> userOf(const std::string &sessionId) const;

private:
    mutable std::mutex mMutex;
    std::map<std::string, std::string> mUsers;
};
