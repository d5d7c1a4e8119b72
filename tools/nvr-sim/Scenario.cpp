#include "Scenario.h"

#include <fstream>
#include <stdexcept>

namespace {

ChannelRights rightsFromJson(const nlohmann::json &json)
{
    ChannelRights rights;
    if (json.is_null())
        return rights;
    if (json.is_string()) {
        if (json.get<std::string>() != "all")
            throw std::invalid_argument("rights must be \"all\" or a list of channels");
        rights.all = true;
        return rights;
    }
    for (const auto &channel : json)
        rights.channels.insert(channel.get<int>());
    return rights;
}

UserRights userRightsFromJson(const nlohmann::json &json)
{
    UserRights rights;
    if (!json.is_object())
        return rights;
    rights.monitor = rightsFromJson(json.value("monitor", nlohmann::json()));
    rights.playback = rightsFromJson(json.value("playback", nlohmann::json()));
    rights.ptz = rightsFromJson(json.value("ptz", nlohmann::json()));
    rights.audio = rightsFromJson(json.value("audio", nlohmann::json()));
    return rights;
}

Camera cameraFromJson(const nlohmann::json &json)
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
    return camera;
}

} // namespace

const User *Scenario::findUser(const std::string &name) const
{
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

        const std::string auth = json.value("auth", std::string("basic"));
        if (auth == "basic")
            scenario.auth = AuthScheme::Basic;
        else if (auth == "digest")
            scenario.auth = AuthScheme::Digest;
        else
            throw std::invalid_argument("auth must be \"basic\" or \"digest\"");

        for (const auto &user : json.value("users", nlohmann::json::array())) {
            scenario.users.push_back({user.at("name").get<std::string>(),
                                      user.at("password").get<std::string>(),
                                      userRightsFromJson(user.value("rights", nlohmann::json()))});
        }
        for (const auto &channel : json.value("channels", nlohmann::json::array())) {
            Channel record;
            record.name = channel.value("name", "");
            const auto camera = channel.value("camera", nlohmann::json());
            if (camera.is_object())
                record.camera = cameraFromJson(camera);
            scenario.channels.push_back(std::move(record));
        }
        for (const auto &fault : json.value("faults", nlohmann::json::array()))
            scenario.faults.push_back(Fault::fromJson(fault));
    } catch (const nlohmann::json::exception &e) {
        throw std::invalid_argument(std::string("malformed scenario: ") + e.what());
    }
    return scenario;
}

Scenario Scenario::load(const std::string &path)
{
    std::ifstream in(path);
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
