/*
 * Decodes MPEG-4 video frames with libavcodec through the shared video codec base, writes each
 * picture to the output, and logs any nonzero result to standard error.
 */
#include "media/codec/CDZMpeg4Decoder.h"

#include "media/codec/MediaFrameData.h"

#include <cstdio>

extern "C" {
#include <libavcodec/codec_id.h>
}

CDZMpeg4Decoder::CDZMpeg4Decoder()
    : LibavVideoCodec(AV_CODEC_ID_MPEG4, wp::media::kCodecMpeg4)
{
}

int CDZMpeg4Decoder::decode(MediaFrameData *data)
{
    if (!data)
        return -1;
    int result = decodeInput(*data);
    if (result == 0 && !writePicture(*data))
        result = -1;
    if (result != 0)
        std::fprintf(stderr, "IPP_DecodeFrame failed: %d\n", result);
    return result;
}
