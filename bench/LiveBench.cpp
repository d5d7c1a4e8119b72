// live_bench: throughput figures for the live road.
//
//   live_bench splitter [--megabytes M]
//       the frame splitter over an in-memory stream against memcpy of the same bytes
//   live_bench record --port P --user U --password W --channel C --frames N --out FILE
//       saves the H.264 elementary stream of a channel of a running nvr-sim
//   live_bench bare --file FILE [--repeat R]
//       decodes the elementary stream with libavcodec + libswscale to RGB24, nothing around them
//   live_bench pipeline --port P --user U --password W --channels N --seconds T [--unpaced 0|1]
//       runs N live stream managers (channels 0..N-1) against nvr-sim, unpaced unless told otherwise
//
// Every mode prints one line "key=value ..." so that the script can compute ratios.
#include "core/MainThread.h"
#include "frame/KLMediaFrameSplitter.h"
#include "frame/MediaFrameHeader.h"
#include "records/KLNVRServer.h"
#include "stream/KLLiveStreamManager.h"
#include "stream/KLLiveStreamManagerDelegate.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
}

#include <httplib.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double wallSeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::map<std::string, std::string> options(int argc, char **argv)
{
    std::map<std::string, std::string> out;
    for (int i = 2; i + 1 < argc; i += 2)
        out[argv[i]] = argv[i + 1];
    return out;
}

std::string option(const std::map<std::string, std::string> &all, const std::string &name, const std::string &fallback = {})
{
    const auto it = all.find(name);
    return it == all.end() ? fallback : it->second;
}

// A stream shaped like 1080p H.264: a 150 kB key frame and 24 frames of 25 kB a second.
std::string syntheticStream(std::size_t bytes)
{
    std::string stream;
    std::mt19937 random(7);
    for (int i = 0; stream.size() < bytes; ++i) {
        const std::size_t payload = i % 25 == 0 ? 150000 : 20000 + random() % 10000;
        VideoFrameHeader header;
        std::memcpy(header.szFCC, "k264", 4);
        header.dwFlags = i % 25 == 0 ? 1 : 0;
        header.dwWidth = 1920;
        header.dwHeight = 1080;
        header.dwFrameSize = std::uint32_t(payload);
        char raw[56];
        header.write(raw);
        stream.append(raw, sizeof raw);
        stream.append(payload, char(i));
    }
    return stream;
}

int splitter(const std::map<std::string, std::string> &args)
{
    const std::size_t megabytes = std::stoul(option(args, "--megabytes", "256"));
    const std::string stream = syntheticStream(megabytes << 20);
    constexpr std::size_t chunk = 16384; // what the HTTP layer hands over at a time
    std::size_t frames = 0, checksum = 0;
    KLMediaFrameSplitter split([&](const char *frame, std::size_t size) {
        ++frames;
        checksum += std::size_t(frame[size - 1]);
    });
    double start = wallSeconds();
    for (std::size_t at = 0; at < stream.size(); at += chunk)
        split.feed(stream.data() + at, std::min(chunk, stream.size() - at));
    const double splitSeconds = wallSeconds() - start;

    // memcpy of the same chunks into one reused frame-sized buffer.
    std::vector<char> target(chunk);
    start = wallSeconds();
    for (std::size_t at = 0; at < stream.size(); at += chunk) {
        const std::size_t n = std::min(chunk, stream.size() - at);
        std::memcpy(target.data(), stream.data() + at, n);
        checksum += std::size_t(target[n - 1]);
    }
    const double copySeconds = wallSeconds() - start;
    const double mb = double(stream.size()) / (1 << 20);
    std::printf("mode=splitter bytes=%zu frames=%zu splitter_MBps=%.0f memcpy_MBps=%.0f ratio=%.3f check=%zu\n",
                stream.size(), frames, mb / splitSeconds, mb / copySeconds, copySeconds / splitSeconds, checksum % 10);
    return 0;
}

int record(const std::map<std::string, std::string> &args)
{
    httplib::Client client("127.0.0.1", std::stoi(option(args, "--port")));
    client.set_basic_auth(option(args, "--user"), option(args, "--password"));
    client.set_read_timeout(120); // the simulator encodes its clip at first use
    const long frames = std::stol(option(args, "--frames", "250"));
    std::ofstream out(option(args, "--out"), std::ios::binary);
    std::string pending;
    long written = 0;
    const std::string target = "/cgi-bin/getstream.cgi?ch=" + option(args, "--channel", "0")
        + "&stream_id=1&audio=0&sim_unpaced=1";
    client.Get(target, [&](const char *data, std::size_t size) {
        pending.append(data, size);
        VideoFrameHeader header;
        while (header.read(pending.data(), pending.size()) && pending.size() >= header.totalLength()) {
            if (!header.isAudio()) {
                out.write(pending.data() + 56 + header.dwReserved, header.dwFrameSize);
                ++written;
            }
            pending.erase(0, std::size_t(header.totalLength()));
            if (written == frames)
                return false;
        }
        return true;
    });
    std::printf("mode=record frames=%ld\n", written);
    return written == frames ? 0 : 1;
}

struct CodecContextFree {
    void operator()(AVCodecContext *c) const { avcodec_free_context(&c); }
};
struct ParserFree {
    void operator()(AVCodecParserContext *p) const { av_parser_close(p); }
};
struct PacketFree {
    void operator()(AVPacket *p) const { av_packet_free(&p); }
};
struct FrameFree {
    void operator()(AVFrame *f) const { av_frame_free(&f); }
};
struct ScaleFree {
    void operator()(SwsContext *s) const { sws_freeContext(s); }
};

