#pragma once

#include "Fault.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <set>
#include <string>
#include <vector>

struct ServerInfo {
    std::string name;
    std::string model;
    std::string version;
    std::string build;
};

// "all", or a list of 0-based channel indexes.
struct ChannelRights {
    bool all = false;
    std::set<int> channels;

    bool allows(int channel) const { return all || channels.count(channel) != 0; }
};

struct UserRights {
    ChannelRights monitor;
    ChannelRights playback;
    ChannelRights ptz;
    ChannelRights audio;
};

struct User {
    std::string name;
    std::string password;   // UTF-8
    UserRights rights;
};

struct Camera {
    std::string brand;
    std::string model;
    std::string umsid;
    std::string ip;
    int port = 0;
    std::string wanIp;
    int wanPort = 0;
    std::string user;
    std::string password;
};

struct Channel {
    std::string name;
    std::optional<Camera> camera;   // empty slot when absent
};

enum class AuthScheme { Basic, Digest };

// What the simulated server is: read once at start, then only read.
struct Scenario {
    ServerInfo server;
    AuthScheme auth = AuthScheme::Basic;
    std::vector<User> users;
    std::vector<Channel> channels;
    std::vector<Fault> faults;

    const User *findUser(const std::string &name) const;

    // Both throw std::invalid_argument with a readable reason. Unknown keys
    // are ignored so that older simulators read newer scenarios.
    static Scenario fromJson(const nlohmann::json &json);
    static Scenario load(const std::string &path);
};
