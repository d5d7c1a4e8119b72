#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>

// How a playback media reply ("get" or "get_notime") misbehaves, injected by
// tests. Frame counts are video frames sent before the event; -1: never.
struct PlaybackStreamFault {
    int headerStatus = 0;             // not 0: the header says so, a blank line follows, the reply ends
    std::size_t headerChunk = 0;      // bytes per write of the text header, 20 ms apart; 0: one write
    std::size_t chunk = 0;            // bytes per write of the frames; 0: one write per frame
    long long endAfterFrames = -1;    // then the reply ends early, cleanly
    bool cutFrame = false;            // with endAfterFrames: the end falls in the middle of the next frame
    long long badLengthAfterFrames = -1;  // then a video header beyond the frame size limit, and the end
    long long stallAfterFrames = -1;  // then nothing more, the connection held open
    int times = 1;                    // replies it still applies to; -1: all

    // Keys "status", "header_chunk", "chunk", "end_after", "cut_frame",
    // "bad_length_after", "stall_after", "times". Throws std::invalid_argument.
    static PlaybackStreamFault fromJson(const nlohmann::json &json);
};
