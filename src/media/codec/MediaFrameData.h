#pragma once

#include "media/codec/CodecID.h"
#include "media/decoder/DecodedVideoFrame.h"
#include "media/frame/MediaFrameHeader.h"

#include <cstddef>
#include <cstdint>

// Requested and produced output formats of the video codecs.
namespace wp::media {
inline constexpr std::uint32_t kOutputRGB24 = 1;
// 0xffRRGGBB words: QImage::Format_RGB32, which QPainter draws without converting.
inline constexpr std::uint32_t kOutputRGB32 = 2;
// No conversion: the codec's own picture goes to decodedFrame.
inline constexpr std::uint32_t kOutputDecoded = 3;
} // namespace wp::media

// The in/out record handed to every codec. The buffers belong to the caller;
// outputCapacity bounds every write into the output buffer.
struct MediaFrameData {
    const std::uint8_t *pInputData = nullptr;
    std::uint8_t *pOutputData = nullptr;
    std::size_t outputCapacity = 0;
    CodecID inputType = wp::media::kCodecNone;
    std::int32_t reserved = -1;
    std::uint32_t requestedOutputFormat = wp::media::kOutputRGB24;
    std::uint32_t outputFormat = 0;
    // Video codecs read dwFrameSize input bytes, audio codecs
    // dwFrameSize - dwReserved.
    AudioFrameHeader inputHeader;
    // Video: dwWidth x dwHeight is the picture to produce (scaled when it is
    // not the frame's size). Audio: dwFrameSize
    // is the produced byte count, with its rate, bits and channels.
    AudioFrameHeader outputHeader;
    // Video with kOutputDecoded: the picture, the output buffer left untouched.
    DecodedVideoFrame decodedFrame;
};
