#pragma once

#include "media/export/LibavHandles.h"

#include <QImage>

namespace wp::media::libav {

// A copy of `picture` as a packed RGB frame (RGB24 for RGB888 pictures,
// RGB32 for every other format) in a buffer of libavutil's own. libswscale's
// vector readers load whole registers and so read past the last pixel of a
// row; a QImage ends at its last pixel, and when that byte is the last of a
// mapped page the read faults. A frame from `av_frame_get_buffer` carries the
// padding FFmpeg promises its readers. Null for a null picture or when memory
// runs out.
FramePtr paddedFrameOf(const QImage &picture);

} // namespace wp::media::libav
