/*
 * Copies input bytes unchanged to the output buffer and labels them with the rate and channels
 * from init, always as 16-bit.
 */
#include "media/codec/CDZPCMDecoder.h"

#include "media/codec/AudioCodecOutput.h"

#include <cstring>

int CDZPCMDecoder::init(int channels, int sampleRate, int bitsPerSample)
{
    m_channels = channels;
    m_sampleRate = sampleRate;
    m_bitsPerSample = bitsPerSample;
    return 0;
}

int CDZPCMDecoder::decode(MediaFrameData *data)
{
    if (!data)
        return -1;
    const std::int64_t count = wp::media::audioInputCount(*data);
    // A zero-byte frame copies nothing but still has its output finished.
    if (count < 0 || !wp::media::reserveAudioOutput(*data, std::size_t(count)))
        return -1;
    if (count > 0)
        std::memcpy(data->pOutputData, data->pInputData, std::size_t(count));
    wp::media::finishAudioOutput(*data, std::size_t(count), m_sampleRate, 16, m_channels);
    return 0;
}
