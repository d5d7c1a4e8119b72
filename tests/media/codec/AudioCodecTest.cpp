/*
 * Tests the audio decoders against FFmpeg. FFmpeg encoders build the input streams and FFmpeg
 * decoders give reference samples. Each decoder under test is driven through AudioRun, which fills
 * a MediaFrameData over a 0xEE-filled output buffer and calls decode once. tone makes a sine, and
 * toneShare measures how much decoded energy sits at that frequency, so lossy codecs are judged by
 * spectrum and level rather than by exact samples. G.726 decoders keep state between decode calls,
 * so each stream's frames go to one decoder object in order. Tests that capture log lines into
 * g_log set KLSetLogSink and reset it to nullptr before finishing.
 */
#include "media/codec/CDZG711Decoder.h"
#include "media/codec/CDZG726Decoder.h"
#include "media/codec/CDZKAACDecoder.h"
#include "media/codec/CDZPCMDecoder.h"
#include "media/codec/CIPPAudioDecoder.h"
#include "media/codec/MediaFrameData.h"
#include "service/core/KLLog.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
}

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

// FFmpeg's free functions take a pointer to the pointer so they can null it. Here only the local
// copy p is nulled; the unique_ptr is being destroyed anyway.
struct ContextFree {
    void operator()(AVCodecContext *p) const { avcodec_free_context(&p); }
};
struct FrameFree {
    void operator()(AVFrame *p) const { av_frame_free(&p); }
};
struct PacketFree {
    void operator()(AVPacket *p) const { av_packet_free(&p); }
};
using Context = std::unique_ptr<AVCodecContext, ContextFree>;
using Frame = std::unique_ptr<AVFrame, FrameFree>;
using Packet = std::unique_ptr<AVPacket, PacketFree>;

// Drives one codec the way the front end does, over a buffer it owns.
struct AudioRun {
    // Prefilled with 0xEE so a test can count the bytes a refused decode left untouched.
    std::vector<std::uint8_t> output;
    MediaFrameData data;
    int result = 0;

    // Decoding happens in the constructor. capacity both sizes the buffer and is passed as the
    // output limit. dwFrameSize is the input length plus reserved, so with reserved = 0 the two
    // are equal.
    AudioRun(KBaseAudioCodec &codec, const std::vector<std::uint8_t> &input, std::size_t capacity = 65536,
             std::uint32_t reserved = 0)
        : output(capacity, 0xEE)
    {
        data.pInputData = input.data();
        data.pOutputData = output.data();
        data.outputCapacity = capacity;
        data.inputHeader.dwReserved = reserved;
        data.inputHeader.dwFrameSize = std::uint32_t(input.size()) + reserved;
        // The decoder overwrites this with the bytes it produced. On a refusal it writes the bytes
        // it would need, as the capacity test checks.
        data.outputHeader.dwFrameSize = std::uint32_t(capacity);
        result = codec.decode(&data);
    }

    // Reads dwFrameSize / 2 native-endian 16-bit samples from the start of output. An odd trailing
    // byte is dropped, and a size of 0 gives an empty vector.
    std::vector<std::int16_t> samples() const
    {
        std::vector<std::int16_t> s(data.outputHeader.dwFrameSize / 2);
        std::memcpy(s.data(), output.data(), s.size() * 2);
        return s;
    }
};

// Amplitude 12000 leaves headroom below 32767, and every channel gets the same value. For example,
// 1000 Hz at 8000 Hz repeats every 8 samples.
std::vector<std::int16_t> tone(double frequency, int rate, std::size_t count, int channels = 1)
{
    std::vector<std::int16_t> s(count * std::size_t(channels));
    for (std::size_t i = 0; i < count; ++i)
        for (int c = 0; c < channels; ++c)
            s[i * std::size_t(channels) + std::size_t(c)] =
                std::int16_t(std::lround(12000.0 * std::sin(2 * std::numbers::pi * frequency * double(i) / rate)));
    return s;
}

