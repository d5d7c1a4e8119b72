#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

// The little-endian header in front of every media frame. The wire layout is
// read and written field by field; the structs are never overlaid on bytes.
//
//   0 szFCC[4]  4 dwFlags  8 dwWidth  12 dwHeight  16 llTime (signed)
//  24 szOSD[24] 48 dwReserved  52 dwFrameSize
//  audio only: 56 dwSampleRate  60 wBitPerSample  62 wChannel
namespace wp::media {

inline constexpr std::size_t kVideoFrameHeaderSize = 56;
inline constexpr std::size_t kAudioFrameHeaderSize = 64;
// No frame on the wire, header included, is longer than this.
inline constexpr std::uint64_t kMaxFrameTotalLength = 4'752'000;

} // namespace wp::media

struct VideoFrameHeader {
    char szFCC[4] = {};
    std::uint32_t dwFlags = 0;
    std::uint32_t dwWidth = 0;
    std::uint32_t dwHeight = 0;
    std::int64_t llTime = 0;
    char szOSD[24] = {};
    std::uint32_t dwReserved = 0;
    std::uint32_t dwFrameSize = 0;

    // Reads the first 56 bytes; false when fewer are given.
    bool read(const char *data, std::size_t size);
    void write(char *out) const; // 56 bytes

    bool isKeyFrame() const { return dwFlags & 1u; }
    // Width times height wraps as 32-bit numbers, as the servers compute it.
    bool isAudio() const { return static_cast<std::uint32_t>(dwWidth * dwHeight) == 0; }
    // Length on the wire, header included, in 64-bit arithmetic (audio may wrap).
    std::uint64_t totalLength() const;
    // A total the splitter can frame: 1 to the maximum, a payload at all, and
    // for audio at least its own 64-byte header.
    bool hasValidTotal(std::uint64_t maxTotal = wp::media::kMaxFrameTotalLength) const;
    bool tagIs(const char (&tag)[5]) const;
    // szOSD up to its first zero byte, as UTF-8.
    QString osdName() const;
};

struct AudioFrameHeader : VideoFrameHeader {
    std::uint32_t dwSampleRate = 0;
    std::uint16_t wBitPerSample = 0;
    std::uint16_t wChannel = 0;

    // Reads the first 64 bytes; false when fewer are given.
    bool read(const char *data, std::size_t size);
    void write(char *out) const; // 64 bytes
};
