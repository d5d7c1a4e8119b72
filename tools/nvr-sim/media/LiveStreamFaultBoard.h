#pragma once

#include <nlohmann/json.hpp>

#include <mutex>
#include <optional>
#include <vector>

// The live stream faults tests have posted; shared by all worker threads.
// Each is a JSON object of LiveStreamPlan settings with an optional
// "channel" (0-based; all channels when absent) and "times" (the number of
// stream requests it still applies to; all when absent or -1).
class LiveStreamFaultBoard {
public:
    // Throws std::invalid_argument when the fault is not a valid plan.
    void add(const nlohmann::json &fault);
    void clear();
    // The first fault for the channel, counting one use of it.
    std::optional<nlohmann::json> take(long long channel);

private:
    std::mutex mMutex;
    std::vector<nlohmann::json> mFaults;
};
