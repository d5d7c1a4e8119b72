#pragma once

#include <httplib.h>
#include <nlohmann/json.hpp>

// How one live stream reply behaves beyond its scenario format: pacing and
// the stream faults. Frame counts are video frames sent before the event;
// -1 means never.
struct LiveStreamPlan {
    bool paced = true;                  // real time; false sends as fast as the peer reads
    std::size_t chunk = 0;              // bytes per write; 0: one write per frame
    long long endAfterFrames = -1;      // then the reply ends
    long long badLengthAfterFrames = -1; // then a video header with a frame size beyond the limit
    long long zeroSizeAfterFrames = -1; // then a video header with frame size 0
    long long resizeAfterFrames = -1;   // then the picture size changes, from a key frame
    int resizeWidth = 0;
    int resizeHeight = 0;
    bool garbage = false;               // endless bytes that are no media frames, from the start

    // The query's "sim_unpaced=1", "sim_chunk", "sim_end_after",
    // "sim_bad_length_after", "sim_zero_size_after", "sim_resize_after" and
    // "sim_resize_to=WxH". Throws std::invalid_argument on a malformed value.
    static LiveStreamPlan fromQuery(const httplib::Request &request);
    // Overrides with the same settings from a control fault: "unpaced",
    // "chunk", "end_after", "bad_length_after", "zero_size_after",
    // "resize_after", "resize_to": [w, h], "garbage". Throws std::invalid_argument.
    void apply(const nlohmann::json &fault);
};
