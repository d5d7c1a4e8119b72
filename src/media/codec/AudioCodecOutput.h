#pragma once

#include "media/codec/MediaFrameData.h"

#include <cstddef>
#include <cstdint>

namespace wp::media {

// Input bytes of an audio frame (dwFrameSize - dwReserved); -1 when the
// header's sizes do not make a count.
inline std::int64_t audioInputCount(const MediaFrameData &data)
{
    const std::int64_t count = std::int64_t(data.inputHeader.dwFrameSize) - std::int64_t(data.inputHeader.dwReserved);
    if (count < 0 || (count > 0 && !data.pInputData))
        return -1;
    return count;
}

// A frame whose decoded audio would not fit is refused whole rather than cut:
// nothing is written, and dwFrameSize tells the caller how much room it needs.
inline bool reserveAudioOutput(MediaFrameData &data, std::size_t bytes)
{
    if (bytes <= data.outputCapacity && (bytes == 0 || data.pOutputData))
        return true;
    data.outputHeader.dwFrameSize = std::uint32_t(bytes);
    return false;
}

inline void finishAudioOutput(MediaFrameData &data, std::size_t bytes, int sampleRate, int bitsPerSample,
                              int channels)
{
    data.outputHeader.dwFrameSize = std::uint32_t(bytes);
    data.outputHeader.dwSampleRate = std::uint32_t(sampleRate);
    data.outputHeader.wBitPerSample = std::uint16_t(bitsPerSample);
    data.outputHeader.wChannel = std::uint16_t(channels);
    data.outputFormat = std::uint32_t(kCodecPCM);
}

} // namespace wp::media
