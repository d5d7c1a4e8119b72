#pragma once

#include "Scenario.h"
#include "media/MediaClip.h"

#include <cstddef>
#include <optional>
#include <vector>

// The formats a camera's media goes out in, read the same way by the live
// streams, the playback of its recordings and the clips made at start: a
// camera that lists no streams has one of id 1 in the default format, and a
// stream that leaves out its size or rate takes the default's.
class CameraFormats {
public:
    static std::vector<StreamInfo> streams(const Camera &camera);
    // `channelIndex` counts from 0; the picture shows it counted from 1.
    static VideoClipKey video(const StreamInfo &stream, std::size_t channelIndex);
    static std::optional<AudioClipKey> audio(const Camera &camera);

    // Every clip a camera, or the channels' cameras, send live.
    struct Clips {
        std::vector<VideoClipKey> video;
        std::vector<AudioClipKey> audio;
    };
    static Clips liveClips(const Camera &camera, std::size_t channelIndex);
    static Clips liveClips(const std::vector<Channel> &channels);
};
