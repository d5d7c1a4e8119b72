/*
 * Decodes G.711 frames into 16-bit samples through the MediaFrameData helpers. decode() checks the
 * input size and reserves two output bytes per input byte. It then expands each byte with the
 * µ-law or A-law routine chosen at construction, and records the resulting PCM format in the
 * output header.
 */
#include "media/codec/CDZG711Decoder.h"

#include "media/codec/AudioCodecOutput.h"

#include <cstring>

CDZG711Decoder::CDZG711Decoder(bool uLaw)
    : m_uLaw(uLaw)
{
}

int CDZG711Decoder::init(int channels, int sampleRate, int bitsPerSample)
{
    m_channels = channels;
    m_sampleRate = sampleRate;
    m_bitsPerSample = bitsPerSample;
    m_initialised = true;
    return 0;
}

CodecID CDZG711Decoder::getCurrentFormat() const
{
    return m_uLaw ? wp::media::kCodecG711Ulaw : wp::media::kCodecG711Alaw;
}

std::int16_t CDZG711Decoder::expandULaw(std::uint8_t code)
{
    // Example: code 0xFF inverts to 0, giving magnitude (0 + 0x84) - 0x84 = 0, a silent sample.
    const unsigned u = unsigned(~code) & 0xFFu;
    const int magnitude = ((int((u & 0x0Fu) << 3) + 0x84) << ((u & 0x70u) >> 4)) - 0x84;
    return std::int16_t((u & 0x80u) ? -magnitude : magnitude);
}

std::int16_t CDZG711Decoder::expandALaw(std::uint8_t code)
{
    // Example: 0xD5 becomes 0x80, which is segment 0 with magnitude 8, and the set top bit keeps
    // the sample positive.
    const unsigned a = code ^ 0x55u;
    const unsigned segment = (a & 0x70u) >> 4;
    int magnitude = int((a & 0x0Fu) << 4);
    if (segment == 0)
        magnitude += 8;
    else
        magnitude = (magnitude + 0x108) << (segment - 1);
    return std::int16_t((a & 0x80u) ? magnitude : -magnitude);
}

int CDZG711Decoder::decode(MediaFrameData *data)
{
    if (!data)
        return -1;
    const std::int64_t count = wp::media::audioInputCount(*data);
    if (count < 0)
        return -1;
    // Before init() the call succeeds with empty output, so the input is accepted but yields no
    // samples.
    if (!m_initialised) {
        wp::media::finishAudioOutput(*data, 0, m_sampleRate, 16, m_channels);
        return 0;
    }
    const std::size_t bytes = std::size_t(count) * 2;
    // If the buffer is too short, nothing is written and dwFrameSize holds the room needed, so the
    // caller can grow the buffer and offer the frame again.
    if (!wp::media::reserveAudioOutput(*data, bytes))
        return -1;
    for (std::size_t i = 0; i < std::size_t(count); ++i) {
        const std::int16_t sample = m_uLaw ? expandULaw(data->pInputData[i]) : expandALaw(data->pInputData[i]);
        std::memcpy(data->pOutputData + 2 * i, &sample, sizeof sample);
    }
    wp::media::finishAudioOutput(*data, bytes, m_sampleRate, 16, m_channels);
    return 0;
}
