#pragma once

extern "C" {
#include <libavutil/pixfmt.h>
}

namespace wp::media {

// JPEG decoders report full-range YUV under the old "J" formats; the scaler
// wants the plain format with the range said apart.
inline AVPixelFormat plainFormat(AVPixelFormat format, bool &fullRange)
{
    fullRange = true;
    switch (format) {
    case AV_PIX_FMT_YUVJ420P: return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P: return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P: return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P: return AV_PIX_FMT_YUV440P;
    case AV_PIX_FMT_YUVJ411P: return AV_PIX_FMT_YUV411P;
    default:
        fullRange = false;
        return format;
    }
}

} // namespace wp::media
