/*
 * MPEG-4 video decoded with libavcodec through the shared video base.
 */
#pragma once

#include "media/codec/LibavVideoCodec.h"

class CDZMpeg4Decoder final : public LibavVideoCodec {
public:
    CDZMpeg4Decoder();
    int decode(MediaFrameData *data) override;
};
