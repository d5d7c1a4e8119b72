#pragma once

#include "media/codec/LibavVideoCodec.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// H.264 in Annex B form, one picture per frame. Each frame is decoded as a
// whole picture, so a damaged one never leaves the decoder waiting for the
// rest of it. Parameter sets sent in a frame of their own are kept and put in
// front of the next picture.
class CDZH264Decoder final : public LibavVideoCodec {
public:
    CDZH264Decoder();
    void reset() override;
    int decode(MediaFrameData *data) override;

private:
    std::vector<std::uint8_t> m_heldParameterSets;
};
