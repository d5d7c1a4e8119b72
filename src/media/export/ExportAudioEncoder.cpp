/*
 * Encodes 16-bit interleaved PCM of any rate, with up to eight channels, into AAC at a fixed rate
 * and channel layout. Input passes through a resampler into planar float samples kept in an audio
 * FIFO. encodeFifo() cuts the FIFO into frames of the codec's size with running timestamps and
 * hands each packet to the sink. open() must succeed before the other calls, and flush() ends the
 * stream. m_position counts the samples written to the FIFO, and padTo() measures gaps against it.
 */
#include "media/export/ExportAudioEncoder.h"

#include "media/export/ExportEncoderSupport.h"

#include <algorithm>
#include <vector>

using namespace wp::media::libav;

namespace {
constexpr int kMaxInputChannels = 8;
// Input samples are AV_SAMPLE_FMT_S16: two bytes per channel per sample.
constexpr int kBytesPerSample = 2;
} // namespace

std::unique_ptr<ExportAudioEncoder> ExportAudioEncoder::open(bool globalHeader)
{
    const AVCodec *codec = avcodec_find_encoder_by_name("aac");
    if (!codec)
        return nullptr;
    std::unique_ptr<ExportAudioEncoder> encoder(new ExportAudioEncoder);
    if (!allocateEncoder(codec, encoder->m_context, encoder->m_frame, encoder->m_packet))
        return nullptr;
    AVCodecContext *c = encoder->m_context.get();
    c->sample_fmt = AV_SAMPLE_FMT_FLTP;
    c->sample_rate = kSampleRate;
    av_channel_layout_default(&c->ch_layout, kChannels);
    c->bit_rate = kBitRate;
    c->time_base = AVRational{1, kSampleRate};
    if (globalHeader)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // A frame_size of zero would make the FIFO and encodeFifo() unusable, since both slice by it.
    if (avcodec_open2(c, codec, nullptr) < 0 || c->frame_size <= 0)
        return nullptr;
    encoder->m_fifo.reset(av_audio_fifo_alloc(c->sample_fmt, kChannels, c->frame_size));
    if (!encoder->m_fifo)
        return nullptr;
    return encoder;
}

bool ExportAudioEncoder::configureResampler(int sampleRate, int channels)
{
    // Calls in the same format keep the resampler along with the samples it holds back.
    if (m_resampler && sampleRate == m_inputRate && channels == m_inputChannels)
        return true;
    // Samples still inside the old resampler belong before the new ones.
    if (m_resampler && !drainResampler())
        return false;
    AVChannelLayout input{};
    av_channel_layout_default(&input, channels);
    SwrContext *raw = nullptr;
    const int result = swr_alloc_set_opts2(&raw, &m_context->ch_layout, m_context->sample_fmt, kSampleRate, &input,
                                           AV_SAMPLE_FMT_S16, sampleRate, 0, nullptr);
    av_channel_layout_uninit(&input);
    SwrPtr resampler(raw);
    if (result < 0 || swr_init(resampler.get()) < 0)
        return false;
    m_resampler = std::move(resampler);
    m_inputRate = sampleRate;
    m_inputChannels = channels;
    return true;
}

bool ExportAudioEncoder::convert(const std::uint8_t *input, int samples)
{
    // This is an upper bound covering the new input plus the samples the resampler still holds.
    // Zero means there is nothing to write.
    const int capacity = swr_get_out_samples(m_resampler.get(), samples);
    if (capacity < 0)
        return false;
    if (capacity == 0)
        return true;
    std::vector<float> left(static_cast<std::size_t>(capacity)), right(static_cast<std::size_t>(capacity));
    std::uint8_t *out[kChannels] = {reinterpret_cast<std::uint8_t *>(left.data()),
                                    reinterpret_cast<std::uint8_t *>(right.data())};
    const std::uint8_t *in[1] = {input};
    // Null input makes the resampler release the samples it has delayed; drainResampler() relies
    // on this.
    const int produced = swr_convert(m_resampler.get(), out, capacity, input ? in : nullptr, samples);
    if (produced < 0)
        return false;
    if (produced > 0 && av_audio_fifo_write(m_fifo.get(), reinterpret_cast<void **>(out), produced) < produced)
        return false;
    m_position += produced;
    return true;
}

