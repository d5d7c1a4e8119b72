// live_bench: throughput figures for the live road.
//
//   live_bench splitter [--megabytes M]
//       the frame splitter over an in-memory stream against memcpy of the same bytes
//   live_bench record --port P --user U --password W --channel C --frames N --out FILE
//       saves the H.264 elementary stream of a channel of a running nvr-sim
//   live_bench bare --file FILE [--repeat R] [--format rgb32|rgb24] [--size WxH]
//       decodes the elementary stream with libavcodec + libswscale to RGB32 (as the pipeline hands
//       pictures over) at the stream's size, nothing around them
//   live_bench pipeline --port P --user U --password W --channels N --seconds T [--unpaced 0|1]
//                       [--output-size WxH]
//       runs N live stream managers (channels 0..N-1) against nvr-sim, unpaced unless told otherwise
//   live_bench mainthread --port P --user U --password W --channels N --seconds T [--output-size WxH]
//                         --export-channel C --export-minutes M --out FILE
//       N live channels and an export of channel C, with a 5 ms timer on the main thread: the
//       longest gap between two of its calls and the main thread's share of a core
//
// Every mode prints one line "key=value ..." so that the script can compute ratios.
#include "service/core/MainThread.h"
#include "media/export/ExportWriterWorker.h"
#include "media/export/KLExportMediaManager.h"
#include "media/export/KLExportMediaManagerDelegate.h"
#include "media/frame/KLMediaFrameSplitter.h"
#include "media/frame/MediaFrameHeader.h"
#include "service/records/KLNVRServer.h"
#include "media/stream/KLLiveStreamManager.h"
#include "media/stream/KLLiveStreamManagerDelegate.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QSize>
#include <QTimeZone>
#include <QTimer>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
}

#include <httplib.h>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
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

// Sums user and system CPU time of the whole process, every thread included, as seconds. The
// microsecond parts are added before dividing, so 2 s + 400000 µs user and 1 s + 700000 µs system
// give 3 + 1.1 = 4.1. Only differences between two calls are used.
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Seconds on the monotonic clock from an arbitrary epoch, so only differences between two readings
// mean anything.
double wallSeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Reads "--name value" pairs from argv[2] on, because argv[1] is the mode. A trailing name without
// a value is dropped, a repeated name keeps its last value, and a flag given without a value
// shifts every later pair.
std::map<std::string, std::string> options(int argc, char **argv)
{
    std::map<std::string, std::string> out;
    for (int i = 2; i + 1 < argc; i += 2)
        out[argv[i]] = argv[i + 1];
    return out;
}

// Gives the fallback, empty by default, for an absent name. Callers that pass an option straight
// to std::stoi or std::stod, such as --port, throw std::invalid_argument when it is missing.
std::string option(const std::map<std::string, std::string> &all, const std::string &name, const std::string &fallback = {})
{
    const auto it = all.find(name);
    return it == all.end() ? fallback : it->second;
}

// "WxH"; an empty size when absent.
QSize sizeOption(const std::map<std::string, std::string> &all, const std::string &name)
{
    // "1280x720" gives QSize(1280, 720). Text without an 'x', including an absent option, gives a
    // default QSize whose isEmpty() is true, and callers treat that as the picture's own size.
    const std::string text = option(all, name);
    const auto x = text.find('x');
    if (x == std::string::npos)
        return {};
    return QSize(std::stoi(text.substr(0, x)), std::stoi(text.substr(x + 1)));
}

// CPU time of the calling thread only, unlike cpuSeconds. In mainThread this keeps decoder and
// writer threads out of the figure.
double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// A stream shaped like 1080p H.264: a 150 kB key frame and 24 frames of 25 kB a second.
std::string syntheticStream(std::size_t bytes)
{
    std::string stream;
    std::mt19937 random(7);
    for (int i = 0; stream.size() < bytes; ++i) {
        // Frames 0, 25, 50 … carry 150000 bytes and flag 1. Every other frame gets 20000 +
        // (random() % 10000) bytes, between 20000 and 29999.
        const std::size_t payload = i % 25 == 0 ? 150000 : 20000 + random() % 10000;
        VideoFrameHeader header;
        std::memcpy(header.szFCC, "k264", 4);
        header.dwFlags = i % 25 == 0 ? 1 : 0;
        header.dwWidth = 1920;
        header.dwHeight = 1080;
        header.dwFrameSize = std::uint32_t(payload);
        // The header is serialized into 56 bytes, the same header length record skips before each
        // payload.
        char raw[56];
        header.write(raw);
        stream.append(raw, sizeof raw);
        // Every payload byte is char(i), so the last byte of frame i, which the splitter callback
        // adds to the checksum, is char(i).
        stream.append(payload, char(i));
    }
    return stream;
}

