/*
 * Writes one playback reply by taking per-second clips from the clip cache and shaping them by the
 * session's state. run sends the text header and then either runUnpaced, which walks the recorded
 * seconds forward as fast as writes return, or runPaced, which reads the session state every
 * second and times each frame against a wall-clock anchor that every change resets. Both send
 * through sendFrame, which also injects the test faults, counts frames and interleaves audio,
 * while prefetchAfter encodes the following second in the background. The position flows back to
 * the session through advance, tagged with the jump count the stream saw, so a later seek wins.
 */
#include "playback/PlaybackStreamWriter.h"

#include "media/MediaFrameWriter.h"

#include <algorithm>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

// One more than the largest frame a client accepts (4,752,000 bytes with its header).
constexpr std::uint32_t oversizedFrame = 4'752'000 - 56 + 1;
// From this speed on, and always backwards, only each second's key frame is sent.
constexpr int keyFramesOnlyFrom = 4;
// The longest single wait on the session, so a stop or a peer that left is noticed within about
// this time even when nothing changes.
constexpr auto pollStep = std::chrono::milliseconds(100);
// Passed as the limit of the wait for the peer to leave during a stall fault.
constexpr auto stallLimit = std::chrono::seconds(120);

long long floorSecond(long long ms)
{
    // Rounds toward minus infinity, unlike integer division: -1 ms gives (-1-999)/1000 = -1, and
    // 1999 ms gives 1.
    return ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
}

} // namespace

PlaybackStreamWriter::PlaybackStreamWriter(std::shared_ptr<PlaybackSession> session, RecordingClipCache &clips,
                                           PlaybackMedia media, bool paced, PlaybackStreamFault fault,
                                           ConnectionWatch watch, const StopSignal &stop)
    : mSession(std::move(session)), mClips(clips), mMedia(std::move(media)), mPaced(paced),
      mFault(fault), mWatch(watch), mStop(stop)
{
}

void PlaybackStreamWriter::run(const Reply::Writer &write)
{
    // Counts this stream on the session for the whole reply, so closeIfIdle does not expire the
    // session while frames are still being written.
    const StreamAttachment attached(*mSession);
    const std::string word = mPaced ? "get" : "get_notime";
    // A fault status sends only the header with that status and a blank line, and then the reply
    // ends with no frames.
    if (mFault.headerStatus != 0) {
        sendHeader(write, word + "\n" + std::to_string(mFault.headerStatus) + "\n\n");
        return;
    }
    // A failed header write ends the reply before any frame.
    if (!sendHeader(write, word + "\n0\n"))
        return;
    try {
        if (mPaced)
            runPaced(write);
        else
            runUnpaced(write);
    } catch (const std::exception &) {
        // An encoder that refuses a second ends the reply; the client sees a short stream.
    }
}

bool PlaybackStreamWriter::sendBytes(const Reply::Writer &write, const std::string &bytes, std::size_t chunk) const
{
    // With chunk 0 the buffer goes out in one write; otherwise it goes out in pieces of chunk
    // bytes with a shorter last piece (10 bytes with chunk 4 go as 4, 4, 2), stopping at the first
    // failed write.
    if (chunk == 0)
        return write(bytes.data(), bytes.size());
    for (std::size_t at = 0; at < bytes.size(); at += chunk)
        if (!write(bytes.data() + at, std::min(chunk, bytes.size() - at)))
            return false;
    return true;
}

bool PlaybackStreamWriter::sendHeader(const Reply::Writer &write, const std::string &header) const
{
    if (mFault.headerChunk == 0)
        return write(header.data(), header.size());
    // A stop during the 20 ms pause between pieces ends the header early and returns false.
    for (std::size_t at = 0; at < header.size(); at += mFault.headerChunk) {
        // Apart in time, so that each piece reaches the client as its own read.
        if (at > 0 && mStop.waitFor(std::chrono::milliseconds(20)))
            return false;
        if (!write(header.data() + at, std::min(mFault.headerChunk, header.size() - at)))
            return false;
    }
    return true;
}

