/*
 * Decodes AAC carried in ADTS frames. decode scans the input for ADTS headers and feeds each
 * complete frame to libavcodec through decodeAdtsFrame. appendFrame then converts every decoded
 * frame to interleaved 16-bit samples with libswresample and collects them in m_pcm. init must
 * succeed before decode does anything; it opens the context once, and later calls keep it. When
 * the caller's output buffer is too small, the input is kept in m_refusedInput, so offering the
 * same bytes again hands over the kept samples instead of decoding them twice.
 */
#include "media/codec/CDZKAACDecoder.h"

#include "media/codec/AudioCodecOutput.h"
#include "service/core/KLLog.h"
#include "media/log/LibavLog.h"
#include "media/log/MediaLog.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
}

#include <cstring>

namespace {

constexpr std::size_t kAdtsHeaderSize = 7;

// Checks the 12 sync bits and that the two layer bits are zero. The mask leaves out the MPEG
// version bit and the protection-absent bit, so headers of either version, with or without CRC,
// match.
bool isAdtsSync(const std::uint8_t *p)
{
    return p[0] == 0xFF && (p[1] & 0xF6) == 0xF0;
}

// The 13-bit ADTS frame length, header included, spread over bytes 3 to 5. For example, p[3]&3 =
// 0, p[4] = 0x20 and p[5] = 0x00 give 0x20 << 3 = 256.
std::size_t adtsFrameLength(const std::uint8_t *p)
{
    return (std::size_t(p[3] & 0x03) << 11) | (std::size_t(p[4]) << 3) | (std::size_t(p[5]) >> 5);
}

} // namespace

void CDZKAACDecoder::ContextDeleter::operator()(AVCodecContext *p) const
{
    avcodec_free_context(&p);
}

void CDZKAACDecoder::FrameDeleter::operator()(AVFrame *p) const
{
    av_frame_free(&p);
}

void CDZKAACDecoder::PacketDeleter::operator()(AVPacket *p) const
{
    av_packet_free(&p);
}

void CDZKAACDecoder::ResamplerDeleter::operator()(SwrContext *p) const
{
    swr_free(&p);
}

CDZKAACDecoder::CDZKAACDecoder(CodecID format)
    : m_format(format)
{
}

CDZKAACDecoder::~CDZKAACDecoder() = default;

void CDZKAACDecoder::reset()
{
    // Flushing keeps the opened context, so no new init is needed. Dropping the resampler and
    // setting its format to -1 makes the next frame build a fresh one. Clearing m_refusedInput
    // stops the next decode from being taken as a retry.
    if (m_context)
        avcodec_flush_buffers(m_context.get());
    m_resampler.reset();
    m_resamplerFormat = -1;
    m_refusedInput.clear();
}

int CDZKAACDecoder::init(int channels, int sampleRate, int bitsPerSample)
{
    // Only the first successful call sets up the decoder; while a context exists, later calls
    // return 0 and leave the recorded channels, rate and bits unchanged.
    if (m_context)
        return 0;
    wp::media::routeLibavLog();
    int result = AVERROR_DECODER_NOT_FOUND;
    if (const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_AAC)) {
        // The three objects stay in local owners until avcodec_open2 succeeds, so any failure
        // frees them and leaves the members empty, and a later init can try again.
        std::unique_ptr<AVCodecContext, ContextDeleter> context(avcodec_alloc_context3(codec));
        std::unique_ptr<AVFrame, FrameDeleter> frame(av_frame_alloc());
        std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
        result = AVERROR(ENOMEM);
        if (context && frame && packet) {
            // Only a hint: every ADTS header carries the stream's own format.
            if (channels > 0)
                av_channel_layout_default(&context->ch_layout, channels);
            context->sample_rate = sampleRate > 0 ? sampleRate : 0;
            result = avcodec_open2(context.get(), codec, nullptr);
            if (result == 0) {
                m_context = std::move(context);
                m_frame = std::move(frame);
                m_packet = std::move(packet);
            }
        }
    }
    // The libav error code is only logged; the caller sees -1.
    if (result != 0) {
        KLLogWarning(wpMediaCodec(), QStringLiteral("InitAACDecoder failed: %1").arg(result));
        return -1;
    }
    m_channels = channels;
    m_sampleRate = sampleRate;
    m_bitsPerSample = bitsPerSample;
    return 0;
}

