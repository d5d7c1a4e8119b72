#pragma once

#include "media/codec/KBaseAudioCodec.h"

#include <cstdint>

// G.726 ADPCM at 16, 24, 32 or 40 kbit/s (2- to 5-bit code words) into
// 16-bit linear samples. Code words are packed least significant bit first;
// a code word split across two frames keeps its bits from the first frame as
// its high-order part, which is how the servers pack them.
class CDZG726Decoder : public KBaseAudioCodec {
public:
    void reset() override;
    int init(int channels, int sampleRate, int bitsPerSample) override;
    int decode(MediaFrameData *data) override;
    int getChannel() const override { return m_channels; }
    int getSampleRate() const override { return m_sampleRate; }
    int getBitPerSample() const override { return m_bitsPerSample; }
    CodecID getCurrentFormat() const override { return wp::media::kCodecG726; }

    // The adaptive quantiser and predictor of one stream.
    struct State {
        std::int32_t yl = 34816;
        std::int32_t yu = 544;
        std::int32_t dms = 0;
        std::int32_t dml = 0;
        std::int32_t ap = 0;
        std::int32_t a[2] = {};
        std::int32_t b[6] = {};
        std::int32_t pk[2] = {};
        std::int32_t dq[6] = {32, 32, 32, 32, 32, 32};
        std::int32_t sr[2] = {32, 32};
        bool td = false;
    };

private:
    std::int16_t decodeCodeWord(unsigned code);

    bool m_initialised = false;
    int m_channels = 0;
    int m_sampleRate = 0;
    int m_bitsPerSample = 0;
    int m_codeSize = 0;
    State m_state;
    int m_carriedBitCount = 0;
    unsigned m_carriedBits = 0;
};
