#pragma once

#include "media/codec/LibavVideoCodec.h"

#include <cstddef>

// MxPEG: checks each frame as the servers' frames must look, decodes the
// bytes up to the first end-of-image marker, and shows nothing for the first
// 20 frames after a (re)start while the tile picture builds up.
class CDZMxPEGDecoder final : public LibavVideoCodec {
public:
    static constexpr int kMaxWidth = 2100;
    static constexpr int kMaxHeight = 1600;
    static constexpr int kWarmUpFrames = 20;

    CDZMxPEGDecoder();
    void reset() override;
    int init(int width, int height, int outputFormat) override;
    int decode(MediaFrameData *data) override;

    std::size_t inputCapacity() const { return m_inputCapacity; }

private:
    int fail(const char *message);

    std::size_t m_inputCapacity = 0;
    int m_decodedSinceStart = 0;
};
