/*
 * Pass-through PCM codec; it keeps no decoding state, so reset has nothing to clear.
 */
#pragma once

#include "media/codec/KBaseAudioCodec.h"

// Linear PCM, passed through unchanged and marked 16-bit.
class CDZPCMDecoder : public KBaseAudioCodec {
public:
    void reset() override {}
    int init(int channels, int sampleRate, int bitsPerSample) override;
    int decode(MediaFrameData *data) override;
    int getChannel() const override { return m_channels; }
    int getSampleRate() const override { return m_sampleRate; }
    int getBitPerSample() const override { return m_bitsPerSample; }
    CodecID getCurrentFormat() const override { return wp::media::kCodecPCM; }

private:
    // Stored from init without checks; getBitPerSample reports that value even though the output
    // is marked 16-bit.
    int m_channels = 0;
    int m_sampleRate = 0;
    int m_bitsPerSample = 0;
};
