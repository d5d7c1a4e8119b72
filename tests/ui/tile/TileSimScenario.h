#pragma once

#include "NvrSim.h"

#include <nlohmann/json.hpp>

namespace wp::test {

// The simulator's default scenario with each camera's streams numbered from
// 0: a tile asks for a stream by its place in the channel's stream list.
inline nlohmann::json streamsByPlaceScenario()
{
    auto json = nlohmann::json::parse(NvrSim::defaultScenario());
    for (auto &channel : json.at("channels")) {
        if (!channel.contains("camera") || channel.at("camera").is_null())
            continue;
        int place = 0;
        for (auto &stream : channel.at("camera").at("streams"))
            stream["id"] = place++;
    }
    return json;
}

} // namespace wp::test
