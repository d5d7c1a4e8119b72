#pragma once

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <map>
#include <mutex>
#include <string>

// The commands a kind of camera control endpoint received, per channel in
// the order they arrived, so tests can see what reached the server and when.
class CommandLog {
public:
    // Keeps every query parameter but "ch" (the key), the raw query and the
    // reply's first line.
    void append(const httplib::Request &request, const std::string &reply);
    void clear();
    // {"<ch>": [{"command": "0", "arg": "23", "query": "...", "reply": "OK"}, ...], ...}
    // with "ch" as sent; values are the decoded parameter texts.
    nlohmann::json toJson() const;

private:
    mutable std::mutex mMutex;
    std::map<std::string, nlohmann::json> mChannels;   // guarded by mMutex
};
