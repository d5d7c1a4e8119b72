#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The header a recording server puts in front of every media frame, written
// byte by byte from the wire layout (all numbers little-endian):
//
//   0 tag[4]  4 flags (bit 0: key frame)  8 width  12 height  16 time (ms, signed 64)
//  24 name[24], zero-terminated  48 reserved  52 frame size
//  audio frames only: 56 sample rate  60 bits per sample (16)  62 channels (16)
//
// A frame is audio when width x height is 0. On the wire a video frame is
// 56 + frame size bytes long, an audio frame 64 + frame size - reserved.
struct MediaFrameFields {
    char tag[4] = {};
    std::uint32_t flags = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::int64_t timeMs = 0;
    std::string name;            // cut to 23 bytes
    std::uint32_t reserved = 0;
    std::uint32_t frameSize = 0;
    std::uint32_t sampleRate = 0;
    std::uint16_t bitsPerSample = 0;
    std::uint16_t channels = 0;

    void setTag(const std::string &fourCharacters);
};

class MediaFrameWriter {
public:
    static constexpr std::size_t videoHeaderSize = 56;
    static constexpr std::size_t audioHeaderSize = 64;

    // Appends the header as given (no field is derived from the payload).
    static void appendHeader(std::string &out, const MediaFrameFields &fields, bool audio);
    // A video frame: frame size = payload length, reserved 0.
    static void appendVideo(std::string &out, MediaFrameFields fields, const std::string &payload);
    // An audio frame: the 8 header bytes past the first 56 count as extra
    // header, so reserved = 8 and frame size = 8 + payload length.
    static void appendAudio(std::string &out, MediaFrameFields fields, const std::string &payload);
};
