#pragma once

#include "codec/LibavVideoCodec.h"

class CDZH264Decoder final : public LibavVideoCodec {
public:
    CDZH264Decoder();
    int decode(MediaFrameData *data) override;
};
