/*
 * Produces a looping two-second 440 Hz tone as a list of encoded audio frames for one codec key.
 * encode fills in the default rate and channel count, then either builds 16-bit PCM frames itself
 * or drives an FFmpeg encoder through encodeWith. encodeWith fills each frame with fillFrame,
 * sends it, drains every ready packet and flushes the encoder at the end. Each packet goes through
 * a wrap function, so AAC gets ADTS or camera container framing while the other codecs keep their
 * bytes as they are. Both paths draw samples from tone, so every clip carries the same signal.
 */
#include "media/AudioClipEncoder.h"

#include "media/AudioContainers.h"
#include "media/LibavHandles.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
}

#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace {

// Two seconds hold exactly 880 cycles, so sample 2*rate lands at a phase of zero again and the
// looped clip has no jump.
constexpr double toneHz = 440.0;
constexpr double loopSeconds = 2.0;

// The amplitude is half of full scale; at 8000 Hz one cycle takes about 18.2 samples.
double tone(long long sample, int rate)
{
    constexpr double pi = 3.14159265358979323846;
    return 0.5 * std::sin(2.0 * pi * toneHz * double(sample) / rate);
}

// Interleaved 16-bit little-endian samples, with the same value for every channel: 160 mono
// samples make 320 bytes.
std::string pcmFrame(long long first, int samples, int rate, int channels)
{
    std::string out;
    out.reserve(std::size_t(samples * channels * 2));
    for (int i = 0; i < samples; ++i) {
        // With the 0.5 amplitude, the peak is about plus or minus 16384, so the int16 cast never
        // clips.
        const auto value = static_cast<std::int16_t>(std::lround(tone(first + i, rate) * 32767));
        for (int c = 0; c < channels; ++c) {
            out.push_back(static_cast<char>(value & 0xff));
            out.push_back(static_cast<char>((value >> 8) & 0xff));
        }
    }
    return out;
}

// A planar float frame gets one plane per channel in data[c]. Any other format is written as
// packed 16-bit into data[0], interleaved by channel. Callers pass only FLTP or S16.
void fillFrame(AVFrame *frame, long long first, int rate)
{
    for (int i = 0; i < frame->nb_samples; ++i) {
        const double value = tone(first + i, rate);
        for (int c = 0; c < frame->ch_layout.nb_channels; ++c) {
            if (frame->format == AV_SAMPLE_FMT_FLTP)
                reinterpret_cast<float *>(frame->data[c])[i] = float(value);
            else
                reinterpret_cast<std::int16_t *>(frame->data[0])[i * frame->ch_layout.nb_channels + c] =
                    static_cast<std::int16_t>(std::lround(value * 32767));
        }
    }
}

// Runs one of FFmpeg's audio encoders over the tone; `wrap` turns each
// packet into the frame's media data.
template <typename Wrap>
void encodeWith(const char *name, AVSampleFormat format, int bitRate, AudioClip &clip, Wrap wrap)
{
    // Sets up the encoder for the clip's rate, format and channel count, and uses 1/sampleRate as
    // the time base so that pts counts samples.
    const AVCodec *codec = avcodec_find_encoder_by_name(name);
    if (!codec)
        throw std::runtime_error(std::string("no encoder ") + name);
    CodecContextHandle context(avcodec_alloc_context3(codec));
    FrameHandle frame(av_frame_alloc());
    PacketHandle packet(av_packet_alloc());
    if (!context || !frame || !packet)
        throw std::runtime_error("out of memory");
    context->sample_rate = clip.sampleRate;
    context->sample_fmt = format;
    // The default layout for the channel count, for example mono for 1.
    av_channel_layout_default(&context->ch_layout, clip.channels);
    context->bit_rate = bitRate;
    context->time_base = {1, clip.sampleRate};
    if (avcodec_open2(context.get(), codec, nullptr) < 0)
        throw std::runtime_error(std::string("cannot open encoder ") + name);

    // Encoders that take any length get 20 ms a frame.
    const int frameSamples = context->frame_size > 0 ? context->frame_size : clip.sampleRate / 50;
    frame->format = format;
    frame->nb_samples = frameSamples;
    frame->sample_rate = clip.sampleRate;
    // The frame's layout and buffer are set up once and reused for every send.
    if (av_channel_layout_copy(&frame->ch_layout, &context->ch_layout) < 0 || av_frame_get_buffer(frame.get(), 0) < 0)
        throw std::runtime_error("out of memory");

    // Drains every packet the encoder has ready. Each packet becomes one clip frame with
    // frameSamples as its sample count.
    auto collect = [&] {
        while (avcodec_receive_packet(context.get(), packet.get()) == 0) {
            const std::string data(reinterpret_cast<const char *>(packet->data), std::size_t(packet->size));
            clip.frames.push_back({wrap(data), frameSamples});
            av_packet_unref(packet.get());
        }
    };
    // At 8 kHz the total is 16000 samples; with AAC's 1024-sample frames the loop sends 16 frames,
    // and the last one runs 384 samples past the total.
    const long long total = static_cast<long long>(loopSeconds * clip.sampleRate);
    for (long long first = 0; first < total; first += frameSamples) {
        // The encoder may still hold a reference to the previous buffer, so the frame is made
        // writable before it is filled again.
        if (av_frame_make_writable(frame.get()) < 0)
            throw std::runtime_error("out of memory");
        fillFrame(frame.get(), first, clip.sampleRate);
        frame->pts = first;
        if (avcodec_send_frame(context.get(), frame.get()) < 0)
            throw std::runtime_error(std::string("encoder refused audio: ") + name);
        collect();
    }
    // A null frame flushes the encoder; the second drain collects the packets it was still holding
    // back.
    avcodec_send_frame(context.get(), nullptr);
    collect();
}

} // namespace