// Share of the signal's energy at one frequency (1 for a pure tone), over
// one channel of interleaved samples.
double toneShare(const std::vector<std::int16_t> &s, double frequency, int rate, int channels = 1, int channel = 0)
{
    // Correlates one channel with a cosine and sine at the frequency, a single DFT bin, and
    // divides that bin's power by the total power. For a sine of amplitude A over n samples, re² +
    // im² ≈ (nA/2)² and total ≈ nA²/2, so 2·(nA/2)² / (n·nA²/2) = 1.
    double re = 0, im = 0, total = 0;
    std::size_t n = 0;
    // n counts samples of the chosen channel only, so the phase advances once per interleaved
    // frame, not once per stored value.
    for (std::size_t i = std::size_t(channel); i < s.size(); i += std::size_t(channels), ++n) {
        const double phase = 2 * std::numbers::pi * frequency * double(n) / rate;
        re += s[i] * std::cos(phase);
        im += s[i] * std::sin(phase);
        total += double(s[i]) * s[i];
    }
    // Silence or an empty channel gives 0 instead of dividing by zero.
    if (total == 0 || n == 0)
        return 0;
    return 2 * (re * re + im * im) / (double(n) * total);
}

// Throws when the codec was not found or will not open, so a test fails with a message instead of
// working on a bad context. bitsPerCoded is how the G.726 reference learns its code size.
Context openCodec(const AVCodec *codec, int rate, int channels, AVSampleFormat format, long bitRate, int bitsPerCoded)
{
    if (!codec)
        throw std::runtime_error("codec missing");
    Context ctx(avcodec_alloc_context3(codec));
    ctx->sample_rate = rate;
    av_channel_layout_default(&ctx->ch_layout, channels);
    ctx->sample_fmt = format;
    ctx->bit_rate = bitRate;
    ctx->bits_per_coded_sample = bitsPerCoded;
    if (avcodec_open2(ctx.get(), codec, nullptr) < 0)
        throw std::runtime_error("cannot open codec");
    return ctx;
}

// Encodes interleaved 16-bit samples (converted to the encoder's sample
// format); one byte string per packet.
std::vector<std::vector<std::uint8_t>> encode(const char *name, const std::vector<std::int16_t> &pcm, int rate,
                                              int channels, long bitRate)
{
    const AVCodec *codec = avcodec_find_encoder_by_name(name);
    // Encoders whose first listed sample format is planar float get FLTP with samples scaled into
    // [-1, 1). All others are fed interleaved S16 unchanged.
    const bool planarFloat = codec && codec->sample_fmts && codec->sample_fmts[0] == AV_SAMPLE_FMT_FLTP;
    Context ctx = openCodec(codec, rate, channels, planarFloat ? AV_SAMPLE_FMT_FLTP : AV_SAMPLE_FMT_S16, bitRate, 0);
    // An encoder reporting frame_size 0 is fed 160 samples per frame.
    const int frameSize = ctx->frame_size > 0 ? ctx->frame_size : 160;
    Frame frame(av_frame_alloc());
    Packet packet(av_packet_alloc());
    std::vector<std::vector<std::uint8_t>> out;
    // Copies out every packet the encoder has ready. Each packet is unreferenced so the same
    // AVPacket can be reused for the next one.
    auto drain = [&] {
        while (avcodec_receive_packet(ctx.get(), packet.get()) == 0) {
            out.emplace_back(packet->data, packet->data + packet->size);
            av_packet_unref(packet.get());
        }
    };
    const std::size_t total = pcm.size() / std::size_t(channels);
    // Only whole frames are sent; a tail shorter than frameSize is dropped. With frames of 160,
    // 4096 samples send 25 frames (4000 samples) and discard 96.
    for (std::size_t start = 0; start + std::size_t(frameSize) <= total; start += std::size_t(frameSize)) {
        // The frame was unreferenced after the previous send, so its size, format, layout and
        // buffers are set up again each round.
        frame->nb_samples = frameSize;
        frame->format = ctx->sample_fmt;
        frame->sample_rate = rate;
        av_channel_layout_copy(&frame->ch_layout, &ctx->ch_layout);
        if (av_frame_get_buffer(frame.get(), 0) < 0)
            throw std::runtime_error("no frame buffer");
        for (int i = 0; i < frameSize; ++i)
            for (int c = 0; c < channels; ++c) {
                const std::int16_t v = pcm[(start + std::size_t(i)) * std::size_t(channels) + std::size_t(c)];
                if (planarFloat)
                    reinterpret_cast<float *>(frame->extended_data[c])[i] = float(v) / 32768.0f;
                else
                    reinterpret_cast<std::int16_t *>(frame->data[0])[i * channels + c] = v;
            }
        if (avcodec_send_frame(ctx.get(), frame.get()) < 0)
            throw std::runtime_error("encoder refused a frame");
        // av_frame_get_buffer needs a frame without buffers, so this must come before the next
        // round.
        av_frame_unref(frame.get());
        drain();
    }
    // A null frame flushes the encoder, so packets it still holds are drained as well; the return
    // value is not checked.
    avcodec_send_frame(ctx.get(), nullptr);
    drain();
    return out;
}