bool PlaybackStreamWriter::sendFrame(const Reply::Writer &write, const VideoClip &clip, std::size_t index,
                                     long long timeMs, AudioCursor *audio)
{
    // mFramesSent counts only video frames sent whole, so each fault fires when exactly that many
    // have gone out: end_after 3 sends frames 0 to 2, and the fourth call either returns false at
    // once or, with cut_frame, sends half of that frame.
    const bool ending = mFramesSent == mFault.endAfterFrames;
    if (mStop.raised() || (ending && !mFault.cutFrame))
        return false;
    MediaFrameFields fields;
    fields.setTag(clip.tag);
    fields.width = static_cast<std::uint32_t>(clip.width);
    fields.height = static_cast<std::uint32_t>(clip.height);
    fields.timeMs = timeMs;
    fields.name = mMedia.name;
    std::string out;
    // The oversized header goes out alone, with no body, and the reply ends whether or not that
    // write succeeded.
    if (mFramesSent == mFault.badLengthAfterFrames) {
        fields.frameSize = oversizedFrame;
        MediaFrameWriter::appendHeader(out, fields, false);
        write(out.data(), out.size());
        return false;
    }
    // Nothing is sent; the reply is held until the peer leaves, the limit passes or a stop comes,
    // and then it ends.
    if (mFramesSent == mFault.stallAfterFrames) {
        mWatch.waitForPeerToLeave(stallLimit, mStop);
        return false;
    }
    if (audio && mMedia.audio) {
        const AudioClip &sound = *mMedia.audio;
        // Audio is stamped by its sample count: 1024-sample frames at 8000 Hz are stamped 0, 128,
        // 256 ms after startMs, and every one stamped at or before this video frame goes into the
        // buffer ahead of it. next wraps, so the audio clip loops.
        while (audio->startMs + audio->samples * 1000 / sound.sampleRate <= timeMs) {
            const EncodedAudioFrame &frame = sound.frames[audio->next];
            MediaFrameFields audioFields;
            audioFields.setTag(sound.tag);
            audioFields.timeMs = audio->startMs + audio->samples * 1000 / sound.sampleRate;
            audioFields.name = mMedia.name;
            audioFields.sampleRate = static_cast<std::uint32_t>(sound.sampleRate);
            audioFields.bitsPerSample = static_cast<std::uint16_t>(sound.bitsPerSample);
            audioFields.channels = static_cast<std::uint16_t>(sound.channels);
            MediaFrameWriter::appendAudio(out, audioFields, frame.data);
            audio->samples += frame.samples;
            audio->next = (audio->next + 1) % sound.frames.size();
        }
    }
    const EncodedVideoFrame &frame = clip.frames[index];
    fields.flags = frame.key ? 1u : 0u;
    MediaFrameWriter::appendVideo(out, fields, frame.data);
    if (ending) {
        // The reply ends cleanly with this frame half sent.
        out.resize(out.size() - frame.data.size() / 2 - 1);
        sendBytes(write, out, mFault.chunk);
        return false;
    }
    // Counted before the write; a failed write ends the reply anyway.
    ++mFramesSent;
    return sendBytes(write, out, mFault.chunk);
}

void PlaybackStreamWriter::runUnpaced(const Reply::Writer &write)
{
    // The state is read once, so a seek made after the reply began does not move this stream, and
    // its advance calls carry the starting jump count, which the session ignores after any jump.
    const PlaybackSession::State start = mSession->state();
    const PlaybackTimeline &timeline = mSession->timeline();
    const int fps = mMedia.video.fps;
    AudioCursor audio;
    // Starts at the whole second that holds the position: a position of 12,500 ms resends second
    // 12 from its first frame.
    long long second = floorSecond(start.positionMs);
    audio.startMs = second * 1000;
    while (!mSession->state().closed) {
        const auto landed = timeline.landForward(second);
        if (!landed)
            return;
        // Landing past a gap restarts the audio at the new second, so audio jumps along with the
        // video.
        if (*landed != second)
            audio = AudioCursor{*landed * 1000, 0, 0};
        second = *landed;
        const auto clip = mClips.second(mMedia.video, second, false);
        // The prefetch asks for full seconds, matching the clips read here.
        prefetchAfter(second, true, false);
        for (std::size_t i = 0; i < clip->frames.size(); ++i) {
            if (!sendFrame(write, *clip, i, second * 1000 + static_cast<long long>(i) * 1000 / fps, &audio))
                return;
        }
        ++second;
        mSession->advance(second * 1000, start.jumps);
    }
}

void PlaybackStreamWriter::prefetchAfter(long long second, bool forward, bool keyOnly)
{
    const PlaybackTimeline &timeline = mSession->timeline();
    // Backwards, the second after is the one before, looked up with landBackward, so the prefetch
    // skips gaps the same way playback does.
    const auto next = forward ? timeline.landForward(second + 1) : timeline.landBackward(second - 1);
    if (!next)
        return;
    // A failure shows again, and is answered, when the stream needs that second.
    mPrefetch = std::async(std::launch::async, [this, at = *next, keyOnly] {
        try {
            mClips.second(mMedia.video, at, keyOnly);
        } catch (const std::exception &) {
        }
    });
}

// Returns true once due passes, and false on a stop or when the session's change count moves from
// changes.
bool PlaybackStreamWriter::waitUntil(Clock::time_point due, std::uint64_t changes) const
{
    for (;;) {
        if (mStop.raised())
            return false;
        const auto now = Clock::now();
        if (now >= due)
            return true;
        if (mSession->state().changes != changes)
            return false;
        // Each wait is capped at pollStep and at the time left plus 1 ms, because the cast
        // truncates: 2.7 ms left waits 3 ms rather than waking early at 2 ms and spinning.
        mSession->waitForChange(changes, std::min(std::chrono::duration_cast<std::chrono::milliseconds>(due - now)
                                                      + std::chrono::milliseconds(1),
                                                  std::chrono::duration_cast<std::chrono::milliseconds>(pollStep)));
    }
}

