#pragma once

#include "media/codec/CodecID.h"
#include "media/codec/KBaseVideoCodec.h"

#include <cstdint>
#include <memory>

struct MediaFrameData;
struct VideoFrameHeader;

// Holds the one video codec of a stream, chosen by the frame's codec and
// size, and replaces it when either changes. A new codec starts at a key frame.
class CIPPVideoDecoder {
public:
    CIPPVideoDecoder() = default;
    virtual ~CIPPVideoDecoder();
    CIPPVideoDecoder(const CIPPVideoDecoder &) = delete;
    CIPPVideoDecoder &operator=(const CIPPVideoDecoder &) = delete;

    // Sizes beyond any camera's are refused before a picture buffer is made.
    static bool isPictureSizeSupported(std::uint32_t width, std::uint32_t height);

    bool isNeedReset(const VideoFrameHeader &header) const;
    // 0 with a picture in the output buffer, -1 on failure or while waiting
    // for a key frame, else the codec's own result.
    int decode(MediaFrameData *data);
    void reset();

    CodecID runningCodecID() const { return m_codecId; }

private:
    static std::unique_ptr<KBaseVideoCodec> makeCodec(CodecID id);

    bool m_initialised = false;
    bool m_waitForKeyFrame = true;
    int m_lastResult = 0;
    std::uint32_t m_width = 0;
    std::uint32_t m_height = 0;
    CodecID m_codecId = wp::media::kCodecNone;
    std::unique_ptr<KBaseVideoCodec> m_codec;
};
