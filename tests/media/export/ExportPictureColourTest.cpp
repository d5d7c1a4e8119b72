// The colours of exported pictures survive the trip to H.264 and back, from
// RGB pictures and from decoded YUV ones (as the export's stream hands them
// over), both at the movie's own size and scaled to it: a swapped channel, a
// wrong stride, a chroma plane taken from the wrong place or a full-range
// picture read as limited range shows as a colour far off.
#include "EventLoop.h"
#include "media/export/KLExportMediaWriter.h"
#include "media/export/PaddedImageFrame.h"

#include <QColor>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <memory>
#include <vector>

namespace {

struct InputCloser {
    void operator()(AVFormatContext *c) const { avformat_close_input(&c); }
};
struct CodecFreer {
    void operator()(AVCodecContext *c) const { avcodec_free_context(&c); }
};
struct FrameFreer {
    void operator()(AVFrame *f) const { av_frame_free(&f); }
};
struct PacketFreer {
    void operator()(AVPacket *p) const { av_packet_free(&p); }
};
struct SwsFreer {
    void operator()(SwsContext *s) const { sws_freeContext(s); }
};

// Decodes every picture of the movie's video track to RGB.
std::vector<QImage> decodePictures(const QString &path)
{
    std::vector<QImage> pictures;
    AVFormatContext *raw = nullptr;
    const QByteArray name = path.toLocal8Bit();
    if (avformat_open_input(&raw, name.constData(), nullptr, nullptr) < 0)
        return pictures;
    std::unique_ptr<AVFormatContext, InputCloser> input(raw);
    if (avformat_find_stream_info(raw, nullptr) < 0)
        return pictures;
    const int index = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0)
        return pictures;
    const AVCodec *codec = avcodec_find_decoder(raw->streams[index]->codecpar->codec_id);
    std::unique_ptr<AVCodecContext, CodecFreer> decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), raw->streams[index]->codecpar) < 0
        || avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return pictures;
    std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
    std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
    std::unique_ptr<SwsContext, SwsFreer> toRgb;
    const auto collect = [&] {
        while (avcodec_receive_frame(decoder.get(), frame.get()) >= 0) {
            QImage rgb(frame->width, frame->height, QImage::Format_RGB888);
            toRgb.reset(sws_getCachedContext(toRgb.release(), frame->width, frame->height,
                                             AVPixelFormat(frame->format), frame->width, frame->height,
                                             AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr, nullptr));
            std::uint8_t *planes[1] = {rgb.bits()};
            const int strides[1] = {int(rgb.bytesPerLine())};
            sws_scale(toRgb.get(), frame->data, frame->linesize, 0, frame->height, planes, strides);
            pictures.push_back(rgb);
        }
    };
    while (av_read_frame(raw, packet.get()) >= 0) {
        if (packet->stream_index == index)
            avcodec_send_packet(decoder.get(), packet.get());
        av_packet_unref(packet.get());
        collect();
    }
    avcodec_send_packet(decoder.get(), nullptr);
    collect();
    return pictures;
}

// A picture in four quadrants of distinct colours, so that a shifted or
// mirrored plane shows as well as a swapped channel.
QImage quadrants(int width, int height, const QColor (&colours)[4])
{
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelColor(x, y, colours[(y < height / 2 ? 0 : 2) + (x < width / 2 ? 0 : 1)]);
    return image;
}

enum class Form { Rgb24, Rgb32, Yuv420, FullRangeYuv422 };

