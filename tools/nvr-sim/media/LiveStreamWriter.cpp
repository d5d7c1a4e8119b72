/*
 * Sends one live stream reply. The constructor fetches the video clip from the cache, plus a
 * resized clip when the plan resizes and the audio clip when the source has audio. run loops over
 * the video frames forever and puts any audio that is due before each picture. It injects
 * header-only faults at the planned frame counts and paces against a steady clock. It stops on the
 * stop signal, a failed write or the planned end. With `garbage` set, runGarbage streams
 * pseudo-random blocks instead.
 */
#include "media/LiveStreamWriter.h"

#include "media/MediaFrameWriter.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace {

// One more than the largest frame a client accepts (4,752,000 bytes with its header).
constexpr std::uint32_t oversizedFrame = 4'752'000 - 56 + 1;

std::int64_t wallClockMs()
{
    using namespace std::chrono;
    // Frame times are wall-clock milliseconds, while pacing uses the steady clock, so a clock
    // change does not disturb the sending rate.
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

} // namespace

LiveStreamWriter::LiveStreamWriter(MediaClipCache &cache, const StopSignal &stop, LiveStreamSource source,
                                   LiveStreamPlan plan)
    : mStop(stop)
    , mSource(std::move(source))
    , mPlan(plan)
{
    mVideo = cache.video(mSource.video);
    // The resized clip is fetched only when a resize is planned; otherwise mResized stays empty.
    if (mPlan.resizeAfterFrames >= 0) {
        VideoClipKey resized = mSource.video;
        resized.width = mPlan.resizeWidth;
        resized.height = mPlan.resizeHeight;
        mResized = cache.video(resized);
    }
    if (mSource.audio)
        mAudio = cache.audio(*mSource.audio);
}

bool LiveStreamWriter::send(const Reply::Writer &write, const std::string &bytes) const
{
    // Chunk 0 means one write. With a chunk of 4096, 10,000 bytes go out as 4096, 4096 and 1808.
    if (mPlan.chunk == 0)
        return write(bytes.data(), bytes.size());
    for (std::size_t at = 0; at < bytes.size(); at += mPlan.chunk)
        if (!write(bytes.data() + at, std::min(mPlan.chunk, bytes.size() - at)))
            return false;
    return true;
}

void LiveStreamWriter::appendVideoHeaderOnly(std::string &out, const VideoClip &clip, std::uint32_t frameSize,
                                             std::int64_t timeMs) const
{
    // No payload follows this header, so the frame size it claims describes bytes that never
    // arrive.
    MediaFrameFields fields;
    fields.setTag(clip.tag);
    fields.width = static_cast<std::uint32_t>(clip.width);
    fields.height = static_cast<std::uint32_t>(clip.height);
    fields.timeMs = timeMs;
    fields.name = mSource.name;
    fields.frameSize = frameSize;
    MediaFrameWriter::appendHeader(out, fields, false);
}

// The same bytes on every connection, so that a client's reading of them
// (a first frame header with an impossible length) is repeatable.
void LiveStreamWriter::runGarbage(const Reply::Writer &write) const
{
    constexpr std::size_t blockSize = 4096;
    std::string block(blockSize, '\0');
    std::uint32_t state = 0x2545F491u;
    // One block per frame interval, for example 40 ms at 25 fps; max(1, ...) keeps a zero fps from
    // dividing by zero.
    const auto interval = std::chrono::milliseconds(1000 / std::max(1, mVideo->fps));
    for (;;) {
        for (char &byte : block) {
            // A fixed seed and a linear congruential step, taking the top byte of each state, make
            // the block sequence identical on every connection.
            state = state * 1664525u + 1013904223u;
            byte = static_cast<char>(state >> 24);
        }
        if (mStop.raised() || !send(write, block))
            return;
        if (mPlan.paced && mStop.waitFor(interval))
            return;
    }
}

void LiveStreamWriter::run(const Reply::Writer &write)
{
    if (mPlan.garbage) {
        runGarbage(write);
        return;
    }
    using Clock = std::chrono::steady_clock;
    const auto started = Clock::now();
    const std::int64_t firstTimeMs = wallClockMs();
    const VideoClip *clip = mVideo.get();
    const int fps = clip->fps;
    std::size_t videoAt = 0;
    std::size_t audioAt = 0;
    long long audioSamples = 0;
    std::string out;

    for (long long sent = 0;; ++sent) {
        // The default of -1 never equals `sent`; a value of 0 ends the reply before any frame.
        if (sent == mPlan.endAfterFrames)
            return;
        // For example, at 25 fps frame 50 is due at 2000 ms.
        const std::int64_t offsetMs = sent * 1000 / fps;
        out.clear();
        // The switch happens only when a resized clip was fetched, and it restarts at that clip's
        // first frame.
        if (sent == mPlan.resizeAfterFrames && mResized) {
            clip = mResized.get();
            videoAt = 0;
        }
        // These fault headers precede this frame's audio and video in the same write, and the
        // normal frame still follows them.
        if (sent == mPlan.badLengthAfterFrames)
            appendVideoHeaderOnly(out, *clip, oversizedFrame, firstTimeMs + offsetMs);
        if (sent == mPlan.zeroSizeAfterFrames)
            appendVideoHeaderOnly(out, *clip, 0, firstTimeMs + offsetMs);

        // The audio that is due by this picture's time goes first.
        while (mAudio && audioSamples * 1000 / mAudio->sampleRate <= offsetMs) {
            const EncodedAudioFrame &frame = mAudio->frames[audioAt];
            MediaFrameFields fields;
            fields.setTag(mAudio->tag);
            fields.timeMs = firstTimeMs + audioSamples * 1000 / mAudio->sampleRate;
            fields.name = mSource.name;
            fields.sampleRate = static_cast<std::uint32_t>(mAudio->sampleRate);
            fields.bitsPerSample = static_cast<std::uint16_t>(mAudio->bitsPerSample);
            fields.channels = static_cast<std::uint16_t>(mAudio->channels);
            MediaFrameWriter::appendAudio(out, fields, frame.data);
            audioSamples += frame.samples;
            // Audio and video clips wrap around independently, while audio time keeps growing with
            // the sample count.
            audioAt = (audioAt + 1) % mAudio->frames.size();
        }

        const EncodedVideoFrame &frame = clip->frames[videoAt];
        MediaFrameFields fields;
        fields.setTag(clip->tag);
        fields.flags = frame.key ? 1u : 0u;
        fields.width = static_cast<std::uint32_t>(clip->width);
        fields.height = static_cast<std::uint32_t>(clip->height);
        fields.timeMs = firstTimeMs + offsetMs;
        fields.name = mSource.name;
        MediaFrameWriter::appendVideo(out, fields, frame.data);
        videoAt = (videoAt + 1) % clip->frames.size();

        if (mPlan.paced) {
            // Each frame is due relative to the start, not to the previous frame, so slow writes
            // do not add up to drift.
            const auto due = started + std::chrono::milliseconds(offsetMs);
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now());
            if (wait.count() > 0 && mStop.waitFor(wait))
                return;
        }
        // The stop signal is checked again after the wait, before anything is written.
        if (mStop.raised() || !send(write, out))
            return;
    }
}
