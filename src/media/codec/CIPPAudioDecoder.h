#pragma once

#include "media/codec/CodecID.h"
#include "media/codec/KBaseAudioCodec.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <memory>

struct MediaFrameData;
struct AudioFrameHeader;

// Holds the one audio codec of a stream, chosen by the frame's codec and
// format, and replaces it when either changes.
class CIPPAudioDecoder {
public:
    CIPPAudioDecoder() = default;
    virtual ~CIPPAudioDecoder();
    CIPPAudioDecoder(const CIPPAudioDecoder &) = delete;
    CIPPAudioDecoder &operator=(const CIPPAudioDecoder &) = delete;

    bool isNeedReset(const AudioFrameHeader &header) const;
    // 0 with the decoded bytes counted in the output header, else -1.
    int decode(MediaFrameData *data);
    void reset();

    // Unwraps a camera audio container into plain audio (ADTS-framed AAC for
    // "aac " and for unknown contents when type is 8). Empty when nothing can
    // be taken from it. Reentrant: any number of streams convert at once.
    static QByteArray covertVivoAudioToStandard(const char *data, qsizetype length, int &type,
                                                int &channels, int &sampleRate);
    // Writes the 7-byte ADTS header (AAC LC, no CRC) of one raw AAC frame of
    // mediaLength bytes; false when the frame is too long for the header.
    static bool addADTSHeader(std::uint8_t *out, std::size_t mediaLength, int channels, int sampleRate);

private:
    static std::unique_ptr<KBaseAudioCodec> makeCodec(CodecID id);

    bool m_initialised = false;
    int m_channels = 0;
    int m_sampleRate = 0;
    int m_bitsPerSample = 0;
    CodecID m_codecId = wp::media::kCodecNone;
    std::unique_ptr<KBaseAudioCodec> m_codec;
};
