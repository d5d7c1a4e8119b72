/*
 * Reads and writes frame headers byte by byte in little-endian order, whatever the host's byte
 * order or struct layout. From a header it derives how long its frame is on the wire and whether
 * that length can be framed.
 */
#include "media/frame/MediaFrameHeader.h"

#include <cstring>

namespace {

std::uint16_t le16(const char *p)
{
    const auto *b = reinterpret_cast<const unsigned char *>(p);
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

std::uint32_t le32(const char *p)
{
    const auto *b = reinterpret_cast<const unsigned char *>(p);
    return std::uint32_t(b[0]) | (std::uint32_t(b[1]) << 8) | (std::uint32_t(b[2]) << 16)
        | (std::uint32_t(b[3]) << 24);
}

std::uint64_t le64(const char *p)
{
    // The low word comes first: bytes 0 to 3 are the low 32 bits.
    return std::uint64_t(le32(p)) | (std::uint64_t(le32(p + 4)) << 32);
}

void put16(char *p, std::uint16_t v)
{
    p[0] = char(v & 0xff);
    p[1] = char(v >> 8);
}

void put32(char *p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = char((v >> (8 * i)) & 0xff);
}

void put64(char *p, std::uint64_t v)
{
    put32(p, std::uint32_t(v));
    put32(p + 4, std::uint32_t(v >> 32));
}

} // namespace

bool VideoFrameHeader::read(const char *data, std::size_t size)
{
    if (size < wp::media::kVideoFrameHeaderSize)
        return false;
    std::memcpy(szFCC, data, 4);
    dwFlags = le32(data + 4);
    dwWidth = le32(data + 8);
    dwHeight = le32(data + 12);
    // The 64 bits are reinterpreted as signed, so a stored value above 2^63 - 1 reads back as
    // negative.
    llTime = static_cast<std::int64_t>(le64(data + 16));
    std::memcpy(szOSD, data + 24, 24);
    dwReserved = le32(data + 48);
    dwFrameSize = le32(data + 52);
    return true;
}

void VideoFrameHeader::write(char *out) const
{
    std::memcpy(out, szFCC, 4);
    put32(out + 4, dwFlags);
    put32(out + 8, dwWidth);
    put32(out + 12, dwHeight);
    put64(out + 16, static_cast<std::uint64_t>(llTime));
    std::memcpy(out + 24, szOSD, 24);
    put32(out + 48, dwReserved);
    put32(out + 52, dwFrameSize);
}

std::uint64_t VideoFrameHeader::totalLength() const
{
    // A video header with dwFrameSize 1000 gives 56 + 1000 = 1056 bytes.
    if (!isAudio())
        return wp::media::kVideoFrameHeaderSize + std::uint64_t(dwFrameSize);
    // For audio, dwReserved is subtracted: dwFrameSize 4096 with dwReserved 0 gives 64 + 4096 =
    // 4160. A dwReserved larger than 64 + dwFrameSize wraps to a huge value, which fails the
    // maximum in hasValidTotal.
    return wp::media::kAudioFrameHeaderSize + std::uint64_t(dwFrameSize) - std::uint64_t(dwReserved);
}

bool VideoFrameHeader::hasValidTotal(std::uint64_t maxTotal) const
{
    const std::uint64_t total = totalLength();
    if (dwFrameSize == 0 || total == 0 || total > maxTotal)
        return false;
    return !isAudio() || total >= wp::media::kAudioFrameHeaderSize;
}

bool VideoFrameHeader::tagIs(const char (&tag)[5]) const
{
    return std::memcmp(szFCC, tag, 4) == 0;
}

QString VideoFrameHeader::osdName() const
{
    const void *end = std::memchr(szOSD, 0, sizeof szOSD);
    // Without a zero byte, all 24 bytes are taken.
    const auto length = end ? static_cast<const char *>(end) - szOSD : qsizetype(sizeof szOSD);
    return QString::fromUtf8(szOSD, length);
}

bool AudioFrameHeader::read(const char *data, std::size_t size)
{
    if (size < wp::media::kAudioFrameHeaderSize || !VideoFrameHeader::read(data, size))
        return false;
    dwSampleRate = le32(data + 56);
    wBitPerSample = le16(data + 60);
    wChannel = le16(data + 62);
    return true;
}

void AudioFrameHeader::write(char *out) const
{
    VideoFrameHeader::write(out);
    put32(out + 56, dwSampleRate);
    put16(out + 60, wBitPerSample);
    put16(out + 62, wChannel);
}