std::vector<std::uint8_t> concat(const std::vector<std::vector<std::uint8_t>> &parts)
{
    std::vector<std::uint8_t> all;
    for (const auto &p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// FFmpeg's own decoding of a continuous little-endian G.726 stream.
std::vector<std::int16_t> referenceG726(const std::vector<std::uint8_t> &stream, int codeSize)
{
    // The whole stream goes in as a single packet, so FFmpeg decodes it continuously with no frame
    // cuts. This is what the frame-by-frame decoding is compared against.
    Context ctx = openCodec(avcodec_find_decoder_by_name("g726le"), 8000, 1, AV_SAMPLE_FMT_NONE, 0, codeSize);
    Packet packet(av_packet_alloc());
    Frame frame(av_frame_alloc());
    std::vector<std::uint8_t> copy(stream);
    // FFmpeg expects AV_INPUT_BUFFER_PADDING_SIZE zeroed bytes after packet data. packet->size
    // excludes them.
    copy.resize(copy.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    packet->data = copy.data();
    packet->size = int(stream.size());
    std::vector<std::int16_t> out;
    if (avcodec_send_packet(ctx.get(), packet.get()) < 0)
        throw std::runtime_error("g726 reference refused the stream");
    // Collects frames until receive reports none ready, reading each as mono 16-bit samples from
    // data[0].
    while (avcodec_receive_frame(ctx.get(), frame.get()) == 0) {
        const auto *s = reinterpret_cast<const std::int16_t *>(frame->data[0]);
        out.insert(out.end(), s, s + frame->nb_samples);
        av_frame_unref(frame.get());
    }
    return out;
}

// Filled by captureLog while it is installed as the log sink. Tests clear it before counting
// lines.
QStringList g_log;
void captureLog(const QString &line) { g_log << line; }

} // namespace

// For each law, all 256 codes must decode exactly as FFmpeg's pcm_mulaw or pcm_alaw decoder does.
// A short table of fixed values then checks signs and both ends of each law through the static
// expand functions.
TEST(G711Decoder, ExpandsEveryCodeAsTheStandardDoes)
{
    struct Law {
        bool uLaw;
        const char *reference;
    };
    for (const Law law : {Law{true, "pcm_mulaw"}, Law{false, "pcm_alaw"}}) {
        std::vector<std::uint8_t> codes(256);
        for (int i = 0; i < 256; ++i)
            codes[std::size_t(i)] = std::uint8_t(i);
        Context ctx = openCodec(avcodec_find_decoder_by_name(law.reference), 8000, 1, AV_SAMPLE_FMT_NONE, 0, 0);
        Packet packet(av_packet_alloc());
        Frame frame(av_frame_alloc());
        std::vector<std::uint8_t> padded(codes);
        // Padding bytes follow the 256 codes; packet->size still says 256.
        padded.resize(256 + AV_INPUT_BUFFER_PADDING_SIZE);
        packet->data = padded.data();
        packet->size = 256;
        ASSERT_EQ(avcodec_send_packet(ctx.get(), packet.get()), 0);
        ASSERT_EQ(avcodec_receive_frame(ctx.get(), frame.get()), 0);
        ASSERT_EQ(frame->nb_samples, 256);

        CDZG711Decoder codec(law.uLaw);
        ASSERT_EQ(codec.init(1, 8000, 8), 0);
        const AudioRun run(codec, codes);
        ASSERT_EQ(run.result, 0);
        const auto got = run.samples();
        const auto *want = reinterpret_cast<const std::int16_t *>(frame->data[0]);
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(got[std::size_t(i)], want[i]) << law.reference << " code " << i;
    }

    struct Known {
        bool uLaw;
        std::uint8_t code;
        std::int16_t sample;
    };
    // μ-law has two codes that give 0. A-law's smallest magnitudes are ±8. The other rows are the
    // largest magnitude each law reaches.
    const Known known[] = {{true, 0xFF, 0},      {true, 0x7F, 0},     {true, 0x00, -32124}, {true, 0x80, 32124},
                           {false, 0xD5, 8},     {false, 0x55, -8},   {false, 0xAA, 32256}, {false, 0x2A, -32256}};
    for (const Known &k : known)
        EXPECT_EQ(k.uLaw ? CDZG711Decoder::expandULaw(k.code) : CDZG711Decoder::expandALaw(k.code), k.sample)
            << int(k.code);
}

// Each law reports its own getCurrentFormat value. Before init, decode returns 0 with empty output
// instead of failing.
TEST(G711Decoder, FrameOutputAndItsLimits)
{
    CDZG711Decoder uLaw(true);
    EXPECT_EQ(uLaw.getCurrentFormat(), 0x2000);
    EXPECT_EQ(CDZG711Decoder(false).getCurrentFormat(), 0x1000);

    {
        const AudioRun before(uLaw, {0xFF, 0xFF});
        EXPECT_EQ(before.result, 0) << "not initialised: empty but not a failure";
        EXPECT_EQ(before.data.outputHeader.dwFrameSize, 0u);
    }
    ASSERT_EQ(uLaw.init(1, 8000, 8), 0);
    const AudioRun run(uLaw, {0xFF, 0xFF});
    ASSERT_EQ(run.result, 0);
    // Each 8-bit code becomes one 16-bit sample, so 2 codes give 4 bytes.
    EXPECT_EQ(run.data.outputHeader.dwFrameSize, 4u);
    EXPECT_EQ(run.samples(), (std::vector<std::int16_t>{0, 0}));
    EXPECT_EQ(run.data.outputHeader.dwSampleRate, 8000u);
    EXPECT_EQ(run.data.outputHeader.wBitPerSample, 16);
    EXPECT_EQ(run.data.outputHeader.wChannel, 1);
    EXPECT_EQ(run.data.outputFormat, 0x800u);

    // The copy reuses the previous run's buffers. Only the input sizes change, so that dwReserved
    // exceeds dwFrameSize.
    MediaFrameData wrapped = run.data;
    wrapped.inputHeader.dwFrameSize = 1;
    wrapped.inputHeader.dwReserved = 2;
    EXPECT_EQ(uLaw.decode(&wrapped), -1) << "dwReserved above dwFrameSize";
}

TEST(PCMDecoder, PassesFramesThroughMarkedSixteenBit)
{
    CDZPCMDecoder codec;
    // init asks for 8 bits per sample, yet the output header must state 16, with channels and rate
    // taken from init.
    ASSERT_EQ(codec.init(2, 16000, 8), 0);
    std::vector<std::uint8_t> frame(640);
    for (std::size_t i = 0; i < frame.size(); ++i)
        frame[i] = std::uint8_t(i * 7);
    const AudioRun run(codec, frame);
    ASSERT_EQ(run.result, 0);
    ASSERT_EQ(run.data.outputHeader.dwFrameSize, 640u);
    EXPECT_EQ(std::vector<std::uint8_t>(run.output.begin(), run.output.begin() + 640), frame);
    EXPECT_EQ(run.data.outputHeader.wBitPerSample, 16);
    EXPECT_EQ(run.data.outputHeader.wChannel, 2);
    EXPECT_EQ(run.data.outputHeader.dwSampleRate, 16000u);
    EXPECT_EQ(run.data.outputFormat, 0x800u);
}

// Audio too large for the output is refused whole: nothing written past (or
// into) the buffer, and the size it needs is reported.
TEST(AudioCodecs, OutputThatDoesNotFitIsRefusedUntouched)
{
    CDZG711Decoder g711(false);
    CDZPCMDecoder pcm;
    CDZG726Decoder g726;
    g711.init(1, 8000, 8);
    pcm.init(1, 8000, 16);
    ASSERT_EQ(g726.init(1, 8000, 2), 0);
    struct Case {
        KBaseAudioCodec *codec;
        std::size_t inputBytes;
        std::size_t needed;
    };
    // needed is the output bytes for 100 input bytes. G.711 turns each byte into one 16-bit
    // sample, giving 200. PCM copies, giving 100. G.726 at 2 bits gives 4 samples per byte, so 100
    // × 4 × 2 = 800.
    const Case cases[] = {{&g711, 100, 200}, {&pcm, 100, 100}, {&g726, 100, 800}};
    for (const Case &c : cases) {
        const std::vector<std::uint8_t> input(c.inputBytes, 0x5A);
        const AudioRun tight(*c.codec, input, c.needed - 1);
        EXPECT_EQ(tight.result, -1);
        EXPECT_EQ(tight.data.outputHeader.dwFrameSize, c.needed);
        // Exactly capacity bytes still hold the 0xEE fill, so the refused decode wrote nothing
        // into the buffer.
        EXPECT_EQ(std::count(tight.output.begin(), tight.output.end(), 0xEE), std::ptrdiff_t(c.needed - 1));
        const AudioRun exact(*c.codec, input, c.needed);
        EXPECT_EQ(exact.result, 0);
        EXPECT_EQ(exact.data.outputHeader.dwFrameSize, c.needed);
    }

    // The refused G.726 frame left the stream's state as it was.
    CDZG726Decoder fresh;
    // other is first handed a 10-byte buffer, which it must refuse. If that refusal had consumed
    // code words or carried bits, its next output would differ from fresh's.
    fresh.init(1, 8000, 2);
    const std::vector<std::uint8_t> input(100, 0x5A);
    EXPECT_EQ(AudioRun(fresh, input).samples(), [&] {
        CDZG726Decoder other;
        other.init(1, 8000, 2);
        (void)AudioRun(other, input, 10);
        return AudioRun(other, input).samples();
    }());
}

// Only mono 8000 Hz with 2- to 5-bit code words is accepted. After a refused init, decode fails
// with -1 too.
TEST(G726Decoder, InitAcceptsOnlyMonoEightKilohertzAtTheFourRates)
{
    struct Case {
        int channels, rate, bits, result;
    };
    const Case cases[] = {{1, 8000, 2, 0},  {1, 8000, 3, 0},  {1, 8000, 4, 0},  {1, 8000, 5, 0},
                          {2, 8000, 4, -1}, {1, 16000, 2, -1}, {1, 16000, 4, -1}, {1, 8000, 6, -1},
                          {1, 8000, 16, -1}, {0, 8000, 4, -1}};
    for (const Case &c : cases) {
        CDZG726Decoder codec;
        EXPECT_EQ(codec.init(c.channels, c.rate, c.bits), c.result) << c.channels << " " << c.rate << " " << c.bits;
        const AudioRun run(codec, {0x12, 0x34});
        EXPECT_EQ(run.result, c.result) << "a refused format gives no audio";
        if (c.result == 0) {
            // 2 bytes hold 16 / bits whole code words, each giving one 2-byte sample. At 3 bits: 5
            // words, 10 bytes, with 1 bit carried over. At 5 bits: 3 words, 6 bytes.
            EXPECT_EQ(run.data.outputHeader.dwFrameSize, std::uint32_t(2 * (16 / c.bits))) << c.bits;
        }
    }
}

// FFmpeg's encoder packs code words least significant bit first without
// gaps; frames cut on code-word boundaries must decode as FFmpeg's own
// decoder does, and give back the tone at its level.
TEST(G726Decoder, DecodesFFmpegEncodedToneAtEveryRate)
{
    // 4096 samples of a 1000 Hz tone. A bit rate of 8000 × bits selects the encoder's code size.
    const auto pcm = tone(1000, 8000, 4096);
    for (int bits = 2; bits <= 5; ++bits) {
        const auto stream = concat(encode("g726le", pcm, 8000, 1, 8000L * bits));
        ASSERT_FALSE(stream.empty());
        const auto reference = referenceG726(stream, bits);

        CDZG726Decoder codec;
        ASSERT_EQ(codec.init(1, 8000, bits), 0);
        EXPECT_EQ(codec.getCurrentFormat(), 0x8000);
        std::vector<std::int16_t> decoded;
        // bits × 20 bytes are bits × 160 bits, exactly 160 words. At 3 bits that is 60 bytes, so
        // every frame ends on a word boundary and nothing carries; the last frame may be shorter.
        const std::size_t frameBytes = std::size_t(bits) * 20; // 160 code words
        for (std::size_t pos = 0; pos < stream.size(); pos += frameBytes) {
            const std::vector<std::uint8_t> frame(stream.begin() + std::ptrdiff_t(pos),
                                                  stream.begin() + std::ptrdiff_t(std::min(stream.size(), pos + frameBytes)));
            const AudioRun run(codec, frame);
            ASSERT_EQ(run.result, 0);
            const auto s = run.samples();
            decoded.insert(decoded.end(), s.begin(), s.end());
        }
        // FFmpeg rounds its step-size adaptation slightly differently, and at
        // 40 kbit/s lets the zero predictor leak faster than the
        // recommendation's 2^-9, so only the lower rates track its encoder
        // closely; at 40 kbit/s the tone itself must still come through.
        ASSERT_EQ(decoded.size(), reference.size());
        if (bits < 5) {
            double signal = 0, difference = 0;
            for (std::size_t i = 0; i < decoded.size(); ++i) {
                signal += double(reference[i]) * reference[i];
                difference += double(decoded[i] - reference[i]) * (decoded[i] - reference[i]);
            }
            // A signal-to-error energy ratio above 1000 means the error stays more than 30 dB
            // below FFmpeg's own decoding.
            EXPECT_GT(signal, 1000 * difference) << bits << "-bit code words";
        }
        EXPECT_GT(toneShare(decoded, 1000, 8000), 0.9) << bits << "-bit code words";
        // Compares output energy with the input tone over the decoded length. At 2 to 4 bits it
        // must be within 10%.
        double in = 0, out = 0;
        for (std::size_t i = 0; i < decoded.size(); ++i) {
            in += double(pcm[i]) * pcm[i];
            out += double(decoded[i]) * decoded[i];
        }
        if (bits < 5) {
            EXPECT_NEAR(out / in, 1.0, 0.1) << bits << "-bit code words";
        }
    }
}

TEST(G726Decoder, CodeWordSplitAcrossFramesTakesTheCarriedBitsAsHighOrder)
{
    // 24 kbit/s, one byte per frame: B gives words B[0..2], B[3..5] and
    // carries B6, B7; the next frame's lowest bit completes 2*B6 + 4*B7 + C0.
    const std::uint8_t b = 0b10'011'101, c = 0b1'110'010'1;
    // B = 0b10011101 gives words 5 and 3 and carries B6 = 0 and B7 = 1. C0 = 1 completes the third
    // word as (2 << 1) | 1 = 5. C then gives (C >> 1) & 7 = 2 and (C >> 4) & 7 = 6, and its top
    // bit is left over.
    const unsigned words[] = {b & 7u, (b >> 3) & 7u, ((b >> 6) << 1) | (c & 1u), (c >> 1) & 7u, (c >> 4) & 7u};
    // Lays the five words end to end, 3 bits each from bit 0. Given as one 2-byte frame to a fresh
    // decoder, no bits need carrying, so this gives the samples the split frames must reproduce.
    unsigned packed = 0;
    for (int i = 0; i < 5; ++i)
        packed |= words[i] << (3 * i);
    CDZG726Decoder reference;
    reference.init(1, 8000, 3);
    const auto expected = AudioRun(reference, {std::uint8_t(packed), std::uint8_t(packed >> 8)}).samples();
    ASSERT_EQ(expected.size(), 5u);

    CDZG726Decoder codec;
    codec.init(1, 8000, 3);
    const auto first = AudioRun(codec, {b}).samples();
    const auto second = AudioRun(codec, {c}).samples();
    // The first frame's 8 bits make 2 words with 2 carried. Those 2 plus the next 8 make 3 words
    // with 1 bit left.
    ASSERT_EQ(first.size(), 2u);
    ASSERT_EQ(second.size(), 3u);
    EXPECT_EQ(std::vector<std::int16_t>({first[0], first[1], second[0], second[1], second[2]}), expected);

    // A reset starts over with no carried bits.
    codec.reset();
    // The same byte must decode as it did on a fresh decoder, so both the carried bits and the
    // decoder's adaptation start over.
    EXPECT_EQ(AudioRun(codec, {b}).samples(), first);
}

namespace {

// Puts the 7-byte header from addADTSHeader in front of one raw frame. addADTSHeader returns false
// when the length does not fit the header.
std::vector<std::uint8_t> adtsFrame(const std::vector<std::uint8_t> &raw, int channels, int rate)
{
    std::vector<std::uint8_t> out(raw.size() + 7);
    if (!CIPPAudioDecoder::addADTSHeader(out.data(), raw.size(), channels, rate))
        throw std::runtime_error("frame too long for ADTS");
    std::memcpy(out.data() + 7, raw.data(), raw.size());
    return out;
}

} // namespace

// The decoder is initialised with wrong rate and channels; the values it reports must come from
// the ADTS headers. At 44.1 kHz three ADTS frames go into each decode call. Calls that produce no
// audio yet are skipped.
TEST(KAACDecoder, DecodesAdtsToneWithTheStreamsRateAndChannels)
{
    struct Case {
        int rate, channels, framesPerInput;
    };
    for (const Case c : {Case{16000, 2, 1}, Case{44100, 1, 3}}) {
        // One second of tone: rate samples per channel, encoded at 64 kbit/s.
        const auto raw = encode("aac", tone(1000, c.rate, std::size_t(c.rate), c.channels), c.rate, c.channels, 64000);
        ASSERT_GT(raw.size(), 5u);
        CDZKAACDecoder codec(64);
        // Deliberately wrong hints: the ADTS headers rule.
        ASSERT_EQ(codec.init(1, 8000, 16), 0);
        std::vector<std::int16_t> decoded;
        int lastRate = 0, lastChannels = 0;
        for (std::size_t i = 0; i < raw.size(); i += std::size_t(c.framesPerInput)) {
            std::vector<std::uint8_t> input;
            for (std::size_t k = i; k < std::min(raw.size(), i + std::size_t(c.framesPerInput)); ++k) {
                const auto f = adtsFrame(raw[k], c.channels, c.rate);
                input.insert(input.end(), f.begin(), f.end());
            }
            const AudioRun run(codec, input);
            ASSERT_EQ(run.result, 0) << "input " << i;
            if (run.data.outputHeader.dwFrameSize == 0)
                continue;
            lastRate = int(run.data.outputHeader.dwSampleRate);
            lastChannels = run.data.outputHeader.wChannel;
            EXPECT_EQ(run.data.outputHeader.wBitPerSample, 16);
            EXPECT_EQ(run.data.outputFormat, 0x800u);
            const auto s = run.samples();
            decoded.insert(decoded.end(), s.begin(), s.end());
        }
        EXPECT_EQ(lastRate, c.rate);
        EXPECT_EQ(lastChannels, c.channels);
        // At least 90% of the one second of input must come back.
        EXPECT_GE(decoded.size(), std::size_t(c.rate * c.channels) * 9 / 10);
        // The first quarter is left out so the codec's start-up does not count against the tone
        // share.
        const std::vector<std::int16_t> steady(decoded.begin() + std::ptrdiff_t(decoded.size() / 4), decoded.end());
        for (int ch = 0; ch < c.channels; ++ch)
            EXPECT_GT(toneShare(steady, 1000, c.rate, c.channels, ch), 0.9) << c.rate << " channel " << ch;
    }
}

// Decode fails before init, and a second init leaves the first one's 2 channels and 16 kHz in
// place. Undecodable input fails with -1 and logs exactly one line.
TEST(KAACDecoder, KeepsItsFirstInitAndReportsUndecodableFrames)
{
    CDZKAACDecoder codec(8);
    EXPECT_EQ(codec.getCurrentFormat(), 8);
    EXPECT_EQ(AudioRun(codec, {0xFF, 0xF1}).result, -1) << "not initialised";
    ASSERT_EQ(codec.init(2, 16000, 16), 0);
    EXPECT_EQ(codec.init(1, 8000, 8), 0);
    EXPECT_EQ(codec.getChannel(), 2);
    EXPECT_EQ(codec.getSampleRate(), 16000);

    g_log.clear();
    KLSetLogSink(captureLog);
    const AudioRun garbage(codec, std::vector<std::uint8_t>(50, 0x42));
    KLSetLogSink(nullptr);
    EXPECT_EQ(garbage.result, -1);
    ASSERT_EQ(g_log.size(), 1);
    EXPECT_TRUE(g_log[0].startsWith("CDZKAACDecoder::decode failed: ")) << g_log[0].toStdString();
}

TEST(AudioHolder, PicksTheCodecByTag)
{
    struct Case {
        const char *tag;
        std::uint16_t bits;
        int result;
        std::vector<std::int16_t> samples;
    };
    const std::vector<std::uint8_t> input{0xD5, 0x55};
    // Input bytes D5 55. A711 and G711 expand them by the two laws. PCM reads them as one
    // little-endian sample, 0x55D5. G726 at 2 bits gives 8 samples (16 bytes). 0AAC cannot decode
    // them, and lowercase g711 is refused.
    const Case cases[] = {
        {"A711", 8, 0, {8, -8}},
        {"G711", 8, 0, {CDZG711Decoder::expandULaw(0xD5), CDZG711Decoder::expandULaw(0x55)}},
        {"PCM", 16, 0, {std::int16_t(0x55D5)}},
        {"G726", 2, 0, {}}, // eight samples, checked by count
        {"0AAC", 16, -1, {}},
        {"g711", 8, -1, {}}, // not a tag the holder knows
    };
    for (const Case &c : cases) {
        CIPPAudioDecoder holder;
        std::vector<std::uint8_t> out(65536);
        MediaFrameData data;
        // Only the tag's characters are copied, with no terminator; "PCM" fills three bytes.
        std::memcpy(data.inputHeader.szFCC, c.tag, std::strlen(c.tag));
        data.inputHeader.dwSampleRate = 8000;
        data.inputHeader.wBitPerSample = c.bits;
        data.inputHeader.wChannel = 1;
        data.inputHeader.dwFrameSize = std::uint32_t(input.size());
        data.pInputData = input.data();
        data.pOutputData = out.data();
        data.outputCapacity = out.size();
        KLSetLogSink(captureLog);
        const int result = holder.decode(&data);
        KLSetLogSink(nullptr);
        ASSERT_EQ(result, c.result) << c.tag;
        if (result != 0)
            continue;
        // An empty sample list stands for G726, whose 8 samples make 16 bytes.
        const std::size_t expectedBytes = c.samples.empty() ? 16 : c.samples.size() * 2;
        ASSERT_EQ(data.outputHeader.dwFrameSize, expectedBytes) << c.tag;
        if (!c.samples.empty()) {
            std::vector<std::int16_t> got(c.samples.size());
            std::memcpy(got.data(), out.data(), expectedBytes);
            EXPECT_EQ(got, c.samples) << c.tag;
        }
    }
}

// Seed 7 makes every run feed the same noise. Each tag gets 60 rounds of up to 2999 random bytes,
// output capacity from 1 to 8192, rate alternating 8000 and 16000, bits 2 to 5 and 1 or 2
// channels. A decode that reports success must fit its output.
TEST(AudioHolder, GarbageNeverCrashes)
{
    std::mt19937 random(7);
    const int logLevel = av_log_get_level();
    av_log_set_level(AV_LOG_QUIET); // the decoder's complaints about the noise are expected
    const char *tags[] = {"G711", "A711", "G726", "PCM", "0AAC", "FAAC"};
    KLSetLogSink(captureLog);
    for (const char *tag : tags) {
        CIPPAudioDecoder holder;
        for (int round = 0; round < 60; ++round) {
            std::vector<std::uint8_t> input(random() % 3000);
            for (auto &b : input)
                b = std::uint8_t(random());
            // Plant ADTS sync words with random lengths for the AAC path.
            for (std::size_t i = 0; i + 7 < input.size(); i += 1 + random() % 400) {
                input[i] = 0xFF;
                input[i + 1] = 0xF1;
            }
            std::vector<std::uint8_t> out(1 + random() % 8192);
            MediaFrameData data;
            std::memcpy(data.inputHeader.szFCC, tag, std::strlen(tag));
            data.inputHeader.dwSampleRate = round % 2 ? 8000 : 16000;
            data.inputHeader.wBitPerSample = std::uint16_t(2 + round % 4);
            data.inputHeader.wChannel = std::uint16_t(1 + round % 2);
            data.inputHeader.dwFrameSize = std::uint32_t(input.size());
            data.pInputData = input.data();
            data.pOutputData = out.data();
            data.outputCapacity = out.size();
            const int result = holder.decode(&data);
            if (result == 0) {
                EXPECT_LE(data.outputHeader.dwFrameSize, out.size()) << tag;
            }
        }
    }
    // Restores the sink and FFmpeg's log level, and drops the noise the decoders logged.
    KLSetLogSink(nullptr);
    av_log_set_level(logLevel);
    g_log.clear();
}
