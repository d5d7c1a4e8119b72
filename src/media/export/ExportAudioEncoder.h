#pragma once

#include "media/export/ExportPacketSink.h"
#include "media/export/LibavHandles.h"

#include <QByteArray>

#include <cstdint>
#include <memory>

// The AAC track of an exported movie: FFmpeg's own AAC encoder at 44,100 Hz
// stereo, 64 kbit/s, fed with interleaved 16-bit PCM of any rate and channel
// count. Samples are resampled into a FIFO and leave it in whole encoder
// frames; time stamps count output samples (time base 1/44100).
class ExportAudioEncoder {
public:
    static constexpr int kSampleRate = 44100;
    static constexpr int kChannels = 2;
    static constexpr std::int64_t kBitRate = 64000;

    static std::unique_ptr<ExportAudioEncoder> open(bool globalHeader);

    ExportAudioEncoder(const ExportAudioEncoder &) = delete;
    ExportAudioEncoder &operator=(const ExportAudioEncoder &) = delete;

    const AVCodecContext *context() const { return m_context.get(); }
    // Output samples taken in so far (encoded or waiting in the FIFO): the
    // running position in the movie's audio.
    std::int64_t position() const { return m_position; }
    // Appends silence up to the given position; nothing when already past it.
    bool padTo(std::int64_t position, const ExportPacketSink &sink);
    // False for a format it cannot take (not 16-bit, no channels, no rate) or
    // an encoder failure.
    bool append(const QByteArray &pcm, int sampleRate, int channels, const ExportPacketSink &sink);
    // Encodes what is left (the last frame may be short) and drains the encoder.
    bool flush(const ExportPacketSink &sink);

private:
    ExportAudioEncoder() = default;
    bool configureResampler(int sampleRate, int channels);
    bool drainResampler();
    bool convert(const std::uint8_t *input, int samples);
    bool encodeFifo(bool all, const ExportPacketSink &sink);
    bool receivePackets(const ExportPacketSink &sink);

    wp::media::libav::CodecContextPtr m_context;
    wp::media::libav::FramePtr m_frame;
    wp::media::libav::PacketPtr m_packet;
    wp::media::libav::AudioFifoPtr m_fifo;
    wp::media::libav::SwrPtr m_resampler;
    int m_inputRate = 0;
    int m_inputChannels = 0;
    std::int64_t m_position = 0;
    std::int64_t m_nextPts = 0;
};
