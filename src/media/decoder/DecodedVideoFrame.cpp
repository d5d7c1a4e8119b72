/*
 * Holds an AVFrame clone in a shared pointer whose deleter calls av_frame_free, so all copies
 * share one set of libavutil plane references. The sizes read zero on a null picture, and
 * withLease() attaches a holder object to a copy.
 */
#include "media/decoder/DecodedVideoFrame.h"

extern "C" {
#include <libavutil/frame.h>
}

DecodedVideoFrame DecodedVideoFrame::referencing(const AVFrame *frame)
{
    DecodedVideoFrame picture;
    if (!frame || !frame->buf[0])
        return picture;
    AVFrame *copy = av_frame_clone(frame);
    if (copy)
        picture.m_frame.reset(copy, [](const AVFrame *f) {
            auto *owned = const_cast<AVFrame *>(f);
            av_frame_free(&owned);
        });
    return picture;
}

int DecodedVideoFrame::width() const
{
    return m_frame ? m_frame->width : 0;
}

int DecodedVideoFrame::height() const
{
    return m_frame ? m_frame->height : 0;
}

DecodedVideoFrame DecodedVideoFrame::withLease(std::shared_ptr<const void> lease) const
{
    DecodedVideoFrame leased = *this;
    leased.m_lease = std::move(lease);
    return leased;
}
