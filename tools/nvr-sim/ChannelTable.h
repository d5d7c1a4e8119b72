#pragma once

#include "Scenario.h"

#include <mutex>
#include <optional>
#include <string>
#include <vector>

// The server's slots as they are now: the scenario's channels, changed at
// run time by camera removal and by tests through the control endpoints.
class ChannelTable {
public:
    explicit ChannelTable(std::vector<Channel> channels);

    std::vector<Channel> snapshot() const;
    std::optional<Channel> at(std::size_t index) const;
    std::size_t size() const;   // fixed for the simulator's life

    enum class Removal { NoSuchSlot, NoCamera, Removed };
    Removal removeCamera(std::size_t index);

    // Each returns false when `index` is not a slot, and leaves the table unchanged.
    bool setCamera(std::size_t index, std::optional<Camera> camera);
    bool setName(std::size_t index, std::string name);
    // Throws std::invalid_argument like ChannelStatus::apply.
    bool applyStatus(std::size_t index, const nlohmann::json &changes);

private:
    mutable std::mutex mMutex;
    std::vector<Channel> mChannels;   // guarded by mMutex; never resized
};
