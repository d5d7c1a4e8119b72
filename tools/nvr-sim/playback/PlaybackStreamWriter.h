#pragma once

#include "ConnectionWatch.h"
#include "Reply.h"
#include "StopSignal.h"
#include "media/MediaClip.h"
#include "playback/PlaybackSession.h"
#include "playback/PlaybackStreamFault.h"
#include "playback/RecordingClipCache.h"

#include <future>
#include <memory>
#include <string>

// What a session's media look like: the channel's first stream and, when
// the camera has it, its audio.
struct PlaybackMedia {
    VideoClipKey video;
    std::shared_ptr<const AudioClip> audio;   // null: no audio
    std::string name;                          // the frames' source name
};

// Writes one playback media reply: the two-line text header ("<cmd>",
// status 0), then the recorded frames stamped with their recording time.
// "get" follows the session: paced by its speed and direction, waiting while
// it is paused, restarting at a key frame after a seek, ending at the end of
// the recordings or when the session closes. "get_notime" sends everything
// from the session's position to the end of its span as fast as the peer
// reads, then ends. Both skip the gaps between recordings.
class PlaybackStreamWriter {
public:
    PlaybackStreamWriter(std::shared_ptr<PlaybackSession> session, RecordingClipCache &clips, PlaybackMedia media,
                         bool paced, PlaybackStreamFault fault, ConnectionWatch watch, const StopSignal &stop);

    void run(const Reply::Writer &write);

private:
    struct AudioCursor {
        long long startMs = 0;   // media time of the first sample since the last restart
        long long samples = 0;
        std::size_t next = 0;
    };

    void runUnpaced(const Reply::Writer &write);
    void runPaced(const Reply::Writer &write);
    // Sends a video frame (and the audio due before it); false ends the reply.
    bool sendFrame(const Reply::Writer &write, const VideoClip &clip, std::size_t index, long long timeMs,
                   AudioCursor *audio);
    bool sendBytes(const Reply::Writer &write, const std::string &bytes, std::size_t chunk) const;
    bool sendHeader(const Reply::Writer &write, const std::string &header) const;
    // Starts encoding the second that plays after `second`, so that it is
    // ready when its time comes.
    void prefetchAfter(long long second, bool forward, bool keyOnly);
    // Waits for `due` unless the session changes or the simulator stops first.
    bool waitUntil(std::chrono::steady_clock::time_point due, std::uint64_t changes) const;

    const std::shared_ptr<PlaybackSession> mSession;
    RecordingClipCache &mClips;
    const PlaybackMedia mMedia;
    const bool mPaced;
    const PlaybackStreamFault mFault;
    const ConnectionWatch mWatch;
    const StopSignal &mStop;
    long long mFramesSent = 0;
    std::future<void> mPrefetch;
};