// Each pass of the outer loop plays one recorded second: it reads the state, applies jumps and
// changes, waits while paused, lands on a recorded second in the current direction, and sends that
// second's frames on time until they run out or the session changes.
void PlaybackStreamWriter::runPaced(const Reply::Writer &write)
{
    const PlaybackTimeline &timeline = mSession->timeline();
    const int fps = mMedia.video.fps;
    PlaybackSession::State seen = mSession->state();
    // The stream's own position, which is taken from the session only on a jump.
    long long positionMs = seen.positionMs;
    bool needKey = true;       // a fresh reply, a jump or a change of mode starts at a key frame
    bool lastKeyOnly = false;
    int lastDirection = seen.direction;
    // Frame times are due relative to this pair; reset by every change.
    Clock::time_point wallAnchor = Clock::now();
    long long mediaAnchor = positionMs;
    AudioCursor audio{positionMs, 0, 0};

    while (!mStop.raised()) {
        const PlaybackSession::State now = mSession->state();
        if (now.closed)
            return;
        // Only a jump takes the session's position; other changes, such as speed, continue from
        // where this stream is.
        if (now.jumps != seen.jumps) {
            positionMs = now.positionMs;
            needKey = true;
        }
        // Every change, jumps included, re-anchors the timing, since due times computed for the
        // old speed or direction no longer hold.
        if (now.changes != seen.changes) {
            wallAnchor = Clock::now();
            mediaAnchor = positionMs;
            audio = AudioCursor{positionMs, 0, 0};
        }
        seen = now;
        if (!now.playing) {
            // While paused it waits for a change in steps of pollStep and ends only if the peer
            // leaves.
            if (mWatch.peerLeft())
                return;
            mSession->waitForChange(now.changes, std::chrono::duration_cast<std::chrono::milliseconds>(pollStep));
            continue;
        }
        const bool forward = now.direction > 0;
        // Switching between key-frame-only and full seconds, or reversing, must restart at a key
        // frame.
        const bool keyOnly = !forward || now.speed >= keyFramesOnlyFrom;
        if (keyOnly != lastKeyOnly || now.direction != lastDirection)
            needKey = true;
        lastKeyOnly = keyOnly;
        lastDirection = now.direction;
        // Speed 0 is the shuttle's slow range: half of real time.
        const double rate = now.speed == 0 ? 0.5 : now.speed;

        // At speed 2 a frame 1000 ms after the anchor is due 500 ms after it; speed 0 uses 0.5,
        // making it 2000 ms.
        const long long second = floorSecond(positionMs);
        const auto landed = forward ? timeline.landForward(second) : timeline.landBackward(second);
        if (!landed)
            return;   // the end (or, backwards, the start) of the recordings
        if (*landed != second) {
            // Across a gap: the next recording follows at once, not after the gap's length.
            positionMs = *landed * 1000;
            wallAnchor = Clock::now();
            mediaAnchor = positionMs;
            audio = AudioCursor{positionMs, 0, 0};
            needKey = true;
        }
        // A second no one has cached is encoded here, which can delay its first frame; the
        // prefetch below aims to have the next one ready.
        const auto clip = mClips.second(mMedia.video, *landed, keyOnly);
        prefetchAfter(*landed, forward, keyOnly);
        std::size_t first = 0;
        // When a pause or speed change comes in the middle of a second, full play resumes at the
        // first frame at or after the position, rounding up: at 25 fps, 999/25 is 39, so 400 ms
        // gives (400+39)*25/1000 = 10 and 410 ms gives 11. A value of fps sends no frame.
        if (!needKey && !keyOnly)
            first = static_cast<std::size_t>(std::clamp<long long>(
                (positionMs - *landed * 1000 + 999 / fps) * fps / 1000, 0, fps));
        needKey = false;
        bool interrupted = false;
        for (std::size_t i = first; i < clip->frames.size() && !interrupted; ++i) {
            const long long timeMs = *landed * 1000 + static_cast<long long>(i) * 1000 / fps;
            // The distance from the anchor is taken as an absolute value, so backwards, where each
            // earlier second lies further below the anchor, the due times still grow.
            const auto due = wallAnchor + std::chrono::milliseconds(static_cast<long long>(
                                              static_cast<double>(std::abs(timeMs - mediaAnchor)) / rate));
            // A change while waiting drops the rest of this second unsent; the next pass reads the
            // new state and resumes from positionMs.
            if (!waitUntil(due, seen.changes)) {
                interrupted = true;
                break;
            }
            // Audio goes with forward play at speed 1 only.
            const bool withAudio = forward && now.speed == 1;
            if (!sendFrame(write, *clip, i, timeMs, withAudio ? &audio : nullptr))
                return;
            // Backwards the session stays on the second shown until the one before it comes.
            positionMs = forward ? timeMs + 1000 / fps : timeMs;
            mSession->advance(positionMs, seen.jumps);
        }
        // After a whole second the position moves to the start of the next second, or backwards to
        // the one before, and the outer loop lands it on a recorded second.
        if (!interrupted) {
            // Backwards the recordings' first second is where the session stops.
            if (!forward && !timeline.landBackward(*landed - 1))
                return;
            positionMs = (*landed + (forward ? 1 : -1)) * 1000;
            mSession->advance(positionMs, seen.jumps);
        }
    }
}
