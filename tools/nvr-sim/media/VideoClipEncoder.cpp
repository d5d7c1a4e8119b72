/*
 * Builds a VideoClip by painting pictures into one reusable AVFrame and sending them to an FFmpeg
 * encoder opened for the key's format. Each packet the encoder gives becomes a clip frame with its
 * key flag. `encoderFor` maps the codec tag to an encoder and pixel range, and `openEncoder` sets
 * one key frame per second of pictures. Packets for "kV6K" get a 16-byte inner header. The order
 * is fixed: open the encoder, allocate the frame, then for each picture paint, send and drain,
 * then flush with a null frame and drain again.
 */
#include "media/VideoClipEncoder.h"

#include "media/LibavHandles.h"

extern "C" {
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

#include <cstdint>
#include <stdexcept>

namespace {

// A clip is `loopSeconds * fps` pictures; at 25 fps that is 50.
constexpr int loopSeconds = 2;

struct EncoderChoice {
    const char *encoder;
    bool jpeg;
};

// Matches tags exactly; any other tag throws before an encoder is looked up.
EncoderChoice encoderFor(const std::string &codec)
{
    if (codec == "k264" || codec == "kV6K")
        return {"libx264", false};
    if (codec == "kMP4")
        return {"mpeg4", false};
    if (codec == "kIVG" || codec == "kXPG")
        return {"mjpeg", true};
    throw std::runtime_error("no video codec " + codec);
}

// The inner header of a "kV6K" frame: big-endian count of the bytes after
// it, the inner codec, zeros up to byte 19, which says no extra words follow.
std::string wrapV6K(const std::string &media)
{
    // Counts the 4 codec bytes, the 12 zero bytes and the media. For example, a 1000-byte packet
    // gives 1016 (00 00 03 F8), and the wrapped frame is 1020 bytes long.
    const auto inner = static_cast<std::uint32_t>(16 + media.size());
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((inner >> shift) & 0xff));
    out += "h264";
    out.append(12, '\0');
    return out + media;
}

CodecContextHandle openEncoder(const EncoderChoice &choice, const VideoClipKey &key)
{
    const AVCodec *codec = avcodec_find_encoder_by_name(choice.encoder);
    if (!codec)
        throw std::runtime_error(std::string("no encoder ") + choice.encoder);
    CodecContextHandle context(avcodec_alloc_context3(codec));
    if (!context)
        throw std::runtime_error("out of memory");
    context->width = key.width;
    context->height = key.height;
    context->time_base = {1, key.fps};
    context->framerate = {key.fps, 1};
    // With both set to `fps`, a 50-picture clip at 25 fps gets key frames at pictures 0 and 25.
    context->gop_size = key.fps;
    context->keyint_min = key.fps;
    // Without B-frames, packets come out in picture order.
    context->max_b_frames = 0;
    context->thread_count = 1;
    context->sample_aspect_ratio = {1, 1}; // the JPEG encoder then writes its JFIF APP0 segment
    context->pix_fmt = choice.jpeg ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
    if (std::string(choice.encoder) == "libx264") {
        av_opt_set(context->priv_data, "preset", "veryfast", 0);
        // Parameter sets before every key frame, key frames exactly once a second.
        av_opt_set(context->priv_data, "x264-params", "repeat-headers=1:scenecut=0", 0);
    } else {
        // A fixed quantiser of 4 for mpeg4 and mjpeg instead of a bit rate.
        context->flags |= AV_CODEC_FLAG_QSCALE;
        context->global_quality = FF_QP2LAMBDA * 4;
    }
    if (avcodec_open2(context.get(), codec, nullptr) < 0)
        throw std::runtime_error(std::string("cannot open encoder ") + choice.encoder);
    return context;
}

} // namespace

VideoClip VideoClipEncoder::encode(const VideoClipKey &key)
{
    const int count = loopSeconds * key.fps;
    return encodePictures(key, count, [&](const PlanarPicture &picture, int frameIndex) {
        TestPattern::paint(picture, frameIndex, count, key.fps, key.channelNumber);
    });
}

VideoClip VideoClipEncoder::encodePictures(const VideoClipKey &key, int frameCount, const Painter &paint)
{
    if (frameCount <= 0)
        throw std::runtime_error("no pictures to encode");
    // 4:2:0 chroma is half size, so odd sizes are refused; for example, a width of 351 throws
    // here.
    if (key.width <= 0 || key.height <= 0 || key.width % 2 || key.height % 2 || key.fps <= 0)
        throw std::runtime_error("bad video format");
    // This sets FFmpeg's log level for the whole process, not just for this encoder.
    av_log_set_level(AV_LOG_ERROR);
    const EncoderChoice choice = encoderFor(key.codec);
    CodecContextHandle context = openEncoder(choice, key);

    FrameHandle frame(av_frame_alloc());
    PacketHandle packet(av_packet_alloc());
    if (!frame || !packet)
        throw std::runtime_error("out of memory");
    frame->format = context->pix_fmt;
    frame->width = key.width;
    frame->height = key.height;
    // Allocated once and reused for every picture.
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        throw std::runtime_error("out of memory");

    VideoClip clip;
    clip.tag = key.codec;
    clip.width = key.width;
    clip.height = key.height;
    clip.fps = key.fps;
    auto collect = [&] {
        // Drains every packet that is ready; any non-zero result (more input needed, or the end of
        // the stream) stops the loop. `av_packet_unref` lets the same packet be filled again.
        while (avcodec_receive_packet(context.get(), packet.get()) == 0) {
            std::string media(reinterpret_cast<const char *>(packet->data), static_cast<std::size_t>(packet->size));
            if (key.codec == "kV6K")
                media = wrapV6K(media);
            clip.frames.push_back({std::move(media), (packet->flags & AV_PKT_FLAG_KEY) != 0});
            av_packet_unref(packet.get());
        }
    };
    for (int i = 0; i < frameCount; ++i) {
        // The encoder may still reference the previous picture's buffer; this gives the frame a
        // writable buffer, copying if needed, before painting over it.
        if (av_frame_make_writable(frame.get()) < 0)
            throw std::runtime_error("out of memory");
        PlanarPicture picture;
        for (int plane = 0; plane < 3; ++plane) {
            picture.planes[plane] = frame->data[plane];
            picture.strides[plane] = frame->linesize[plane];
        }
        picture.width = key.width;
        picture.height = key.height;
        paint(picture, i);
        // Counts in the 1/fps time base, so picture i sits at i/fps seconds.
        frame->pts = i;
        if (avcodec_send_frame(context.get(), frame.get()) < 0)
            throw std::runtime_error("encoder refused a picture");
        collect();
    }
    // A null frame puts the encoder into draining mode; the following `collect` picks up the
    // packets it was still holding.
    avcodec_send_frame(context.get(), nullptr);
    collect();
    // Streams loop the clip from its start, so the clip must begin with a key frame.
    if (clip.frames.empty() || !clip.frames.front().key)
        throw std::runtime_error("encoder gave no key frame first");
    return clip;
}
