#pragma once

#include "media/MediaClip.h"
#include "media/TestPattern.h"

#include <functional>

// Encodes the test pattern into a two-second loop with one key frame a
// second, using FFmpeg's encoders: libx264 ("k264", and the H.264 inside
// "kV6K"), mpeg4 ("kMP4"), mjpeg ("kIVG", and "kXPG", whose key frames are
// plain baseline JPEG pictures). Throws std::runtime_error when an encoder
// is missing or refuses the format.
class VideoClipEncoder {
public:
    static VideoClip encode(const VideoClipKey &key);

    // Paints one picture of the clip; the index counts from 0.
    using Painter = std::function<void(const PlanarPicture &picture, int frameIndex)>;
    // The same encoders for `frameCount` pictures of the caller's own, with
    // a key frame every `key.fps` pictures.
    static VideoClip encodePictures(const VideoClipKey &key, int frameCount, const Painter &paint);
};
