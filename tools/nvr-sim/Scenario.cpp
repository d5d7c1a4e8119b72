/*
 * Turns the scenario JSON into the Scenario structures, filling a default for each absent key and
 * rejecting values out of range. Scenario::fromJson reads the server, auth scheme, users,
 * channels, faults, events and recordings in turn, handing each part to its own parser. It
 * converts nlohmann::json type errors into std::invalid_argument, so callers catch a single
 * exception type. Recording times are resolved at load to UTC seconds, against the local day that
 * starts at today. The recordings are then sorted so that recordingsOf returns them in start
 * order.
 */
#include "Scenario.h"

#include "LocalClock.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <stdexcept>

ChannelRights ChannelRights::fromJson(const nlohmann::json &json)
{
    ChannelRights rights;
    // A null value grants no channels.
    if (json.is_null())
        return rights;
    if (json.is_string()) {
        if (json.get<std::string>() != "all")
            throw std::invalid_argument("rights must be \"all\" or a list of channels");
        rights.all = true;
        return rights;
    }
    // Any other value is iterated as a list. A non-integer entry throws nlohmann::json::exception,
    // which RightsTable::change and Scenario::fromJson turn into std::invalid_argument.
    for (const auto &channel : json)
        rights.channels.insert(channel.get<int>());
    return rights;
}

namespace {

UserRights userRightsFromJson(const nlohmann::json &json)
{
    UserRights rights;
    // A missing or non-object rights value leaves the user with no rights of any kind.
    if (!json.is_object())
        return rights;
    rights.monitor = ChannelRights::fromJson(json.value("monitor", nlohmann::json()));
    rights.playback = ChannelRights::fromJson(json.value("playback", nlohmann::json()));
    rights.ptz = ChannelRights::fromJson(json.value("ptz", nlohmann::json()));
    rights.audio = ChannelRights::fromJson(json.value("audio", nlohmann::json()));
    return rights;
}

} // namespace

Camera Camera::fromJson(const nlohmann::json &json)
{
    Camera camera;
    camera.brand = json.value("brand", "");
    camera.model = json.value("model", "");
    camera.umsid = json.value("umsid", "");
    camera.ip = json.value("ip", "");
    camera.port = json.value("port", 0);
    camera.wanIp = json.value("wan_ip", "");
    camera.wanPort = json.value("wan_port", 0);
    camera.user = json.value("user", "");
    camera.password = json.value("password", "");
    camera.ptz = json.value("ptz", false);
    for (const auto &preset : json.value("presets", nlohmann::json::array()))
        camera.presets.push_back(preset.is_null() ? std::nullopt
                                                  : std::optional(preset.get<std::string>()));
    const auto audio = json.value("audio", nlohmann::json());
    // Audio is set only for an object; any other value leaves the camera without audio.
    if (audio.is_object())
        camera.audio = AudioInfo{audio.value("codec", "G711"), audio.value("sample_rate", 8000),
                                 audio.value("channels", 1)};
    for (const auto &stream : json.value("streams", nlohmann::json::array())) {
        camera.streams.push_back({stream.value("id", 1), stream.value("codec", "k264"),
                                  stream.value("width", 0), stream.value("height", 0),
                                  stream.value("fps", 0)});
    }
    // Pan, tilt, zoom, focus, preset, home and sideways continuous move.
    camera.ptzCapabilities = json.value("ptz_capabilities", camera.ptz ? 0x23f : 0);
    camera.motion = json.value("motion", true);
    camera.audioOut = json.value("audio_out", false);
    camera.fisheyeType = json.value("fisheye_type", 0);
    camera.alarmInputs = json.value("alarm_inputs", 1);
    camera.homePage = json.value("home_page", "");
    if (!camera.homePage.empty() && camera.homePage != "page" && camera.homePage != "refuse")
        throw std::invalid_argument("a camera's home_page is \"page\" or \"refuse\"");
    return camera;
}

void ChannelStatus::apply(const nlohmann::json &changes)
{
    // Both digits are checked before either is stored, so an out-of-range value leaves recording
    // and eventTrigger as they were.
    const int newRecording = changes.value("recording", recording);
    const int newTrigger = changes.value("event_trigger", eventTrigger);
    if (newRecording < 0 || newRecording > 15 || newTrigger < 0 || newTrigger > 15)
        throw std::invalid_argument("recording and event_trigger are single hexadecimal digits");
    recording = newRecording;
    eventTrigger = newTrigger;
    manualRecording = changes.value("manual_recording", manualRecording);
    manualRecordingEnabled = changes.value("manual_recording_enabled", manualRecordingEnabled);
    connectionStatus = changes.value("connection_status", connectionStatus);
}

int ChannelStatus::manualRecordingDigit() const
{
    // Offered and recording by hand gives 2 | 1 = 3; offered but not recording gives 2; not
    // offered gives 0 or 1.
    return (manualRecordingEnabled ? 2 : 0) | (manualRecording ? 1 : 0);
}