// The picture as a decoder would hand it over: its own planes, no RGB.
DecodedVideoFrame decodedPicture(const QImage &rgb, AVPixelFormat format, bool fullRange)
{
    std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
    frame->format = format;
    frame->width = rgb.width();
    frame->height = rgb.height();
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        return {};
    std::unique_ptr<SwsContext, SwsFreer> toYuv(sws_alloc_context());
    SwsContext *c = toYuv.get();
    av_opt_set_int(c, "srcw", rgb.width(), 0);
    av_opt_set_int(c, "srch", rgb.height(), 0);
    av_opt_set_int(c, "src_format", AV_PIX_FMT_RGB24, 0);
    av_opt_set_int(c, "dstw", rgb.width(), 0);
    av_opt_set_int(c, "dsth", rgb.height(), 0);
    // The old "J" formats are the full-range ones JPEG decoders give.
    av_opt_set_int(c, "dst_format", fullRange ? AV_PIX_FMT_YUV422P : format, 0);
    av_opt_set_int(c, "dst_range", fullRange ? 1 : 0, 0);
    if (sws_init_context(c, nullptr, nullptr) < 0)
        return {};
    // libswscale reads past the last pixel of a row: a QImage's own pixels end there.
    const wp::media::libav::FramePtr padded = wp::media::libav::paddedFrameOf(rgb);
    if (!padded)
        return {};
    sws_scale(c, padded->data, padded->linesize, 0, rgb.height(), frame->data, frame->linesize);
    return DecodedVideoFrame::referencing(frame.get());
}

TEST(ExportPictureColour, QuadrantColoursSurviveFromEveryFormAtTheMovieSizeAndWhenScaled)
{
    const QColor colours[4] = {QColor(220, 30, 30), QColor(30, 200, 40), QColor(40, 50, 210), QColor(230, 220, 60)};
    struct Case {
        const char *name;
        QSize size;
        Form form;
    };
    // The first picture sets the movie's size; the later ones are scaled to it.
    const std::vector<Case> pictures = {
        {"RGB24 at the movie size", {320, 240}, Form::Rgb24},
        {"RGB24 larger, scaled down", {640, 480}, Form::Rgb24},
        {"RGB24 smaller, scaled up", {160, 120}, Form::Rgb24},
        {"RGB32 at the movie size", {320, 240}, Form::Rgb32},
        {"decoded 4:2:0 at the movie size, taken as it is", {320, 240}, Form::Yuv420},
        {"decoded 4:2:0 larger, scaled down", {640, 480}, Form::Yuv420},
        {"decoded full-range 4:2:2 of a JPEG camera", {320, 240}, Form::FullRangeYuv422},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("colours.mp4"));
    {
        KLExportMediaWriter writer(target);
        std::int64_t time = 1'700'000'000'000;
        for (const Case &c : pictures) {
            ImageInfo info;
            info.dwWidth = std::uint32_t(c.size.width());
            info.dwHeight = std::uint32_t(c.size.height());
            // Several pictures each, so that the encoder's rate control settles.
            const QImage rgb = quadrants(c.size.width(), c.size.height(), colours);
            for (int repeat = 0; repeat < 5; ++repeat, time += 40) {
                info.llTime = time;
                switch (c.form) {
                case Form::Rgb24: writer.appendVideoFrame(rgb, info); break;
                case Form::Rgb32: writer.appendVideoFrame(rgb.convertToFormat(QImage::Format_RGB32), info); break;
                case Form::Yuv420:
                    writer.appendVideoFrame(decodedPicture(rgb, AV_PIX_FMT_YUV420P, false), info);
                    break;
                case Form::FullRangeYuv422:
                    writer.appendVideoFrame(decodedPicture(rgb, AV_PIX_FMT_YUVJ422P, true), info);
                    break;
                }
            }
        }
        writer.stopWriter();
        ASSERT_TRUE(wp::test::spinUntil([&] { return writer.status() == KLExportMediaWriter::Status::Completed; }));
    }
    const std::vector<QImage> decoded = decodePictures(target);
    ASSERT_EQ(decoded.size(), pictures.size() * 5);
    for (std::size_t p = 0; p < pictures.size(); ++p) {
        SCOPED_TRACE(pictures[p].name);
        const QImage &last = decoded[p * 5 + 4];
        ASSERT_EQ(last.size(), QSize(320, 240));
        for (int q = 0; q < 4; ++q) {
            // The middle of each quadrant, away from the edges the chroma blurs.
            const QColor got = last.pixelColor((q % 2) * 160 + 80, (q / 2) * 120 + 60);
            EXPECT_NEAR(got.red(), colours[q].red(), 12) << "quadrant " << q;
            EXPECT_NEAR(got.green(), colours[q].green(), 12) << "quadrant " << q;
            EXPECT_NEAR(got.blue(), colours[q].blue(), 12) << "quadrant " << q;
        }
    }
}

} // namespace