// Converts m_frame, just received by decodeAdtsFrame, from whatever sample format the decoder
// produced into interleaved signed 16-bit at the same rate and layout, and appends the result to
// m_pcm. Returns 0 or a negative libav error.
int CDZKAACDecoder::appendFrame()
{
    const AVFrame &f = *m_frame;
    const int channels = f.ch_layout.nb_channels;
    if (channels <= 0 || f.sample_rate <= 0 || f.nb_samples <= 0)
        return AVERROR_INVALIDDATA;
    // The resampler is rebuilt only when the frame's format, rate or channel count differs from
    // the ones it was made for, so a steady stream reuses one resampler.
    if (!m_resampler || f.format != m_resamplerFormat || f.sample_rate != m_resamplerRate
        || channels != m_resamplerChannels) {
        m_resampler.reset();
        SwrContext *swr = nullptr;
        // The layout is only read; this FFmpeg's signature lacks the const.
        auto *layout = const_cast<AVChannelLayout *>(&f.ch_layout);
        const int made = swr_alloc_set_opts2(&swr, layout, AV_SAMPLE_FMT_S16, f.sample_rate, layout,
                                             AVSampleFormat(f.format), f.sample_rate, 0, nullptr);
        // The new context is owned at once, so it is freed on every later path.
        m_resampler.reset(swr);
        if (made < 0)
            return made;
        if (const int opened = swr_init(m_resampler.get()); opened < 0) {
            m_resampler.reset();
            return opened;
        }
        m_resamplerFormat = f.format;
        m_resamplerRate = f.sample_rate;
        m_resamplerChannels = channels;
    }
    if (!m_pcm.empty() && (m_outRate != f.sample_rate || m_outChannels != channels))
        return AVERROR_INVALIDDATA; // one output header cannot describe two formats
    m_outRate = f.sample_rate;
    m_outChannels = channels;

    // swr_get_out_samples gives an upper bound on the output, and m_pcm grows by that bound times
    // the channel count before being cut back to what swr_convert wrote. For example, a bound of
    // 1024 on a stereo frame adds 2048 int16 values.
    const int room = swr_get_out_samples(m_resampler.get(), f.nb_samples);
    if (room < 0)
        return room;
    const std::size_t start = m_pcm.size();
    m_pcm.resize(start + std::size_t(room) * std::size_t(channels));
    auto *out = reinterpret_cast<std::uint8_t *>(m_pcm.data() + start);
    const int converted = swr_convert(m_resampler.get(), &out, room,
                                      const_cast<const std::uint8_t **>(f.extended_data), f.nb_samples);
    if (converted < 0) {
        // On error m_pcm returns to its length before this frame, so samples from earlier frames
        // are kept.
        m_pcm.resize(start);
        return converted;
    }
    m_pcm.resize(start + std::size_t(converted) * std::size_t(channels));
    return 0;
}

int CDZKAACDecoder::decodeAdtsFrame(const std::uint8_t *frame, std::size_t length)
{
    // The packet borrows the caller's bytes without owning them; clearing data and size right
    // after sending leaves no pointer to them in m_packet.
    m_packet->data = const_cast<std::uint8_t *>(frame);
    m_packet->size = int(length);
    int result = avcodec_send_packet(m_context.get(), m_packet.get());
    m_packet->data = nullptr;
    m_packet->size = 0;
    if (result < 0)
        return result;
    // One packet may yield several frames; each is converted and then unreferenced so that m_frame
    // can be reused. AVERROR(EAGAIN) means the decoder wants more input and counts as success; any
    // other code is returned.
    while ((result = avcodec_receive_frame(m_context.get(), m_frame.get())) == 0) {
        const int appended = appendFrame();
        av_frame_unref(m_frame.get());
        if (appended < 0)
            return appended;
    }
    return result == AVERROR(EAGAIN) ? 0 : result;
}

int CDZKAACDecoder::decode(MediaFrameData *data)
{
    if (!data || !m_context)
        return -1;
    const std::int64_t count = wp::media::audioInputCount(*data);
    if (count < 0)
        return -1;
    const std::uint8_t *in = data->pInputData;
    const std::size_t size = std::size_t(count);
    // The same frame offered again after its output did not fit: decoding it
    // twice would advance the decoder twice, so the kept samples are handed on.
    const bool retry = size > 0 && m_refusedInput.size() == size && std::memcmp(m_refusedInput.data(), in, size) == 0;
    m_refusedInput.clear();
    if (!retry)
        m_pcm.clear();
    int result = 0;
    // A retry skips the scan by starting at the end of the input, and counts one frame so that it
    // is not reported as holding no ADTS frame.
    std::size_t frames = retry ? 1 : 0;
    // Scans byte by byte for a sync word. A length shorter than the header, or one running past
    // the input, marks a false sync, which is skipped by one byte. The scan stops at the first
    // decode error, and any trailing bytes too short for a header are ignored.
    for (std::size_t pos = retry ? size : 0; result == 0 && pos + kAdtsHeaderSize <= size;) {
        if (!isAdtsSync(in + pos)) {
            ++pos;
            continue;
        }
        const std::size_t length = adtsFrameLength(in + pos);
        if (length < kAdtsHeaderSize || length > size - pos) {
            ++pos;
            continue;
        }
        result = decodeAdtsFrame(in + pos, length);
        ++frames;
        pos += length;
    }
    if (result == 0 && frames == 0)
        result = AVERROR_INVALIDDATA;
    if (result != 0) {
        KLLogWarning(wpMediaCodec(), QStringLiteral("CDZKAACDecoder::decode failed: %1").arg(result));
        return -1;
    }
    // For example, 1024 samples per channel in stereo give 2048 values, or 4096 bytes.
    const std::size_t bytes = m_pcm.size() * sizeof(std::int16_t);
    if (!wp::media::reserveAudioOutput(*data, bytes)) {
        // The samples stay in m_pcm, and the same bytes offered next time are answered from them.
        m_refusedInput.assign(in, in + size);
        return -1;
    }
    if (bytes > 0)
        std::memcpy(data->pOutputData, m_pcm.data(), bytes);
    // A frame that only primed the decoder has no format of its own yet.
    const bool decoded = bytes > 0;
    wp::media::finishAudioOutput(*data, bytes, decoded ? m_outRate : m_sampleRate, 16,
                                 decoded ? m_outChannels : m_channels);
    return 0;
}