namespace {

ChannelStatus statusFromJson(const nlohmann::json &json, bool hasCamera)
{
    ChannelStatus status;
    // The defaults follow the slot: a slot with a camera starts recording and connected (1), an
    // empty slot at 0. The scenario's status keys then override these.
    status.recording = hasCamera ? 1 : 0;
    status.connectionStatus = hasCamera ? 1 : 0;
    if (json.is_object())
        status.apply(json);
    return status;
}

EventSpec eventFromJson(const nlohmann::json &json)
{
    EventSpec event;
    event.eventId = json.value("event_id", 1LL);
    event.type = json.value("type", "Motion");
    event.camera = json.value("camera", 1);
    event.level = json.value("level", 1);
    event.message = json.value("msg", "");
    event.ageSeconds = json.value("age_s", 0LL);
    return event;
}

long long secondsOfDay(const std::string &text)
{
    int hours = 0, minutes = 0, seconds = 0;
    char tail = 0;
    // The trailing %c makes sscanf return 4 when anything follows the seconds, so only an exact
    // HH:MM:SS passes. The total may reach 86400, so "24:00:00" passes as the end of the day while
    // "24:00:01" fails.
    if (std::sscanf(text.c_str(), "%2d:%2d:%2d%c", &hours, &minutes, &seconds, &tail) != 3
        || hours < 0 || minutes < 0 || minutes > 59 || seconds < 0 || seconds > 59
        || hours * 3600 + minutes * 60 + seconds > 86400)
        throw std::invalid_argument("a recording time of day must be HH:MM:SS up to 24:00:00");
    return hours * 3600LL + minutes * 60 + seconds;
}

long long utcSeconds(const std::string &text)
{
    int year = 0, month = 0, day = 0, hours = 0, minutes = 0, seconds = 0;
    char tail = 0;
    // The same trailing-character check as secondsOfDay applies, so nothing may follow the Z.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2dZ%c", &year, &month, &day, &hours, &minutes,
                    &seconds, &tail) != 6
        || month < 1 || month > 12 || day < 1 || day > 31 || hours > 23 || minutes > 59 || seconds > 59)
        throw std::invalid_argument("a recording time must be YYYY-MM-DDTHH:MM:SSZ or HH:MM:SS");
    using namespace std::chrono;
    const sys_days date = year_month_day{std::chrono::year{year}, std::chrono::month{unsigned(month)},
                                         std::chrono::day{unsigned(day)}};
    // Days since the epoch times 86400, plus the time of day: 1970-01-02T01:00:00Z gives 86400 +
    // 3600 = 90000.
    return date.time_since_epoch().count() * 86400LL + hours * 3600LL + minutes * 60 + seconds;
}

RecordingType recordingTypeFromJson(const std::string &text)
{
    if (text == "normal")
        return RecordingType::Normal;
    if (text == "alarm")
        return RecordingType::Alarm;
    if (text == "edge")
        return RecordingType::Edge;
    throw std::invalid_argument("a recording type is \"normal\", \"alarm\" or \"edge\"");
}

} // namespace

RecordingSpec RecordingSpec::fromJson(const nlohmann::json &json, long long today)
{
    RecordingSpec recording;
    recording.channel = json.value("channel", 1);
    // An unknown type name throws, so a misspelt type is never read as a normal recording.
    recording.type = recordingTypeFromJson(json.value("type", std::string("normal")));
    recording.status = json.value("status", std::string("finished"));
    const std::string start = json.at("start").get<std::string>();
    const std::string end = json.at("end").get<std::string>();
    // A 'T' in start picks the UTC form for both ends, so end must then be in UTC form too, or
    // utcSeconds throws.
    if (start.find('T') != std::string::npos) {
        recording.start = utcSeconds(start);
        recording.end = utcSeconds(end);
    } else {
        // Wall-clock times of that day: on a day of 23 or 25 hours they
        // still name the hour the clock shows.
        const auto onDay = [&](const std::string &text) {
            std::tm parts = LocalClock::fields(today);
            // days_ago and the seconds of the day go into the fields without being normalized.
            // LocalClock::instant turns them into an instant, and an empty result is reported as
            // out of range.
            parts.tm_mday -= static_cast<int>(json.value("days_ago", 0LL));
            parts.tm_sec = static_cast<int>(secondsOfDay(text));
            const auto time = LocalClock::instant(parts);
            if (!time)
                throw std::invalid_argument("a recording time is out of range");
            return *time;
        };
        recording.start = onDay(start);
        recording.end = onDay(end);
    }
    // end must be strictly after start. Two wall-clock times are on the same day, so such a span
    // cannot cross midnight except by ending at 24:00:00.
    if (recording.channel < 1 || recording.end <= recording.start)
        throw std::invalid_argument("a recording needs a channel from 1 and an end after its start");
    return recording;
}

