/*
 * Wraps one libavcodec decoder context together with a reusable packet, two frames and a cached
 * swscale context, each freed through its own deleter. The constructor opens the codec
 * single-threaded, and isOpen() reports whether that worked. decode() sends one packet and drains
 * every frame it yields, keeping only the newest picture. convertToRGB() scales that picture into
 * a packed RGB buffer. lastPicture() and the size getters read the same kept frame, and flush()
 * drops it along with the codec's buffered state.
 */
#include "media/codec/LibavVideoDecoder.h"

#include "media/codec/KBaseVideoCodec.h"
#include "media/codec/PlainPixelFormat.h"
#include "media/log/LibavLog.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

void LibavVideoDecoder::ContextDeleter::operator()(AVCodecContext *c) const { avcodec_free_context(&c); }
void LibavVideoDecoder::FrameDeleter::operator()(AVFrame *f) const { av_frame_free(&f); }
void LibavVideoDecoder::PacketDeleter::operator()(AVPacket *p) const { av_packet_free(&p); }
void LibavVideoDecoder::SwsDeleter::operator()(SwsContext *s) const { sws_freeContext(s); }

namespace {

// Codes of our own that a libavcodec error must not be mistaken for.
int ownCodeFree(int error)
{
    switch (error) {
    case -1:
    case wp::media::kDecodeMxPEGWarmUp:
    case wp::media::kDecodeNeedMoreData:
    case wp::media::kDecodeJpegSizeMismatch:
        // A libavcodec error equal to -1, -2, -996 or -999 becomes AVERROR_EXTERNAL, so callers
        // can read those values as this program's own results.
        return AVERROR_EXTERNAL;
    default:
        return error;
    }
}

} // namespace

LibavVideoDecoder::LibavVideoDecoder(int avCodecId)
{
    wp::media::routeLibavLog();
    const AVCodec *codec = avcodec_find_decoder(static_cast<AVCodecID>(avCodecId));
    if (!codec)
        return;
    std::unique_ptr<AVCodecContext, ContextDeleter> context(avcodec_alloc_context3(codec));
    m_frame.reset(av_frame_alloc());
    m_received.reset(av_frame_alloc());
    m_packet.reset(av_packet_alloc());
    // Any failed allocation returns with m_context still null, so isOpen() is false and decode()
    // refuses every packet.
    if (!context || !m_frame || !m_received || !m_packet)
        return;
    context->thread_count = 1;
    if (avcodec_open2(context.get(), codec, nullptr) < 0)
        return;
    m_context = std::move(context);
}

LibavVideoDecoder::~LibavVideoDecoder() = default;

void LibavVideoDecoder::flush()
{
    if (m_context)
        avcodec_flush_buffers(m_context.get());
    m_hasPicture = false;
}

int LibavVideoDecoder::decode(const std::uint8_t *data, std::size_t size)
{
    // The size must fit the packet's int field; empty, null or oversized input is refused with
    // EINVAL before anything is sent.
    if (!m_context || !data || size == 0 || size > std::size_t(INT32_MAX))
        return AVERROR(EINVAL);
    // A packet without a buffer of its own: libavcodec copies the bytes (with
    // its padding) before it reads them.
    m_packet->data = const_cast<std::uint8_t *>(data);
    m_packet->size = static_cast<int>(size);
    const int sent = avcodec_send_packet(m_context.get(), m_packet.get());
    // The borrowed pointer is cleared right after sending, so the packet never points into the
    // caller's buffer once decode() returns.
    m_packet->data = nullptr;
    m_packet->size = 0;
    // EAGAIN from sending is not a failure here; the receive loop still runs and drains whatever
    // output is waiting.
    if (sent < 0 && sent != AVERROR(EAGAIN))
        return ownCodeFree(sent);
    bool got = false;
    for (;;) {
        // Receiving empties the frame it is given, so pictures land in a frame
        // of their own and only a complete one replaces the last.
        const int received = avcodec_receive_frame(m_context.get(), m_received.get());
        if (received == AVERROR(EAGAIN))
            break;
        // An error after at least one picture still counts as success, because that picture is
        // already kept in m_frame.
        if (received < 0)
            return got ? 0 : ownCodeFree(received);
        av_frame_unref(m_frame.get());
        av_frame_move_ref(m_frame.get(), m_received.get());
        got = true;
        m_hasPicture = true;
    }
    // No picture from this packet gives kDecodeNeedMoreData rather than an error, and the previous
    // picture stays available.
    return got ? 0 : wp::media::kDecodeNeedMoreData;
}

DecodedVideoFrame LibavVideoDecoder::lastPicture() const
{
    return m_hasPicture ? DecodedVideoFrame::referencing(m_frame.get()) : DecodedVideoFrame();
}

int LibavVideoDecoder::pictureWidth() const { return m_hasPicture ? m_frame->width : 0; }
int LibavVideoDecoder::pictureHeight() const { return m_hasPicture ? m_frame->height : 0; }

bool LibavVideoDecoder::convertToRGB(std::uint8_t *out, std::size_t capacity, int width, int height,
                                     RgbLayout layout)
{
    const int pixelBytes = bytesPerPixel(layout);
    if (!m_hasPicture || !out || width <= 0 || height <= 0
        || std::size_t(width) * std::size_t(height) * std::size_t(pixelBytes) > capacity)
        return false;
    bool fullRange = false;
    // A "J" format is mapped to its plain counterpart with fullRange set, so the scaler is built
    // for a format it handles.
    const AVPixelFormat source = wp::media::plainFormat(static_cast<AVPixelFormat>(m_frame->format), fullRange);
    const AVPixelFormat target = layout == RgbLayout::Rgb32 ? AV_PIX_FMT_RGB32 : AV_PIX_FMT_RGB24;
    // sws_getCachedContext reuses the old context when every parameter matches, or else frees it
    // and returns a new one, so ownership is released into the call and taken back from its
    // result.
    SwsContext *sws = sws_getCachedContext(m_sws.release(), m_frame->width, m_frame->height, source, width,
                                           height, target, SWS_BILINEAR, nullptr, nullptr, nullptr);
    m_sws.reset(sws);
    if (!sws)
        return false;
    // The scaler's source range is set to full (1) only when it is not already, and every other
    // colour detail is passed back unchanged.
    if (fullRange) {
        int *inv = nullptr, *table = nullptr, srcRange = 0, dstRange = 0, brightness = 0, contrast = 0,
            saturation = 0;
        if (sws_getColorspaceDetails(sws, &inv, &srcRange, &table, &dstRange, &brightness, &contrast,
                                     &saturation) >= 0
            && srcRange != 1)
            sws_setColorspaceDetails(sws, inv, 1, table, dstRange, brightness, contrast, saturation);
    }
    std::uint8_t *planes[4] = {out, nullptr, nullptr, nullptr};
    int strides[4] = {width * pixelBytes, 0, 0, 0};
    // Success means the scaler wrote exactly the requested number of output rows.
    return sws_scale(sws, m_frame->data, m_frame->linesize, 0, m_frame->height, planes, strides) == height;
}
