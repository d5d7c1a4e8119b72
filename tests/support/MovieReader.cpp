/*
 * Opens a media file with libavformat and records each stream's codec and parameters. It then
 * reads every packet to collect the video presentation times and the latest video and audio end
 * times. If opening or probing fails, the summary comes back with opened still false and every
 * other field at its default.
 */
#include "MovieReader.h"

#include <QFile>

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace wp::test {

MovieSummary readMovie(const QString &path)
{
    MovieSummary summary;
    AVFormatContext *context = nullptr;
    const QByteArray name = QFile::encodeName(path);
    if (avformat_open_input(&context, name.constData(), nullptr, nullptr) < 0)
        return summary;
    if (avformat_find_stream_info(context, nullptr) < 0) {
        avformat_close_input(&context);
        return summary;
    }
    summary.opened = true;
    // When a file has several streams of one type, the last one in stream order overwrites the
    // earlier values.
    summary.streamCount = int(context->nb_streams);
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVCodecParameters *p = context->streams[i]->codecpar;
        const QString codec = QString::fromUtf8(avcodec_get_name(p->codec_id));
        if (p->codec_type == AVMEDIA_TYPE_VIDEO) {
            summary.videoCodec = codec;
            summary.width = p->width;
            summary.height = p->height;
        } else if (p->codec_type == AVMEDIA_TYPE_AUDIO) {
            summary.audioCodec = codec;
            summary.audioRate = p->sample_rate;
            summary.audioChannels = p->ch_layout.nb_channels;
        }
    }
    AVPacket *packet = av_packet_alloc();
    double videoEnd = 0, audioEnd = 0;
    while (av_read_frame(context, packet) >= 0) {
        const AVStream *stream = context->streams[packet->stream_index];
        const double base = av_q2d(stream->time_base);
        // Each packet's start and end, from pts and duration, are converted to seconds with its
        // own stream's time base.
        const double start = double(packet->pts) * base;
        const double end = double(packet->pts + packet->duration) * base;
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            summary.videoTimes.push_back(start);
            videoEnd = std::max(videoEnd, end);
        } else if (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            audioEnd = std::max(audioEnd, end);
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    // Demuxing order can differ from presentation order, so the times are sorted before front() is
    // taken.
    std::sort(summary.videoTimes.begin(), summary.videoTimes.end());
    // Video duration runs from the earliest start to the latest end: packets at 0.00, 0.04 and
    // 0.08 s, each lasting 0.04 s, give 0.12 s. Audio duration is its latest end measured from
    // zero.
    summary.videoDuration = summary.videoTimes.empty() ? 0 : videoEnd - summary.videoTimes.front();
    summary.audioDuration = audioEnd;
    avformat_close_input(&context);
    return summary;
}

} // namespace wp::test