int splitter(const std::map<std::string, std::string> &args)
{
    // The default of 256 becomes 256 << 20 = 268435456 bytes.
    const std::size_t megabytes = std::stoul(option(args, "--megabytes", "256"));
    const std::string stream = syntheticStream(megabytes << 20);
    constexpr std::size_t chunk = 16384; // what the HTTP layer hands over at a time
    std::size_t frames = 0, checksum = 0;
    // The callback counts frames and reads each frame's last byte. The checksum is printed (mod
    // 10), so the output depends on both loops' reads.
    KLMediaFrameSplitter split([&](const char *frame, std::size_t size) {
        ++frames;
        checksum += std::size_t(frame[size - 1]);
    });
    double start = wallSeconds();
    // The final chunk is cut to what remains, because the stream rarely ends on a 16384-byte
    // boundary.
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
    // ratio = copySeconds / splitSeconds, the splitter's speed as a share of memcpy's: 0.1 s of
    // copying against 2 s of splitting gives 0.050.
    const double mb = double(stream.size()) / (1 << 20);
    std::printf("mode=splitter bytes=%zu frames=%zu splitter_MBps=%.0f memcpy_MBps=%.0f ratio=%.3f check=%zu\n",
                stream.size(), frames, mb / splitSeconds, mb / copySeconds, copySeconds / splitSeconds, checksum % 10);
    return 0;
}

// Fetches one channel's stream, unpaced and without audio, and rebuilds frames from the body
// chunks. Only video payloads are written, back to back, which yields the bare elementary stream
// that bare decodes.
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
        // A frame is handled only once its header parses and all totalLength() bytes have arrived.
        // A frame split across chunks waits in pending for the next call, and one chunk may
        // complete several frames.
        while (header.read(pending.data(), pending.size()) && pending.size() >= header.totalLength()) {
            if (!header.isAudio()) {
                // The payload starts after the 56-byte header plus dwReserved bytes and is
                // dwFrameSize bytes long.
                out.write(pending.data() + 56 + header.dwReserved, header.dwFrameSize);
                ++written;
            }
            pending.erase(0, std::size_t(header.totalLength()));
            // Returning false from the content receiver stops the download once enough video
            // frames are saved. A stream that ends earlier leaves written short, and the exit code
            // becomes 1.
            if (written == frames)
                return false;
        }
        return true;
    });
    std::printf("mode=record frames=%ld\n", written);
    return written == frames ? 0 : 1;
}

// Deleters for std::unique_ptr around libav objects. Each free function that takes a
// pointer-to-pointer is given the address of the deleter's own copy.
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

