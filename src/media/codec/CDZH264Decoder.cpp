#include "codec/CDZH264Decoder.h"

#include "codec/MediaFrameData.h"

#include <cstdio>

extern "C" {
#include <libavcodec/codec_id.h>
}

CDZH264Decoder::CDZH264Decoder()
    // Cameras may send parameter sets apart from the picture: that is "needs
    // more data", not a failure.
    : LibavVideoCodec(AV_CODEC_ID_H264, wp::media::kCodecH264, true)
{
}

int CDZH264Decoder::decode(MediaFrameData *data)
{
    if (!data)
        return -1;
    // libavcodec keeps what it was given: "needs more data" is answered with
    // the next frame, never by feeding the same bytes twice.
    int result = decodeInput(*data);
    if (result == 0 && !writePicture(*data))
        result = -1;
    if (result != 0 && result != wp::media::kDecodeNeedMoreData)
        std::fprintf(stderr, "CDZH264Decoder::DecodeFrame failed: %d\n", result);
    return result;
}
