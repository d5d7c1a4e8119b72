#include "media/export/ExportVideoEncoder.h"

#include "media/codec/PlainPixelFormat.h"
#include "media/export/ExportEncoderSupport.h"
#include "media/export/PaddedImageFrame.h"

extern "C" {
#include <libavutil/opt.h>
}

using namespace wp::media::libav;

std::unique_ptr<ExportVideoEncoder> ExportVideoEncoder::open(int width, int height, bool globalHeader)
{
    if (width < 2 || height < 2 || width % 2 != 0 || height % 2 != 0)
        return nullptr;
    const AVCodec *codec = avcodec_find_encoder_by_name("libx264");
    if (!codec)
        return nullptr;
    std::unique_ptr<ExportVideoEncoder> encoder(new ExportVideoEncoder);
    if (!allocateEncoder(codec, encoder->m_context, encoder->m_frame, encoder->m_packet))
        return nullptr;
    AVCodecContext *c = encoder->m_context.get();
    c->width = width;
    c->height = height;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->time_base = AVRational{1, 1000};
    // Without B-frames packets leave in presentation order, so a packet's
    // duration is known from the next one.
    c->max_b_frames = 0;
    c->thread_count = 0; // as many as libx264 finds useful
    if (globalHeader)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(c->priv_data, "preset", "veryfast", 0);
    if (avcodec_open2(c, codec, nullptr) < 0)
        return nullptr;

    AVFrame *f = encoder->m_frame.get();
    f->format = c->pix_fmt;
    f->width = width;
    f->height = height;
    if (av_frame_get_buffer(f, 0) < 0)
        return nullptr;
    return encoder;
}

namespace {

// Converting a 1080p picture from RGB takes milliseconds, as long as the
// encoder's own share of the calling thread: the scaler cuts the picture into
// slices on threads of its own.
SwsPtr makeScaler(int sourceWidth, int sourceHeight, AVPixelFormat sourceFormat, int width, int height)
{
    SwsPtr scaler(sws_alloc_context());
    if (!scaler)
        return nullptr;
    bool fullRange = false;
    const AVPixelFormat plain = wp::media::plainFormat(sourceFormat, fullRange);
    SwsContext *s = scaler.get();
    av_opt_set_int(s, "srcw", sourceWidth, 0);
    av_opt_set_int(s, "srch", sourceHeight, 0);
    av_opt_set_int(s, "src_format", plain, 0);
    av_opt_set_int(s, "src_range", fullRange ? 1 : 0, 0);
    av_opt_set_int(s, "dstw", width, 0);
    av_opt_set_int(s, "dsth", height, 0);
    av_opt_set_int(s, "dst_format", AV_PIX_FMT_YUV420P, 0);
    av_opt_set_int(s, "dst_range", 0, 0);
    // At the same size only the chroma is resampled. Pictures made from
    // 4:2:0 video hold one chroma sample per 2x2 block, so taking one sample
    // back keeps the colours about as well as the bilinear filter at a third
    // of its cost; other sizes are scaled bilinearly.
    const bool sameSize = sourceWidth == width && sourceHeight == height;
    av_opt_set_int(s, "sws_flags", sameSize ? SWS_POINT : SWS_BILINEAR, 0);
    av_opt_set_int(s, "threads", 0, 0); // one slice per processor
    if (sws_init_context(s, nullptr, nullptr) < 0)
        return nullptr;
    return scaler;
}

} // namespace

bool ExportVideoEncoder::fillFrame(const AVFrame &picture)
{
    AVFrame *f = m_frame.get();
    const auto format = AVPixelFormat(picture.format);
    // Keeps the scaler while the picture size and format stay, replaces it otherwise.
    if (!m_scaler || picture.width != m_scalerWidth || picture.height != m_scalerHeight
        || int(format) != m_scalerFormat) {
        m_scaler = makeScaler(picture.width, picture.height, format, f->width, f->height);
        m_scalerWidth = picture.width;
        m_scalerHeight = picture.height;
        m_scalerFormat = format;
    }
    // The frame API is the one that runs the scaler's slice threads.
    return m_scaler && av_frame_make_writable(f) >= 0 && sws_scale_frame(m_scaler.get(), f, &picture) >= 0;
}

bool ExportVideoEncoder::encode(const AVFrame &picture, std::int64_t milliseconds, const ExportPacketSink &sink)
{
    const AVCodecContext *c = m_context.get();
    if (picture.format == c->pix_fmt && picture.width == c->width && picture.height == c->height) {
        // The decoder's planes go to libx264 as they are, which copies them
        // into its own pictures before it returns.
        FramePtr reference(av_frame_alloc());
        if (!reference || av_frame_ref(reference.get(), &picture) < 0)
            return false;
        // Nothing of the source's coding reaches the encoder: it picks its
        // own picture types and adds no side data of the camera's.
        reference->pict_type = AV_PICTURE_TYPE_NONE;
        while (reference->nb_side_data > 0)
            av_frame_remove_side_data(reference.get(), reference->side_data[0]->type);
        return send(reference.get(), milliseconds, sink);
    }
    if (!fillFrame(picture))
        return false;
    return send(m_frame.get(), milliseconds, sink);
}

bool ExportVideoEncoder::encode(const QImage &source, std::int64_t milliseconds, const ExportPacketSink &sink)
{
    // RGB pictures are copied into a padded frame before libswscale reads them.
    const FramePtr input = paddedFrameOf(source);
    return input && encode(*input, milliseconds, sink);
}

bool ExportVideoEncoder::send(AVFrame *frame, std::int64_t milliseconds, const ExportPacketSink &sink)
{
    frame->pts = milliseconds;
    if (avcodec_send_frame(m_context.get(), frame) < 0)
        return false;
    return drain(sink);
}

bool ExportVideoEncoder::flush(const ExportPacketSink &sink)
{
    if (avcodec_send_frame(m_context.get(), nullptr) < 0)
        return false;
    return drain(sink);
}

bool ExportVideoEncoder::drain(const ExportPacketSink &sink)
{
    return wp::media::libav::receivePackets(m_context.get(), m_packet.get(), sink);
}