std::vector<RecordingSpec> Scenario::recordingsOf(int channel, std::initializer_list<RecordingType> types,
                                                  long long from, long long to) const
{
    std::vector<RecordingSpec> found;
    for (const auto &recording : recordings) {
        // The overlap is half-open: a recording spanning [100, 200) is found for from = 199 but
        // not for from = 200. The sort done at load gives the start order.
        if (recording.channel == channel && recording.start < to && recording.end > from
            && std::find(types.begin(), types.end(), recording.type) != types.end())
            found.push_back(recording);
    }
    return found;
}

const User *Scenario::findUser(const std::string &name) const
{
    // Linear search; when two users share a name, the first one listed wins.
    for (const auto &user : users) {
        if (user.name == name)
            return &user;
    }
    return nullptr;
}

Scenario Scenario::fromJson(const nlohmann::json &json)
{
    if (!json.is_object())
        throw std::invalid_argument("the scenario must be a JSON object");
    Scenario scenario;
    try {
        const auto server = json.value("server", nlohmann::json::object());
        scenario.server.name = server.value("name", "");
        scenario.server.model = server.value("model", "");
        scenario.server.version = server.value("version", "");
        scenario.server.build = server.value("build", "");
        const auto disk = server.value("disk", nlohmann::json::object());
        scenario.server.disk = {disk.value("status", 0), disk.value("usage", 0),
                                disk.value("size", std::string("0"))};

        const std::string auth = json.value("auth", std::string("basic"));
        if (auth == "basic")
            scenario.auth = AuthScheme::Basic;
        else if (auth == "digest")
            scenario.auth = AuthScheme::Digest;
        else
            throw std::invalid_argument("auth must be \"basic\" or \"digest\"");

        for (const auto &user : json.value("users", nlohmann::json::array())) {
            // name and password are read with at(), so a user lacking either makes the whole
            // scenario fail to load.
            scenario.users.push_back({user.at("name").get<std::string>(),
                                      user.at("password").get<std::string>(),
                                      userRightsFromJson(user.value("rights", nlohmann::json()))});
        }
        for (const auto &channel : json.value("channels", nlohmann::json::array())) {
            Channel record;
            record.name = channel.value("name", "");
            const auto camera = channel.value("camera", nlohmann::json());
            if (camera.is_object())
                record.camera = Camera::fromJson(camera);
            // The status defaults depend on whether the slot has a camera, so the camera is read
            // first.
            record.status = statusFromJson(channel.value("status", nlohmann::json()),
                                           record.camera.has_value());
            scenario.channels.push_back(std::move(record));
        }
        // The limit is checked after all channels are read, so empty slots count toward it.
        if (scenario.channels.size() > 999)
            throw std::invalid_argument("a server has at most 999 channels");
        for (const auto &fault : json.value("faults", nlohmann::json::array()))
            scenario.faults.push_back(Fault::fromJson(fault));
        for (const auto &event : json.value("events", nlohmann::json::array()))
            scenario.events.push_back(eventFromJson(event));
        // today is read once, so every wall-clock recording is placed against the same day even if
        // loading runs across midnight.
        const long long today = LocalClock::startOfToday();
        for (const auto &recording : json.value("recordings", nlohmann::json::array()))
            scenario.recordings.push_back(RecordingSpec::fromJson(recording, today));
        // recordingsOf relies on this order to return spans in start order.
        std::sort(scenario.recordings.begin(), scenario.recordings.end(),
                  [](const RecordingSpec &a, const RecordingSpec &b) {
                      return a.channel != b.channel ? a.channel < b.channel : a.start < b.start;
                  });
        scenario.eventIntervalSeconds = json.value("event_interval_s", 0);
        scenario.notifyKeepAliveSeconds = json.value("notify_keepalive_s", 20);
        // A zero keep-alive is refused; a zero event interval means no events are generated.
        if (scenario.eventIntervalSeconds < 0 || scenario.notifyKeepAliveSeconds <= 0)
            throw std::invalid_argument("event_interval_s and notify_keepalive_s are out of range");
    } catch (const nlohmann::json::exception &e) {
        // JSON type and missing-key errors become std::invalid_argument here; the
        // std::invalid_argument errors thrown by the parsers pass through unchanged.
        throw std::invalid_argument(std::string("malformed scenario: ") + e.what());
    }
    return scenario;
}

Scenario Scenario::load(const std::string &path)
{
    std::ifstream in(path);
    // A missing or unreadable file is reported before any parsing begins.
    if (!in)
        throw std::invalid_argument("cannot read the scenario file");
    nlohmann::json json;
    try {
        in >> json;
    } catch (const nlohmann::json::exception &e) {
        throw std::invalid_argument(std::string("the scenario is not JSON: ") + e.what());
    }
    return fromJson(json);
}
