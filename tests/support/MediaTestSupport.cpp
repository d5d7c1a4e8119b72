/*
 * Builds synthetic server media frames and encoded video for media tests. makeFrame fills an
 * AudioFrameHeader from FrameFields. It writes either the full audio header or only its video
 * part, then appends the payload. encodeVideo drives an FFmpeg encoder through the send/receive
 * API. Each picture is painted as two coloured halves with one moving noise pixel, sent, and
 * drained at once. A final null frame flushes the packets the encoder held back, and each packet
 * is returned with its key-frame flag.
 */
#include "MediaTestSupport.h"

#include "media/frame/MediaFrameHeader.h"

#include <cstring>
#include <memory>
#include <stdexcept>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

namespace wp::test {

QByteArray makeFrame(const FrameFields &fields, const QByteArray &payload)
{
    AudioFrameHeader header;
    // tag must point to at least four bytes; exactly four are copied, with no terminator.
    std::memcpy(header.szFCC, fields.tag, 4);
    header.dwFlags = fields.flags;
    header.dwWidth = fields.width;
    header.dwHeight = fields.height;
    header.llTime = fields.llTime;
    // OSD text longer than sizeof szOSD - 1 bytes is cut.
    std::strncpy(header.szOSD, fields.osd, sizeof header.szOSD - 1);
    header.dwReserved = fields.reserved;
    header.dwSampleRate = fields.sampleRate;
    header.wBitPerSample = fields.bits;
    header.wChannel = fields.channels;
    // Only the tag decides audio versus video here, through isAudio() on the filled header.
    const bool audio = header.isAudio();
    // For audio the reserved bytes count in the size. For example, a 320-byte payload with
    // reserved 8 gives dwFrameSize 328, while a video frame gets just 320.
    header.dwFrameSize = std::uint32_t(payload.size()) + (audio ? fields.reserved : 0);
    // The buffer is zeroed and sized to the header written next. The explicit
    // VideoFrameHeader::write call writes only the base part into the shorter buffer.
    QByteArray frame(audio ? 64 : 56, '\0');
    if (audio)
        header.write(frame.data());
    else
        header.VideoFrameHeader::write(frame.data());
    return frame + payload;
}

namespace {

// These deleters let unique_ptr release FFmpeg objects through free functions that take a pointer
// to the pointer and null it.
struct CodecContextFree { void operator()(AVCodecContext *c) const { avcodec_free_context(&c); } };
struct FrameFree { void operator()(AVFrame *f) const { av_frame_free(&f); } };
struct PacketFree { void operator()(AVPacket *p) const { av_packet_free(&p); } };

// Paints a 4:2:0 picture. The chroma planes are half width and half height, so their colour split
// falls at width/4 chroma columns, which is width/2 in the picture. At 320 wide, luma columns
// below 160 and chroma columns below 80 carry the left colour.
void fillHalves(AVFrame *frame)
{
    // BT.601 limited range: red (81, 90, 240), blue (41, 240, 110); the JPEG
    // encoder reads the same numbers as full range, close enough for the test.
    for (int y = 0; y < frame->height; ++y)
        for (int x = 0; x < frame->width; ++x)
            frame->data[0][y * frame->linesize[0] + x] = x < frame->width / 2 ? 81 : 41;
    for (int y = 0; y < frame->height / 2; ++y)
        for (int x = 0; x < frame->width / 2; ++x) {
            const bool left = x < frame->width / 4;
            frame->data[1][y * frame->linesize[1] + x] = left ? 90 : 240;
            frame->data[2][y * frame->linesize[2] + x] = left ? 240 : 110;
        }
}

} // namespace

std::vector<EncodedPicture> encodeVideo(const std::string &encoder, int width, int height, int count, int gop)
{
    // The level is global to libavutil, so it quiets FFmpeg logging for the rest of the test
    // process.
    av_log_set_level(AV_LOG_ERROR); // the encoders' statistics are noise here
    const AVCodec *codec = avcodec_find_encoder_by_name(encoder.c_str());
    if (!codec)
        throw std::runtime_error("no encoder " + encoder);
    std::unique_ptr<AVCodecContext, CodecContextFree> ctx(avcodec_alloc_context3(codec));
    ctx->width = width;
    ctx->height = height;
    // One tick per picture at 25 fps; the pts = i below counts in these ticks.
    ctx->time_base = {1, 25};
    ctx->framerate = {25, 1};
    ctx->gop_size = gop;
    // With no B-frames, packets come out in picture order, so the output vector follows input
    // order.
    ctx->max_b_frames = 0;
    ctx->sample_aspect_ratio = {1, 1}; // makes the JPEG encoder write its JFIF APP0
    ctx->thread_count = 1;
    const bool jpeg = encoder == "mjpeg";
    // MJPEG takes the full-range JPEG pixel format; the other encoders take the ordinary
    // limited-range 4:2:0 format.
    ctx->pix_fmt = jpeg ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
    if (encoder == "libx264") {
        av_opt_set(ctx->priv_data, "preset", "veryfast", 0);
        // repeat-headers puts the parameter sets in every key packet, so decoding can start from
        // any key packet.
        av_opt_set(ctx->priv_data, "x264-params", "repeat-headers=1", 0);
    }
    if (avcodec_open2(ctx.get(), codec, nullptr) < 0)
        throw std::runtime_error("cannot open encoder " + encoder);

    std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
    frame->format = ctx->pix_fmt;
    frame->width = width;
    frame->height = height;
    // Alignment 0 lets FFmpeg choose, so linesize may exceed width; every write below indexes rows
    // through linesize for that reason.
    av_frame_get_buffer(frame.get(), 0);
    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());

    std::vector<EncodedPicture> out;
    // Takes every packet the encoder has ready. avcodec_receive_packet returns nonzero when it
    // needs more input, or at the end after the flush, and that ends the loop. The bytes are
    // copied into a QByteArray before unref releases them.
    auto drain = [&] {
        while (avcodec_receive_packet(ctx.get(), packet.get()) == 0) {
            out.push_back({QByteArray(reinterpret_cast<const char *>(packet->data), packet->size),
                           (packet->flags & AV_PKT_FLAG_KEY) != 0});
            av_packet_unref(packet.get());
        }
    };
    for (int i = 0; i < count; ++i) {
        // The encoder may still reference the previous picture's buffers; making the frame
        // writable copies them first if so, so earlier input is not overwritten.
        av_frame_make_writable(frame.get());
        fillHalves(frame.get());
        // A little noise that moves, so that predicted pictures carry data.
        frame->data[0][(i * 7) % height * frame->linesize[0] + (i * 13) % width] ^= 0x40;
        frame->pts = i;
        avcodec_send_frame(ctx.get(), frame.get());
        drain();
    }
    // A null frame puts the encoder in draining mode; the drain after it collects the last delayed
    // packets.
    avcodec_send_frame(ctx.get(), nullptr);
    drain();
    return out;
}

} // namespace wp::test