// Tags other than "PCM" keep the key's codec name; tags and defaults are set before any encoding
// starts.
AudioClip AudioClipEncoder::encode(const AudioClipKey &key)
{
    // Lowers FFmpeg's log level for the whole process, so only errors are printed.
    av_log_set_level(AV_LOG_ERROR);
    AudioClip clip;
    clip.tag = key.codec;
    // A rate or channel count of zero or below falls back to 8000 Hz or mono.
    clip.sampleRate = key.sampleRate > 0 ? key.sampleRate : 8000;
    clip.channels = key.channels > 0 ? key.channels : 1;
    const auto same = [](const std::string &data) { return data; };

    if (key.codec == "PCM") {
        // The tag is four bytes, "PCM" plus a NUL, the same length as the other codec tags.
        clip.tag = std::string("PCM\0", 4);
        clip.bitsPerSample = 16;
        // Frames of 20 ms: at 8000 Hz that is 160 samples, 100 frames over the two seconds.
        const int frameSamples = clip.sampleRate / 50;
        for (long long first = 0; first < loopSeconds * clip.sampleRate; first += frameSamples)
            clip.frames.push_back({pcmFrame(first, frameSamples, clip.sampleRate, clip.channels), frameSamples});
    } else if (key.codec == "G711" || key.codec == "A711") {
        clip.bitsPerSample = 8;
        // "G711" selects mu-law and "A711" selects A-law, and a bit rate of 0 is passed for both.
        encodeWith(key.codec == "G711" ? "pcm_mulaw" : "pcm_alaw", AV_SAMPLE_FMT_S16, 0, clip, same);
    } else if (key.codec == "G726") {
        // The codec exists only as 8 kHz mono.
        clip.sampleRate = 8000;
        clip.channels = 1;
        clip.bitsPerSample = 4;
        // 32 kbit/s at 8000 samples per second is 4 bits per sample, which matches bitsPerSample.
        encodeWith("g726le", AV_SAMPLE_FMT_S16, 32000, clip, same);
    } else if (key.codec == "0AAC" || key.codec == "FAAC") {
        clip.bitsPerSample = 16;
        const int rate = clip.sampleRate;
        const int channels = clip.channels;
        if (key.codec == "0AAC")
            encodeWith("aac", AV_SAMPLE_FMT_FLTP, 32000 * channels, clip, [&](const std::string &raw) {
                return AudioContainers::adtsHeader(raw.size(), channels, rate) + raw;
            });
        else
            encodeWith("aac", AV_SAMPLE_FMT_FLTP, 32000 * channels, clip, [&](const std::string &raw) {
                // The same AAC packets, put into the camera audio container instead of behind ADTS
                // headers.
                return AudioContainers::cameraAac(raw, channels, rate);
            });
    } else {
        // Any codec name not handled above throws before any encoding is done.
        throw std::runtime_error("no audio codec " + key.codec);
    }
    // A clip with no frames is refused, so a returned clip always holds at least one frame.
    if (clip.frames.empty())
        throw std::runtime_error("no audio encoded");
    return clip;
}
