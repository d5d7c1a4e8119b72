#pragma once

#include "media/codec/LibavVideoCodec.h"

// JPEG and Motion JPEG. Every picture must have the size the codec was made
// for; any other size gives -999 and nothing is written.
class CDZJpegDecoder final : public LibavVideoCodec {
public:
    CDZJpegDecoder();
    int decode(MediaFrameData *data) override;
};
