#pragma once

#include "Fault.h"

#include <nlohmann/json.hpp>

#include <initializer_list>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct DiskInfo {
    int status = 0;
    int usage = 0;              // percent
    std::string size = "0";     // as the server writes it
};

struct ServerInfo {
    std::string name;
    std::string model;
    std::string version;
    std::string build;
    DiskInfo disk;
};

// "all", or a list of 0-based channel indexes.
struct ChannelRights {
    bool all = false;
    std::set<int> channels;

    bool allows(int channel) const { return all || channels.count(channel) != 0; }

    // "all", a list of channels, or null (none); throws std::invalid_argument
    // on another text (nlohmann::json::exception on a wrongly typed entry).
    static ChannelRights fromJson(const nlohmann::json &json);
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

struct AudioInfo {
    std::string codec;      // media frame tag: "G711", "A711", "G726", "PCM", "0AAC", "FAAC"
    int sampleRate = 8000;
    int channels = 1;
};

struct StreamInfo {
    int id = 1;
    std::string codec;      // media frame tag family: "k264", "kMP4", "kIVG", "kXPG", "kV6K"
    int width = 0;
    int height = 0;
    int fps = 0;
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
    bool ptz = false;
    // UTF-8 names, preset 1 first; an empty name is a preset without one,
    // nullopt (null in the scenario) a preset slot that is not set.
    std::vector<std::optional<std::string>> presets;
    std::optional<AudioInfo> audio;      // no audio when absent
    std::vector<StreamInfo> streams;
    int ptzCapabilities = 0;             // bit field of ptz.cgi command 16
    bool motion = true;
    bool audioOut = false;
    int fisheyeType = 0;
    int alarmInputs = 1;
    // The camera's own web page at ip:port: "" none, "page" served, "refuse"
    // a port that refuses connections (CameraHomePages).
    std::string homePage;

    // Throws nlohmann::json::exception on a wrongly typed field.
    static Camera fromJson(const nlohmann::json &json);
};

// What the server reports about a slot besides its camera.
struct ChannelStatus {
    int recording = 0;            // one hexadecimal digit
    bool manualRecording = false;
    // The recorder offers manual recording on the channel whether or not it
    // records by hand now (its status then tells both).
    bool manualRecordingEnabled = false;
    int eventTrigger = 0;         // bit field, one hexadecimal digit
    int connectionStatus = 0;

    // Takes the keys present in `changes`; throws std::invalid_argument on
    // a value out of range (and nlohmann::json::exception on a wrong type).
    void apply(const nlohmann::json &changes);
    // k_status.cgi's manual-recording digit, two bits: 2 the offer, 1
    // recording by hand (2 offered and off, 3 offered and on).
    int manualRecordingDigit() const;
    // kstatusex.cgi's manual_rec_enabled: the offer, whether on or off; a
    // client that reads 0 there takes the offer back.
    bool manualRecordingOffered() const { return manualRecordingEnabled; }
};

struct Channel {
    std::string name;
    std::optional<Camera> camera;   // empty slot when absent
    ChannelStatus status;
};

// An event-log entry of the scenario; it happened `ageSeconds` before start.
struct EventSpec {
    long long eventId = 0;
    std::string type;
    int camera = 1;               // counted from 1
    int level = 1;
    std::string message;
    long long ageSeconds = 0;
};

// A span the server (or, for Edge, the camera) recorded. The recording
// lists, the camera-edge query and the playback media all read these, so a
// listed file always has media behind it.
enum class RecordingType { Normal, Alarm, Edge };

struct RecordingSpec {
    int channel = 1;                      // counted from 1
    RecordingType type = RecordingType::Normal;
    long long start = 0;                  // seconds since 1970-01-01 UTC
    long long end = 0;                    // exclusive, > start
    // Edge only: how far the recorder has fetched the span from the camera;
    // only "finished" spans can be played.
    std::string status = "finished";

    // "start"/"end" are either "YYYY-MM-DDTHH:MM:SSZ" (UTC) or "HH:MM:SS"
    // (up to "24:00:00") on the simulator's local day `days_ago` days before
    // the one that starts at `today`; the latter keeps the demo's recordings
    // near the present whatever day and zone it runs in.
    static RecordingSpec fromJson(const nlohmann::json &json, long long today);
};

enum class AuthScheme { Basic, Digest };

// What the simulated server is: read once at start, then only read.
struct Scenario {
    ServerInfo server;
    AuthScheme auth = AuthScheme::Basic;
    std::vector<User> users;
    std::vector<Channel> channels;
    std::vector<Fault> faults;
    std::vector<EventSpec> events;
    std::vector<RecordingSpec> recordings;   // sorted by channel, then start
    int eventIntervalSeconds = 0;       // 0: no generated events
    int notifyKeepAliveSeconds = 20;    // "0" line on an idle long poll

    const User *findUser(const std::string &name) const;

    // The recordings of one channel (counted from 1) of the given types that
    // overlap [from, to), in start order.
    std::vector<RecordingSpec> recordingsOf(int channel, std::initializer_list<RecordingType> types,
                                            long long from, long long to) const;

    // Both throw std::invalid_argument with a readable reason. Unknown keys
    // are ignored so that older simulators read newer scenarios.
    static Scenario fromJson(const nlohmann::json &json);
    static Scenario load(const std::string &path);
};
