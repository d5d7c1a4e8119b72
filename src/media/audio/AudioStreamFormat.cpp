/*
 * Maps the decoder's AudioInfo and codec ids onto the platform-style stream format description,
 * and decides which formats the player accepts.
 */
#include "media/audio/AudioStreamFormat.h"

#include "media/decoder/AudioInfo.h"

std::int32_t AudioStreamFormat::formatIDForCodec(CodecID codec)
{
    switch (codec) {
    case wp::media::kCodecCameraAAC:
    // Both AAC codec ids share one format id, so switching between them is not seen as a format
    // change by isNeedToReset.
    case wp::media::kCodecAAC: return kFormatMPEG4AAC;
    case wp::media::kCodecPCM: return kFormatLinearPCM;
    case wp::media::kCodecG711Alaw: return kFormatALaw;
    case wp::media::kCodecG711Ulaw: return kFormatULaw;
    case wp::media::kCodecG726: return kFormatG726;
    default: return kFormatUnknown;
    }
}

AudioStreamFormat AudioStreamFormat::fromAudioInfo(const AudioInfo &info)
{
    AudioStreamFormat format;
    format.mSampleRate = double(info.dwSampleRate);
    format.mFormatID = formatIDForCodec(info.codec);
    format.mFormatFlags = kPackedSignedInteger;
    format.mChannelsPerFrame = info.wChannel;
    format.mBitsPerChannel = info.wBitPerSample;
    // Interleaved frame size: 16 bits and 2 channels give 4 bytes, and each packet holds exactly
    // one frame.
    format.mBytesPerFrame = std::uint32_t(info.wBitPerSample) * info.wChannel / 8;
    format.mBytesPerPacket = format.mBytesPerFrame;
    format.mFramesPerPacket = 1;
    format.mReserved = 0;
    return format;
}

bool AudioStreamFormat::isPlayable() const
{
    const bool known = mFormatID == kFormatMPEG4AAC || mFormatID == kFormatLinearPCM || mFormatID == kFormatALaw
        || mFormatID == kFormatULaw;
    // G.726 has a format id but is not in this list, so its streams get no output queue.
    return known && mSampleRate > 0 && mChannelsPerFrame > 0;
}
