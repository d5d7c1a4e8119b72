#pragma once

#include <cstddef>
#include <string>

// The wrappers that AAC audio travels in.
class AudioContainers {
public:
    // A 7-byte ADTS header (MPEG-4, AAC LC, no CRC) for `mediaLength` bytes of
    // one raw AAC frame.
    static std::string adtsHeader(std::size_t mediaLength, int channels, int sampleRate);
    // A camera audio container with inner codec "aac ": a big-endian length
    // T, the codec, one extra header word holding the format block (rate and
    // channels), and the raw frame from offset 28. T counts 16 + 4 bytes of
    // header and the media, so the container is T + 8 bytes long.
    static std::string cameraAac(const std::string &rawFrame, int channels, int sampleRate);
};
