#pragma once

#include "media/codec/CodecID.h"

#include <cstdint>

struct AudioInfo;

// The stream format of an audio output queue, field for field as the
// platform's audio queues describe one.
struct AudioStreamFormat {
    // Format ids. AAC has no number of its own among the codec ids, so it
    // takes the platform's four-character code.
    static constexpr std::int32_t kFormatMPEG4AAC = 0x61616320; // 'aac '
    static constexpr std::int32_t kFormatLinearPCM = 0x800;
    static constexpr std::int32_t kFormatALaw = 0x1000;
    static constexpr std::int32_t kFormatULaw = 0x2000;
    static constexpr std::int32_t kFormatG726 = 0x8000; // no platform plays it
    static constexpr std::int32_t kFormatUnknown = -1;
    static constexpr std::int32_t kPackedSignedInteger = 12;

    double mSampleRate = 0;
    std::int32_t mFormatID = 0;
    std::int32_t mFormatFlags = 0;
    std::uint32_t mBytesPerPacket = 0;
    std::uint32_t mFramesPerPacket = 0;
    std::uint32_t mBytesPerFrame = 0;
    std::uint32_t mChannelsPerFrame = 0;
    std::uint32_t mBitsPerChannel = 0;
    std::uint32_t mReserved = 0;

    static std::int32_t formatIDForCodec(CodecID codec);
    static AudioStreamFormat fromAudioInfo(const AudioInfo &info);
    // A format the player can hand to an output: linear PCM, or one it
    // expands to linear PCM first.
    bool isPlayable() const;

    bool operator==(const AudioStreamFormat &) const = default;
};
