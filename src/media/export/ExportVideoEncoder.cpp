#include "export/ExportVideoEncoder.h"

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
    encoder->m_context.reset(avcodec_alloc_context3(codec));
    encoder->m_frame.reset(av_frame_alloc());
    encoder->m_packet.reset(av_packet_alloc());
    AVCodecContext *c = encoder->m_context.get();
    if (!c || !encoder->m_frame || !encoder->m_packet)
        return nullptr;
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

bool ExportVideoEncoder::fillFrame(const QImage &source)
{
    const QImage picture = source.format() == QImage::Format_RGB888 ? source
                                                                     : source.convertToFormat(QImage::Format_RGB888);
    if (picture.isNull())
        return false;
    AVFrame *f = m_frame.get();
    // Reuses the scaler while the picture size stays, replaces it otherwise.
    m_scaler.reset(sws_getCachedContext(m_scaler.release(), picture.width(), picture.height(), AV_PIX_FMT_RGB24,
                                        f->width, f->height, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr,
                                        nullptr));
    if (!m_scaler || av_frame_make_writable(f) < 0)
        return false;
    const std::uint8_t *planes[1] = {picture.constBits()};
    const int strides[1] = {int(picture.bytesPerLine())};
    return sws_scale(m_scaler.get(), planes, strides, 0, picture.height(), f->data, f->linesize) == f->height;
}

bool ExportVideoEncoder::encode(const QImage &picture, std::int64_t milliseconds, const ExportPacketSink &sink)
{
    if (!fillFrame(picture))
        return false;
    m_frame->pts = milliseconds;
    if (avcodec_send_frame(m_context.get(), m_frame.get()) < 0)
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
    for (;;) {
        const int result = avcodec_receive_packet(m_context.get(), m_packet.get());
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return true;
        if (result < 0)
            return false;
        const bool taken = sink(m_packet.get());
        av_packet_unref(m_packet.get());
        if (!taken)
            return false;
    }
}
