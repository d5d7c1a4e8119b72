#pragma once

#include "Reply.h"
#include "StopSignal.h"
#include "media/LiveStreamPlan.h"
#include "media/MediaClip.h"
#include "media/MediaClipCache.h"

#include <memory>
#include <optional>
#include <string>

// What one live stream shows: a channel's stream and, when asked for and
// the camera has it, its audio.
struct LiveStreamSource {
    VideoClipKey video;
    std::optional<AudioClipKey> audio;
    std::string name;   // the frames' source name
};

// Writes one endless live stream body: the video clip in a loop with frame
// times that keep advancing from the wall clock at the start, audio frames
// interleaved in time order, paced in real time unless the plan says not,
// with the plan's faults. Returns when the plan ends the reply, the peer is
// gone or the simulator stops.
class LiveStreamWriter {
public:
    // Encodes (or finds) every clip the stream will need, so that a format
    // the encoders refuse fails here (std::runtime_error), before the reply.
    LiveStreamWriter(MediaClipCache &cache, const StopSignal &stop, LiveStreamSource source, LiveStreamPlan plan);

    void run(const Reply::Writer &write);

private:
    bool send(const Reply::Writer &write, const std::string &bytes) const;
    void runGarbage(const Reply::Writer &write) const;
    void appendVideoHeaderOnly(std::string &out, const VideoClip &clip, std::uint32_t frameSize,
                               std::int64_t timeMs) const;

    const StopSignal &mStop;
    const LiveStreamSource mSource;
    const LiveStreamPlan mPlan;
    std::shared_ptr<const VideoClip> mVideo;
    std::shared_ptr<const VideoClip> mResized;
    std::shared_ptr<const AudioClip> mAudio;
};
