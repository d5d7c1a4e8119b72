#pragma once

#include <compare>
#include <string>
#include <vector>

// A few seconds of encoded media that a simulated camera sends in a loop.

struct EncodedVideoFrame {
    std::string data;   // the frame's media data as it goes on the wire
    bool key = false;
};

struct VideoClipKey {
    std::string codec;  // "k264", "kMP4", "kIVG", "kXPG" or "kV6K"
    int width = 0;
    int height = 0;
    int fps = 0;
    int channelNumber = 0;  // burnt into the picture
    auto operator<=>(const VideoClipKey &) const = default;
};

struct VideoClip {
    std::string tag;    // the frames' tag
    int width = 0;
    int height = 0;
    int fps = 0;
    std::vector<EncodedVideoFrame> frames;  // the first one is a key frame
};

struct EncodedAudioFrame {
    std::string data;
    int samples = 0;    // per channel
};

struct AudioClipKey {
    std::string codec;  // "G711", "A711", "G726", "PCM", "0AAC" or "FAAC"
    int sampleRate = 0;
    int channels = 0;
    auto operator<=>(const AudioClipKey &) const = default;
};

struct AudioClip {
    std::string tag;
    int sampleRate = 0;
    int channels = 0;
    int bitsPerSample = 0;  // bits per code word for G.726
    std::vector<EncodedAudioFrame> frames;
};
