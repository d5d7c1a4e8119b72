/*
 * Turns a scenario camera into the keys of the clips it sends. streams supplies one default stream
 * when the camera lists none. video fills a missing size or rate from the defaults and numbers the
 * channel from 1. audio gives a key only when the camera has audio. liveClips gathers these keys
 * for one camera, or across every channel that has a camera. addOnce drops repeated keys and keeps
 * the first-seen order, so each distinct clip appears once.
 */
#include "media/CameraFormats.h"

#include <algorithm>

namespace {

constexpr int defaultWidth = 640;
constexpr int defaultHeight = 360;
constexpr int defaultFps = 25;

// A linear search using Key's operator==; this is enough for the few keys one scenario yields.
template <typename Key>
void addOnce(std::vector<Key> &keys, const Key &key)
{
    if (std::find(keys.begin(), keys.end(), key) == keys.end())
        keys.push_back(key);
}

} // namespace

std::vector<StreamInfo> CameraFormats::streams(const Camera &camera)
{
    if (camera.streams.empty())
        return {StreamInfo{1, "k264", defaultWidth, defaultHeight, defaultFps}};
    return camera.streams;
}

VideoClipKey CameraFormats::video(const StreamInfo &stream, std::size_t channelIndex)
{
    // Any width, height or fps of 0 or below takes the default; for example, channelIndex 2
    // becomes channel number 3.
    return {stream.codec, stream.width > 0 ? stream.width : defaultWidth,
            stream.height > 0 ? stream.height : defaultHeight, stream.fps > 0 ? stream.fps : defaultFps,
            static_cast<int>(channelIndex) + 1};
}

std::optional<AudioClipKey> CameraFormats::audio(const Camera &camera)
{
    if (!camera.audio)
        return std::nullopt;
    return AudioClipKey{camera.audio->codec, camera.audio->sampleRate, camera.audio->channels};
}

CameraFormats::Clips CameraFormats::liveClips(const Camera &camera, std::size_t channelIndex)
{
    Clips clips;
    for (const StreamInfo &stream : streams(camera))
        addOnce(clips.video, video(stream, channelIndex));
    if (const auto key = audio(camera))
        clips.audio.push_back(*key);
    return clips;
}

CameraFormats::Clips CameraFormats::liveClips(const std::vector<Channel> &channels)
{
    Clips clips;
    for (std::size_t index = 0; index < channels.size(); ++index) {
        // Channels without a camera are skipped but still use up their index, so channel numbers
        // follow the positions in the list.
        if (!channels[index].camera)
            continue;
        // Video keys carry the channel number, so they differ between channels. Audio keys do not,
        // so cameras with the same audio format share one audio key.
        const Clips camera = liveClips(*channels[index].camera, index);
        for (const VideoClipKey &key : camera.video)
            addOnce(clips.video, key);
        for (const AudioClipKey &key : camera.audio)
            addOnce(clips.audio, key);
    }
    return clips;
}
