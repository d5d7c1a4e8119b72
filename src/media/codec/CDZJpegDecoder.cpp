/*
 * Decodes each JPEG or Motion JPEG frame with libavcodec and writes the picture only when its
 * decoded size equals the width and height the codec was set up with.
 */
#include "media/codec/CDZJpegDecoder.h"

#include "media/codec/MediaFrameData.h"

extern "C" {
#include <libavcodec/codec_id.h>
}

CDZJpegDecoder::CDZJpegDecoder()
    : LibavVideoCodec(AV_CODEC_ID_MJPEG, wp::media::kCodecJpeg)
{
}

int CDZJpegDecoder::decode(MediaFrameData *data)
{
    if (!data)
        return -1;
    const int result = decodeInput(*data);
    if (result != 0)
        return result;
    if (decoder()->pictureWidth() != getWidth() || decoder()->pictureHeight() != getHeight())
        return wp::media::kDecodeJpegSizeMismatch;
    return writePicture(*data) ? 0 : -1;
}
