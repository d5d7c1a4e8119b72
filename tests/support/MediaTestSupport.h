#pragma once

#include <QByteArray>

#include <cstdint>
#include <string>
#include <vector>

namespace wp::test {

struct FrameFields {
    const char *tag = "K264";
    std::uint32_t flags = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::int64_t llTime = 0;
    const char *osd = "";
    std::uint32_t reserved = 0;
    // Audio frames only.
    std::uint32_t sampleRate = 8000;
    std::uint16_t bits = 16;
    std::uint16_t channels = 1;
};

// A media frame as a server sends it: the header (56 bytes for video, 64 for
// audio, by width x height) followed by the payload. dwFrameSize is the
// payload length, plus dwReserved for audio, so that the total matches.
QByteArray makeFrame(const FrameFields &fields, const QByteArray &payload);

struct EncodedPicture {
    QByteArray data;
    bool key = false;
};

// Encodes `count` pictures with one of FFmpeg's encoders ("libx264" with
// headers on every key frame and no B-frames, "mpeg4", "mjpeg"). The picture
// is pure red in its left half and pure blue in its right half.
std::vector<EncodedPicture> encodeVideo(const std::string &encoder, int width, int height, int count,
                                        int gop = 10);

} // namespace wp::test
