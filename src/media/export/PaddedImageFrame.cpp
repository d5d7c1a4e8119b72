/*
 * Copies a QImage into an FFmpeg frame whose buffer libavutil allocated with its own padding,
 * converting any format other than RGB888 and RGB32 to RGB32 first.
 */
#include "media/export/PaddedImageFrame.h"

extern "C" {
#include <libavutil/imgutils.h>
}

namespace wp::media::libav {

FramePtr paddedFrameOf(const QImage &picture)
{
    if (picture.isNull())
        return nullptr;
    const bool packed24 = picture.format() == QImage::Format_RGB888;
    const QImage source = packed24 || picture.format() == QImage::Format_RGB32
        ? picture
        : picture.convertToFormat(QImage::Format_RGB32);
    if (source.isNull())
        return nullptr;
    FramePtr frame(av_frame_alloc());
    if (!frame)
        return nullptr;
    frame->format = packed24 ? AV_PIX_FMT_RGB24 : AV_PIX_FMT_RGB32;
    frame->width = source.width();
    frame->height = source.height();
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        return nullptr;
    // Copies only the pixel bytes of each row, width times 3 or 4, so the differing strides of the
    // QImage and the frame both hold; 100 RGB32 pixels copy 400 bytes per row.
    av_image_copy_plane(frame->data[0], frame->linesize[0], source.constBits(), int(source.bytesPerLine()),
                        source.width() * (packed24 ? 3 : 4), source.height());
    return frame;
}

} // namespace wp::media::libav
