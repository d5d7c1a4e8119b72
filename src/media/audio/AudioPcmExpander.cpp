/*
 * Converts one audio frame at a time into 16-bit linear PCM. Linear PCM is copied through, and
 * G.711 bytes are widened sample by sample with the decoder's static expanders. AAC goes to a
 * decoder created on the first AAC frame and kept until reset(). The AAC path reuses one growable
 * output vector across frames, and pcmInfo is rewritten from the frame's AudioInfo to describe the
 * bytes produced.
 */
#include "media/audio/AudioPcmExpander.h"

#include "media/codec/CDZG711Decoder.h"
#include "media/codec/CDZKAACDecoder.h"
#include "media/codec/MediaFrameData.h"

#include <cstring>

namespace {

// Starting room for one decoded AAC frame; decodeAAC enlarges it when the decoder reports it needs
// more, and never shrinks it.
constexpr std::size_t kInitialOutputCapacity = 65536;

} // namespace

AudioPcmExpander::AudioPcmExpander()
    : m_output(kInitialOutputCapacity)
{
}

AudioPcmExpander::~AudioPcmExpander() = default;

void AudioPcmExpander::reset()
{
    // Dropping the decoder makes the next AAC frame build and init a fresh one with that frame's
    // channel count and sample rate.
    m_aac.reset();
}

bool AudioPcmExpander::expand(const QByteArray &frame, const AudioInfo &info, QByteArray &pcm, AudioInfo &pcmInfo)
{
    pcmInfo = info;
    pcmInfo.codec = wp::media::kCodecPCM;
    switch (info.codec) {
    case wp::media::kCodecPCM:
        pcm = frame;
        return true;
    case wp::media::kCodecG711Alaw:
    case wp::media::kCodecG711Ulaw: {
        const bool uLaw = info.codec == wp::media::kCodecG711Ulaw;
        // Each input byte becomes one 16-bit sample, so 160 bytes give 320 bytes of PCM.
        pcm.resize(frame.size() * 2);
        auto *out = pcm.data();
        for (qsizetype i = 0; i < frame.size(); ++i) {
            const auto code = std::uint8_t(frame[i]);
            const std::int16_t sample = uLaw ? CDZG711Decoder::expandULaw(code) : CDZG711Decoder::expandALaw(code);
            // memcpy writes the sample in host byte order without needing an aligned 16-bit store
            // into the byte array.
            std::memcpy(out + 2 * i, &sample, sizeof sample);
        }
        pcmInfo.wBitPerSample = 16;
        pcmInfo.size = pcm.size();
        return true;
    }
    case wp::media::kCodecCameraAAC:
    case wp::media::kCodecAAC:
        return decodeAAC(frame, info, pcm, pcmInfo);
    default:
        return false;
    }
}

bool AudioPcmExpander::decodeAAC(const QByteArray &frame, const AudioInfo &info, QByteArray &pcm, AudioInfo &pcmInfo)
{
    if (!m_aac) {
        m_aac = std::make_unique<CDZKAACDecoder>(info.codec);
        // A failed init discards the decoder, so the next AAC frame tries to build one again.
        if (m_aac->init(info.wChannel, int(info.dwSampleRate), 16) != 0) {
            m_aac.reset();
            return false;
        }
    }
    MediaFrameData data;
    data.inputType = info.codec;
    data.pInputData = reinterpret_cast<const std::uint8_t *>(frame.constData());
    data.inputHeader.dwFrameSize = std::uint32_t(frame.size());
    data.inputHeader.dwSampleRate = info.dwSampleRate;
    data.inputHeader.wChannel = info.wChannel;
    data.inputHeader.wBitPerSample = info.wBitPerSample;
    // At most two tries: the first with the current buffer, the second after growing it to the
    // size the refused decode reported.
    for (int attempt = 0; attempt < 2; ++attempt) {
        data.pOutputData = m_output.data();
        data.outputCapacity = m_output.size();
        data.outputHeader = AudioFrameHeader{};
        if (m_aac->decode(&data) == 0) {
            // Only the dwFrameSize bytes the decoder wrote are copied out; m_output itself stays
            // allocated for the next frame.
            pcm = QByteArray(reinterpret_cast<const char *>(m_output.data()), qsizetype(data.outputHeader.dwFrameSize));
            pcmInfo.dwSampleRate = data.outputHeader.dwSampleRate;
            pcmInfo.wChannel = data.outputHeader.wChannel;
            pcmInfo.wBitPerSample = 16;
            pcmInfo.size = pcm.size();
            return true;
        }
        // Refused for room (the decoder keeps the samples): grow and ask again.
        if (data.outputHeader.dwFrameSize <= m_output.size())
            return false;
        m_output.resize(data.outputHeader.dwFrameSize);
    }
    return false;
}
