/*
 * Declares a G.711 decoder that keeps no state between frames, so reset() has nothing to clear;
 * the expanders are static so code can widen single bytes without an instance.
 */
#pragma once

#include "media/codec/KBaseAudioCodec.h"

#include <cstdint>

// G.711 expansion of µ-law or A-law bytes into 16-bit linear samples.
class CDZG711Decoder : public KBaseAudioCodec {
public:
    explicit CDZG711Decoder(bool uLaw);

    void reset() override {}
    int init(int channels, int sampleRate, int bitsPerSample) override;
    int decode(MediaFrameData *data) override;
    int getChannel() const override { return m_channels; }
    int getSampleRate() const override { return m_sampleRate; }
    int getBitPerSample() const override { return m_bitsPerSample; }
    CodecID getCurrentFormat() const override;

    static std::int16_t expandULaw(std::uint8_t code);
    static std::int16_t expandALaw(std::uint8_t code);

private:
    bool m_uLaw;
    // Set only by init(); until then decode() returns empty output.
    bool m_initialised = false;
    int m_channels = 0;
    int m_sampleRate = 0;
    int m_bitsPerSample = 0;
};