// Reads the whole file into memory, then decodes it --repeat times through the H.264 parser on one
// decoder thread. Every picture is converted with swscale into a reused packed buffer. CPU and
// wall time cover parsing, decoding, conversion and the final drain.
int bare(const std::map<std::string, std::string> &args)
{
    std::ifstream in(option(args, "--file"), std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const int repeat = std::stoi(option(args, "--repeat", "4"));
    const bool rgb24 = option(args, "--format", "rgb32") == "rgb24";
    const AVPixelFormat target = rgb24 ? AV_PIX_FMT_RGB24 : AV_PIX_FMT_RGB32;
    const int pixelBytes = rgb24 ? 3 : 4;
    const QSize size = sizeOption(args, "--size");
    const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    std::unique_ptr<AVCodecContext, CodecContextFree> context(avcodec_alloc_context3(codec));
    // Must be set before avcodec_open2. With one thread, cpu_ms_per_picture is the cost on a
    // single core.
    context->thread_count = 1;
    if (avcodec_open2(context.get(), codec, nullptr) < 0)
        return 1;
    std::unique_ptr<AVCodecParserContext, ParserFree> parser(av_parser_init(AV_CODEC_ID_H264));
    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
    std::unique_ptr<SwsContext, ScaleFree> scale;
    std::vector<std::uint8_t> rgb;
    long pictures = 0;
    int width = 0, height = 0;
    // Drains every picture the decoder has ready after a send. The scaler is built once, from the
    // first picture's size and pixel format. The buffer for 1920x1080 RGB32 is 1920 * 1080 * 4 =
    // 8294400 bytes, with rows packed at width * pixelBytes.
    const auto receive = [&] {
        while (avcodec_receive_frame(context.get(), frame.get()) == 0) {
            width = size.isEmpty() ? frame->width : size.width();
            height = size.isEmpty() ? frame->height : size.height();
            if (!scale)
                scale.reset(sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), width, height,
                                           target, SWS_BILINEAR, nullptr, nullptr, nullptr));
            rgb.resize(std::size_t(width) * std::size_t(height) * std::size_t(pixelBytes));
            std::uint8_t *planes[1] = {rgb.data()};
            const int strides[1] = {width * pixelBytes};
            sws_scale(scale.get(), frame->data, frame->linesize, 0, frame->height, planes, strides);
            ++pictures;
        }
    };
    const double cpu = cpuSeconds(), wall = wallSeconds();
    // Each repeat feeds the data again from its start into the same parser and decoder, without
    // flushing between repeats.
    for (int r = 0; r < repeat; ++r) {
        const auto *p = reinterpret_cast<const std::uint8_t *>(data.data());
        int left = int(data.size());
        while (left > 0) {
            // The parser consumes `used` bytes and sets packet->size to zero until it has a
            // complete packet to hand over.
            const int used = av_parser_parse2(parser.get(), context.get(), &packet->data, &packet->size, p, left,
                                              AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
            p += used;
            left -= used;
            if (packet->size > 0 && avcodec_send_packet(context.get(), packet.get()) == 0)
                receive();
        }
    }
    // A null packet puts the decoder into draining mode, so the last receive collects the pictures
    // it still holds.
    avcodec_send_packet(context.get(), nullptr);
    receive();
    const double cpuUsed = cpuSeconds() - cpu;
    std::printf("mode=bare format=%s size=%dx%d pictures=%ld pictures_per_s=%.1f cpu_ms_per_picture=%.3f\n",
                rgb24 ? "rgb24" : "rgb32", width, height, pictures, double(pictures) / (wallSeconds() - wall),
                1000 * cpuUsed / double(pictures));
    return 0;
}