int bare(const std::map<std::string, std::string> &args)
{
    std::ifstream in(option(args, "--file"), std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const int repeat = std::stoi(option(args, "--repeat", "4"));
    const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    std::unique_ptr<AVCodecContext, CodecContextFree> context(avcodec_alloc_context3(codec));
    context->thread_count = 1;
    if (avcodec_open2(context.get(), codec, nullptr) < 0)
        return 1;
    std::unique_ptr<AVCodecParserContext, ParserFree> parser(av_parser_init(AV_CODEC_ID_H264));
    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
    std::unique_ptr<SwsContext, ScaleFree> scale;
    std::vector<std::uint8_t> rgb;
    long pictures = 0;
    const auto receive = [&] {
        while (avcodec_receive_frame(context.get(), frame.get()) == 0) {
            if (!scale)
                scale.reset(sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                                           frame->height, AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr, nullptr));
            rgb.resize(std::size_t(frame->width) * frame->height * 3);
            std::uint8_t *planes[1] = {rgb.data()};
            const int strides[1] = {frame->width * 3};
            sws_scale(scale.get(), frame->data, frame->linesize, 0, frame->height, planes, strides);
            ++pictures;
        }
    };
    const double cpu = cpuSeconds(), wall = wallSeconds();
    for (int r = 0; r < repeat; ++r) {
        const auto *p = reinterpret_cast<const std::uint8_t *>(data.data());
        int left = int(data.size());
        while (left > 0) {
            const int used = av_parser_parse2(parser.get(), context.get(), &packet->data, &packet->size, p, left,
                                              AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
            p += used;
            left -= used;
            if (packet->size > 0 && avcodec_send_packet(context.get(), packet.get()) == 0)
                receive();
        }
    }
    avcodec_send_packet(context.get(), nullptr);
    receive();
    const double cpuUsed = cpuSeconds() - cpu;
    std::printf("mode=bare pictures=%ld pictures_per_s=%.1f cpu_ms_per_picture=%.3f\n", pictures,
                double(pictures) / (wallSeconds() - wall), 1000 * cpuUsed / double(pictures));
    return 0;
}

// Turns the main event loop until done() holds or the time is up.
void runEventLoop(int milliseconds, const std::function<bool()> &done)
{
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    deadline.start(milliseconds);
    check.start(50);
    if (!done())
        loop.exec();
}

class CountingTile : public KLLiveStreamManagerDelegate {
public:
    void decodedFrameImage(const QImage &, const ImageInfo &) override { ++pictures; }
    long pictures = 0;
};

int pipeline(int argc, char **argv, const std::map<std::string, std::string> &args)
{
    QCoreApplication app(argc, argv);
    const int port = std::stoi(option(args, "--port"));
    const int channels = std::stoi(option(args, "--channels", "1"));
    const double seconds = std::stod(option(args, "--seconds", "10"));
    httplib::Client control("127.0.0.1", port);
    if (option(args, "--unpaced", "1") == "1")
        control.Post("/sim/live-faults", R"({"unpaced": true})", "application/json");

    auto server = std::make_shared<KLNVRServer>(QStringLiteral("127.0.0.1"), port, false);
    server->setUserName(QString::fromStdString(option(args, "--user")), QString::fromStdString(option(args, "--password")));
    std::vector<std::unique_ptr<CountingTile>> tiles;
    std::vector<std::unique_ptr<KLLiveStreamManager>> managers;
    for (int c = 0; c < channels; ++c) {
        tiles.push_back(std::make_unique<CountingTile>());
        managers.push_back(std::make_unique<KLLiveStreamManager>(server, nullptr, c, false, 1));
        managers.back()->setDelegate(tiles.back().get());
        managers.back()->start();
    }
    // The first pictures include the simulator's encoding at first use: measure after them.
    const auto total = [&] {
        long sum = 0;
        for (const auto &tile : tiles)
            sum += tile->pictures;
        return sum;
    };
    // The main thread sleeps in its event loop as an application's would:
    // polling it here would bill the harness's spinning to the pipeline.
    runEventLoop(60000, [&] { return total() >= channels; });
    const long before = total();
    const double cpu = cpuSeconds();
    runEventLoop(int(seconds * 1000), [] { return false; });
    const long pictures = total() - before;
    const double cpuUsed = cpuSeconds() - cpu;
    for (auto &manager : managers)
        manager->stop();
    control.Delete("/sim/live-faults");
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("mode=pipeline channels=%d pictures=%ld pictures_per_s=%.1f cpu_ms_per_picture=%.3f max_rss_mb=%.0f\n",
                channels, pictures, double(pictures) / seconds, pictures ? 1000 * cpuUsed / double(pictures) : 0.0,
                double(usage.ru_maxrss) / 1024);
    return pictures > 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    const auto args = options(argc, argv);
    if (mode == "splitter")
        return splitter(args);
    if (mode == "record")
        return record(args);
    if (mode == "bare")
        return bare(args);
    if (mode == "pipeline")
        return pipeline(argc, argv, args);
    std::fprintf(stderr, "usage: live_bench splitter|record|bare|pipeline [--option value ...]\n");
    return 2;
}
