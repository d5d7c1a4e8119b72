// The colours of exported pictures survive the trip RGB -> 4:2:0 -> H.264 ->
// RGB, both at the movie's own size and for pictures scaled to it: a swapped
// channel, a wrong stride or a chroma plane taken from the wrong place shows
// as a colour far off.
#include "export/KLExportMediaWriter.h"

#include <QColor>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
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

TEST(ExportPictureColour, QuadrantColoursSurviveAtTheMovieSizeAndWhenScaled)
{
    const QColor colours[4] = {QColor(220, 30, 30), QColor(30, 200, 40), QColor(40, 50, 210), QColor(230, 220, 60)};
    struct Case {
        const char *name;
        QSize size;
    };
    // The first picture sets the movie's size; the later ones are scaled to it.
    const std::vector<Case> pictures = {
        {"at the movie size", {320, 240}}, {"larger, scaled down", {640, 480}}, {"smaller, scaled up", {160, 120}}};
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
            for (int repeat = 0; repeat < 5; ++repeat, time += 40) {
                info.llTime = time;
                writer.appendVideoFrame(quadrants(c.size.width(), c.size.height(), colours), info);
            }
        }
        writer.stopWriter();
        ASSERT_EQ(writer.status(), KLExportMediaWriter::Status::Completed);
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