bool ExportAudioEncoder::drainResampler()
{
    return convert(nullptr, 0);
}

bool ExportAudioEncoder::padTo(std::int64_t position, const ExportPacketSink &sink)
{
    while (m_position < position) {
        // The gap is written in chunks of at most one second, with an encode after each: a gap of
        // 2.5·kSampleRate samples becomes two full seconds and then half a second.
        const int samples = int(std::min<std::int64_t>(position - m_position, kSampleRate));
        std::vector<float> silence(std::size_t(samples), 0.0f);
        void *planes[kChannels] = {silence.data(), silence.data()};
        if (av_audio_fifo_write(m_fifo.get(), planes, samples) < samples)
            return false;
        m_position += samples;
        if (!encodeFifo(false, sink))
            return false;
    }
    return true;
}

bool ExportAudioEncoder::append(const QByteArray &pcm, int sampleRate, int channels, const ExportPacketSink &sink)
{
    if (sampleRate <= 0 || channels <= 0 || channels > kMaxInputChannels)
        return false;
    // For example, 4002 bytes of stereo give 1000 samples; the trailing partial sample is ignored.
    const int samples = int(pcm.size() / (kBytesPerSample * channels));
    if (samples == 0)
        return true;
    if (!configureResampler(sampleRate, channels))
        return false;
    if (!convert(reinterpret_cast<const std::uint8_t *>(pcm.constData()), samples))
        return false;
    return encodeFifo(false, sink);
}

bool ExportAudioEncoder::flush(const ExportPacketSink &sink)
{
    if (m_resampler && !drainResampler())
        return false;
    if (!encodeFifo(true, sink))
        return false;
    // A null frame tells the encoder the stream has ended, so receivePackets() drains every packet
    // it still holds.
    if (avcodec_send_frame(m_context.get(), nullptr) < 0)
        return false;
    return receivePackets(sink);
}

bool ExportAudioEncoder::encodeFifo(bool all, const ExportPacketSink &sink)
{
    const int frameSize = m_context->frame_size;
    const bool shortLastFrame = m_context->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME;
    for (;;) {
        const int queued = av_audio_fifo_size(m_fifo.get());
        // Unless all is set, a partial frame waits in the FIFO for more input.
        if (queued == 0 || (queued < frameSize && !all))
            return true;
        const int take = std::min(queued, frameSize);
        AVFrame *f = m_frame.get();
        av_frame_unref(f);
        f->format = m_context->sample_fmt;
        f->sample_rate = kSampleRate;
        // For example, with a frame size of 1024 and 300 samples left at flush, an encoder without
        // small last frames gets 1024 samples: 300 real ones followed by 724 of silence.
        f->nb_samples = (take < frameSize && !shortLastFrame) ? frameSize : take;
        if (av_channel_layout_copy(&f->ch_layout, &m_context->ch_layout) < 0 || av_frame_get_buffer(f, 0) < 0)
            return false;
        if (f->nb_samples > take)
            av_samples_set_silence(f->data, take, f->nb_samples - take, kChannels, m_context->sample_fmt);
        if (av_audio_fifo_read(m_fifo.get(), reinterpret_cast<void **>(f->data), take) < take)
            return false;
        // pts counts samples in the 1/kSampleRate time base, including padded silence, so
        // timestamps stay contiguous.
        f->pts = m_nextPts;
        m_nextPts += f->nb_samples;
        if (avcodec_send_frame(m_context.get(), f) < 0 || !receivePackets(sink))
            return false;
    }
}

bool ExportAudioEncoder::receivePackets(const ExportPacketSink &sink)
{
    return wp::media::libav::receivePackets(m_context.get(), m_packet.get(), sink);
}