// Turns the main event loop until done() holds or the time is up.
void runEventLoop(int milliseconds, const std::function<bool()> &done)
{
    // The single-shot deadline ends the loop, and a 50 ms check ends it early once done() holds,
    // so the loop can run up to 50 ms past the condition. When done() already holds, the loop is
    // never entered.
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

// Counts the pictures delivered to the delegate and discards the images.
class CountingTile : public KLLiveStreamManagerDelegate {
public:
    void decodedFrameImage(const QImage &, const ImageInfo &) override { ++pictures; }
    long pictures = 0;
};

// tiles is declared before managers, so the managers are destroyed first and never outlive the
// delegates they point to.
struct LiveChannels {
    std::vector<std::unique_ptr<CountingTile>> tiles;
    std::vector<std::unique_ptr<KLLiveStreamManager>> managers;

    LiveChannels(const std::shared_ptr<KLNVRServer> &server, int channels, const QSize &outputSize)
    {
        for (int c = 0; c < channels; ++c) {
            tiles.push_back(std::make_unique<CountingTile>());
            managers.push_back(std::make_unique<KLLiveStreamManager>(server, nullptr, c, false, 1));
            managers.back()->setDelegate(tiles.back().get());
            // An empty size is passed on unchanged, as pipeline's "full" output label assumes.
            managers.back()->setOutputSize(outputSize);
            managers.back()->start();
        }
    }
    long shown() const
    {
        long sum = 0;
        for (const auto &tile : tiles)
            sum += tile->pictures;
        return sum;
    }
    // Every decoded picture: shown, or replaced by a newer one before it could be.
    long decoded() const
    {
        long sum = shown();
        for (const auto &manager : managers)
            sum += long(manager->droppedPictureCount());
        return sum;
    }
    // Vacuously true when there are no channels, so the warm-up wait ends at once.
    bool allShowing() const
    {
        for (const auto &tile : tiles)
            if (tile->pictures == 0)
                return false;
        return true;
    }
    void stop()
    {
        for (auto &manager : managers)
            manager->stop();
    }
};

// Every manager, and the exporter in mainThread, share this one server object.
std::shared_ptr<KLNVRServer> benchServer(const std::map<std::string, std::string> &args)
{
    auto server = std::make_shared<KLNVRServer>(QStringLiteral("127.0.0.1"), std::stoi(option(args, "--port")), false);
    server->setUserName(QString::fromStdString(option(args, "--user")), QString::fromStdString(option(args, "--password")));
    return server;
}

// QCoreApplication must exist before the event loops and timers run. The simulator is switched to
// unpaced unless --unpaced is not "1", and the faults are deleted at the end. Counters are read
// after a warm-up of up to 180 s and again after the measured seconds, and only the differences
// are reported.
int pipeline(int argc, char **argv, const std::map<std::string, std::string> &args)
{
    QCoreApplication app(argc, argv);
    const int port = std::stoi(option(args, "--port"));
    const int channels = std::stoi(option(args, "--channels", "1"));
    const double seconds = std::stod(option(args, "--seconds", "10"));
    const QSize outputSize = sizeOption(args, "--output-size");
    httplib::Client control("127.0.0.1", port);
    if (option(args, "--unpaced", "1") == "1")
        control.Post("/sim/live-faults", R"({"unpaced": true})", "application/json");

    LiveChannels live(benchServer(args), channels, outputSize);
    // The first pictures include the simulator's encoding at first use: measure after them.
    // The main thread sleeps in its event loop as an application's would:
    // polling it here would bill the harness's spinning to the pipeline.
    runEventLoop(180000, [&] { return live.allShowing(); });
    const long before = live.decoded();
    const long shownBefore = live.shown();
    const double cpu = cpuSeconds();
    // The condition never holds, so the loop runs the full measured time.
    runEventLoop(int(seconds * 1000), [] { return false; });
    const long pictures = live.decoded() - before;
    const long shown = live.shown() - shownBefore;
    const double cpuUsed = cpuSeconds() - cpu;
    live.stop();
    control.Delete("/sim/live-faults");
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // cpu_ms_per_picture divides process CPU over all threads by decoded pictures: 4 s of CPU over
    // 1000 pictures gives 4.000. ru_maxrss is in kilobytes and is the peak for the whole run,
    // warm-up included.
    std::printf("mode=pipeline channels=%d output=%s pictures=%ld shown=%ld pictures_per_s=%.1f "
                "cpu_ms_per_picture=%.3f max_rss_mb=%.0f\n",
                channels, outputSize.isEmpty() ? "full" : option(args, "--output-size").c_str(), pictures, shown,
                double(pictures) / seconds, pictures ? 1000 * cpuUsed / double(pictures) : 0.0,
                double(usage.ru_maxrss) / 1024);
    return pictures > 0 ? 0 : 1;
}

// Starts the export as soon as the manager reports it ready. It sets failed on a session error or
// a writer setup failure, and stores the progress percent.
class ExportProgress : public KLExportMediaManagerDelegate {
public:
    void notifyReadyForExportMedia(KLExportMediaManager &manager) override { manager.startExportMedia(); }
    void notifyExportMediaFinished(KLExportMediaManager &) override { finished = true; }
    void notifyExportMediaManagerClose(KLExportMediaManager &) override {}
    void report(ExportReportCode code, KLExportMediaManager &) override
    {
        if (code == ExportReportCode::SessionError || code == ExportReportCode::SetupWriterFail)
            failed = true;
    }
    void notifyExportMediaProgress(std::int64_t percent, KLExportMediaManager &) override { progress = percent; }
    std::int64_t progress = 0;
    bool finished = false;
    bool failed = false;
};

// Brings every live channel to its first picture, starts an export, then waits up to 60 s for its
// first written frame or a failure. Only then is the 5 ms timer's regularity measured, with live
// decoding and export writing both under way. Teardown stops the live channels, cancels the export
// and waits up to 30 s for the writer workers.
int mainThread(int argc, char **argv, const std::map<std::string, std::string> &args)
{
    QCoreApplication app(argc, argv);
    const int channels = std::stoi(option(args, "--channels", "16"));
    const double seconds = std::stod(option(args, "--seconds", "15"));
    const QSize outputSize = sizeOption(args, "--output-size");
    const auto server = benchServer(args);

    LiveChannels live(server, channels, outputSize);
    runEventLoop(180000, [&] { return live.allShowing(); });

    const QDateTime from(QDate(2026, 12, 1), QTime(8, 0), QTimeZone::utc());
    // The end is --export-minutes after the start: the default 10 gives 600 s, from 08:00 to 08:10
    // UTC.
    const QDateTime to = from.addSecs(60 * std::stoll(option(args, "--export-minutes", "10")));
    KLExportMediaManager exporter(server, std::stoull(option(args, "--export-channel", "16")), from, to, false,
                                  QString::fromStdString(option(args, "--out")));
    ExportProgress progress;
    exporter.setDelegate(&progress);
    exporter.prepareManager();
    // The run goes on even when this wait times out or the export fails. The result then shows
    // export_failed=1 or no export frames.
    runEventLoop(60000, [&] { return exporter.exportedFrameCount() > 0 || progress.failed; });

    // A 5 ms timer as a window's animation would run: the gaps between its
    // calls are what the user sees of the main thread's load.
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    double last = wallSeconds();
    std::vector<double> gaps;
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const double now = wallSeconds();
        gaps.push_back(now - last);
        last = now;
    });
    const long shownBefore = live.shown(), decodedBefore = live.decoded();
    const int writtenBefore = exporter.exportedFrameCount();
    const double threadCpu = threadCpuSeconds(), wall = wallSeconds();
    // last is reset right before the timer starts, so the first gap runs from the start of the
    // window.
    last = wall;
    beat.start(5);
    runEventLoop(int(seconds * 1000), [] { return false; });
    beat.stop();
    const double wallUsed = wallSeconds() - wall;
    const double mainCpu = threadCpuSeconds() - threadCpu;
    const int written = exporter.exportedFrameCount() - writtenBefore;
    const long shown = live.shown() - shownBefore;
    const long decoded = live.decoded() - decodedBefore;
    live.stop();
    exporter.cancelExportMedia();
    ExportWriterWorker::waitForAll(std::chrono::seconds(30));
    // Sorting gives the longest gap and the 99th percentile. With 3000 gaps the index is 3000 * 99
    // / 100 = 2970, and with a single gap it is 0.
    std::sort(gaps.begin(), gaps.end());
    const double longest = gaps.empty() ? 0 : gaps.back();
    const double p99 = gaps.empty() ? 0 : gaps[gaps.size() * 99 / 100];
    // Gaps are in seconds, so 0.016 is the 16 ms threshold of the gaps_over_16ms field.
    const auto over16 = std::count_if(gaps.begin(), gaps.end(), [](double gap) { return gap > 0.016; });
    // main_thread_cpu_share is main-thread CPU over wall time: 1.5 s over 15 s gives 0.100.
    std::printf("mode=mainthread channels=%d output=%s shown_per_s=%.1f decoded_per_s=%.1f export_frames_per_s=%.1f "
                "export_failed=%d timer_calls=%zu longest_gap_ms=%.1f p99_gap_ms=%.1f gaps_over_16ms=%ld "
                "main_thread_cpu_share=%.3f\n",
                channels, outputSize.isEmpty() ? "full" : option(args, "--output-size").c_str(),
                double(shown) / wallUsed, double(decoded) / wallUsed, double(written) / wallUsed,
                progress.failed ? 1 : 0, gaps.size(), 1000 * longest, 1000 * p99, long(over16), mainCpu / wallUsed);
    // Succeeds only when the export wrote frames inside the window and reported no failure.
    return written > 0 && !progress.failed ? 0 : 1;
}

} // namespace

// A missing or unknown mode prints the usage and exits with 2. pipeline and mainthread also get
// argc and argv to build their QCoreApplication.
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
    if (mode == "mainthread")
        return mainThread(argc, argv, args);
    std::fprintf(stderr, "usage: live_bench splitter|record|bare|pipeline|mainthread [--option value ...]\n");
    return 2;
}
