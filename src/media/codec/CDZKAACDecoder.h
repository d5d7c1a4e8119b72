#pragma once

#include "media/codec/KBaseAudioCodec.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;

// AAC framed with ADTS headers, decoded by libavcodec and interleaved to
// 16-bit samples. Rate and channels of the output are the stream's own.
class CDZKAACDecoder : public KBaseAudioCodec {
public:
    // format: the CodecID the codec serves (8 or 64).
    explicit CDZKAACDecoder(CodecID format);
    ~CDZKAACDecoder() override;

    void reset() override;
    int init(int channels, int sampleRate, int bitsPerSample) override;
    int decode(MediaFrameData *data) override;
    int getChannel() const override { return m_channels; }
    int getSampleRate() const override { return m_sampleRate; }
    int getBitPerSample() const override { return m_bitsPerSample; }
    CodecID getCurrentFormat() const override { return m_format; }

private:
    struct ContextDeleter {
        void operator()(AVCodecContext *p) const;
    };
    struct FrameDeleter {
        void operator()(AVFrame *p) const;
    };
    struct PacketDeleter {
        void operator()(AVPacket *p) const;
    };
    struct ResamplerDeleter {
        void operator()(SwrContext *p) const;
    };

    int decodeAdtsFrame(const std::uint8_t *frame, std::size_t length);
    int appendFrame();

    CodecID m_format;
    int m_channels = 0;
    int m_sampleRate = 0;
    int m_bitsPerSample = 0;
    std::unique_ptr<AVCodecContext, ContextDeleter> m_context;
    std::unique_ptr<AVFrame, FrameDeleter> m_frame;
    std::unique_ptr<AVPacket, PacketDeleter> m_packet;
    std::unique_ptr<SwrContext, ResamplerDeleter> m_resampler;
    // The format the resampler was set up for.
    int m_resamplerFormat = -1;
    int m_resamplerRate = 0;
    int m_resamplerChannels = 0;
    // Decoded samples of the current input frame, and their format.
    std::vector<std::int16_t> m_pcm;
    // The input whose samples did not fit the caller's buffer; m_pcm still holds them.
    std::vector<std::uint8_t> m_refusedInput;
    int m_outRate = 0;
    int m_outChannels = 0;
};
