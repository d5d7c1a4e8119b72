#pragma once

#include "media/codec/CodecID.h"
#include "media/decoder/AudioInfo.h"

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <vector>

class CDZKAACDecoder;

// Turns the audio the decoder front end hands on as it is (A-law, µ-law,
// AAC with ADTS headers) into interleaved 16-bit linear PCM, which every
// audio output can play. Linear PCM passes through. One stream at a time:
// AAC keeps decoder state between frames until reset().
class AudioPcmExpander {
public:
    AudioPcmExpander();
    ~AudioPcmExpander();
    AudioPcmExpander(const AudioPcmExpander &) = delete;
    AudioPcmExpander &operator=(const AudioPcmExpander &) = delete;

    // false when the frame is in no format it can expand, or does not
    // decode. A frame that only primes the AAC decoder gives true with no
    // bytes.
    bool expand(const QByteArray &frame, const AudioInfo &info, QByteArray &pcm, AudioInfo &pcmInfo);
    void reset();

private:
    bool decodeAAC(const QByteArray &frame, const AudioInfo &info, QByteArray &pcm, AudioInfo &pcmInfo);

    std::unique_ptr<CDZKAACDecoder> m_aac;
    std::vector<std::uint8_t> m_output;
};
