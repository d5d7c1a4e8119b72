// ui_grid_bench: the main window's live grid under load, as the user runs it.
//
//   ui_grid_bench --port P --user U --password W [--layout 16] [--seconds 20]
//
// Logs in to a running nvr-sim through the data service, opens the main
// window (offscreen unless a platform is chosen) in the given layout and,
// once every streaming tile shows pictures, measures for the given time:
// pictures decoded and shown per second, the main thread's CPU as a share of
// one core, the whole process's, and the longest gap between the calls of a
// 5 ms timer on the main thread. Prints one line "key=value ...".
#include "ui/common/ServiceBridge.h"
#include "service/dataservice/KLDataService.h"
#include "ui/mainwindow/KLMainWindowController.h"
#include "service/records/KLNVRChannel.h"
#include "service/records/KLNVRServer.h"
#include "ui/startup/Watchpost_V2AppDelegate.h"
#include "media/stream/KLLiveStreamManager.h"
#include "media/stream/KLLiveStreamManagerDelegate.h"
#include "ui/tile/KLLiveTileController.h"
#include "ui/tile/KLVideoViewController.h"

#include <QApplication>
#include <QEventLoop>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

double wallSeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::string option(int argc, char **argv, const std::string &name, const std::string &fallback)
{
    for (int i = 1; i + 1 < argc; i += 2)
        if (argv[i] == name)
            return argv[i + 1];
    return fallback;
}

// Turns the main event loop, sleeping in it as an application does, until
// done() holds or the time is up.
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

// Sits between a tile's live controller and its stream manager and counts
// the pictures the tile is handed.
class CountingDelegate : public KLLiveStreamManagerDelegate {
public:
    explicit CountingDelegate(KLLiveStreamManagerDelegate &tile) : tile_(tile) {}

    void decodedFrameImage(const QImage &picture, const ImageInfo &info) override
    {
        ++shown;
        tile_.decodedFrameImage(picture, info);
    }
    void decodedFrameAudio(const QByteArray &audio, const AudioInfo &info) override
    {
        tile_.decodedFrameAudio(audio, info);
    }
    void requestConnectStatusChanged(StreamConnectStatus status) override
    {
        tile_.requestConnectStatusChanged(status);
    }

    long shown = 0;

private:
    KLLiveStreamManagerDelegate &tile_;
};

struct Counts {
    long shown = 0;
    long decoded = 0;
};

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Watchpost_V2AppDelegate::installProductServices();
    const int port = std::stoi(option(argc, argv, "--port", "0"));
    const qint64 layout = std::stoll(option(argc, argv, "--layout", "16"));
    const double seconds = std::stod(option(argc, argv, "--seconds", "20"));

    QTemporaryDir settingsDir;
    QSettings settings(settingsDir.filePath(QStringLiteral("watchpost.conf")), QSettings::IniFormat);
    Watchpost_V2AppDelegate::initUserDefault(settings);

    auto server = std::make_shared<KLNVRServer>(QStringLiteral("127.0.0.1"), port, false);
    server->setUserName(QString::fromStdString(option(argc, argv, "--user", "admin")),
                        QString::fromStdString(option(argc, argv, "--password", "")));
    auto &service = KLDataService::sharedInstance();
    const auto bridge = wp::ui::ServiceBridge::create();
    bridge->startListening(service);
    bool loggedIn = false;
    QObject::connect(bridge.get(), &wp::ui::ServiceBridge::loginSuccess, [&] { loggedIn = true; });
    service.addServer(server);
    runEventLoop(60000, [&] { return loggedIn; });
    bridge->stopListening(service);
    if (!loggedIn) {
        std::fprintf(stderr, "ui_grid_bench: no login\n");
        return 1;
    }

    KLMainWindowController::Environment environment;
    environment.settings = &settings;
    auto *controller = new KLMainWindowController(server, nullptr, environment);
    controller->window()->show();
    controller->switchToLayout(layout);

    // The tiles that stream: each gets a counter in front of it.
    std::vector<std::unique_ptr<CountingDelegate>> counters;
    std::vector<KLLiveStreamManager *> managers;
    const auto streaming = [&] {
        std::vector<KLVideoViewController *> tiles;
        for (qint64 ch = 0; controller->tileOfChannel(ch); ++ch) {
            KLVideoViewController *tile = controller->tileOfChannel(ch);
            const auto channel = tile->mainChannel();
            if (!tile->view()->isHidden() && channel && channel->isSettingAble() && channel->mMonitorPermission())
                tiles.push_back(tile);
        }
        return tiles;
    };
    // Cameras and permissions arrive after the login: wait until each shown
    // tile that may stream shows pictures (the simulator encodes its clips on
    // first use).
    // Channels become streamable one report at a time, so the set is taken
    // only once it has stayed the same for a few seconds.
    const auto allShowPictures = [&] {
        const auto tiles = streaming();
        return !tiles.empty() && std::all_of(tiles.begin(), tiles.end(), [](auto *t) { return t->getFrame(); });
    };
    std::size_t settled = 0;
    do {
        runEventLoop(180000, allShowPictures);
        settled = streaming().size();
        runEventLoop(3000, [] { return false; });
    } while (settled != streaming().size());
    for (KLVideoViewController *tile : streaming()) {
        counters.push_back(std::make_unique<CountingDelegate>(*tile->liveController()));
        tile->m_manager()->setDelegate(counters.back().get());
        managers.push_back(tile->m_manager());
    }
    const auto counts = [&] {
        Counts c;
        for (const auto &counter : counters)
            c.shown += counter->shown;
        c.decoded = c.shown;
        for (const KLLiveStreamManager *manager : managers)
            c.decoded += long(manager->droppedPictureCount());
        return c;
    };
    runEventLoop(2000, [] { return false; });

    // A 5 ms timer as a window's animation would run: the gaps between its
    // calls are what the user sees of the main thread's load.
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    std::vector<double> gaps;
    double last = 0;
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const double now = wallSeconds();
        gaps.push_back(now - last);
        last = now;
    });
    const Counts before = counts();
    const double mainCpu = threadCpuSeconds(), processCpu = processCpuSeconds(), wall = wallSeconds();
    last = wall;
    beat.start(5);
    runEventLoop(int(seconds * 1000), [] { return false; });
    beat.stop();
    const double wallUsed = wallSeconds() - wall;
    const double mainUsed = threadCpuSeconds() - mainCpu, processUsed = processCpuSeconds() - processCpu;
    const Counts after = counts();

    for (KLVideoViewController *tile : streaming())
        if (tile->m_manager())
            tile->m_manager()->setDelegate(tile->liveController());
    delete controller->window();
    service.logoutAndUnregister(nullptr);

    std::sort(gaps.begin(), gaps.end());
    const double longest = gaps.empty() ? 0 : gaps.back();
    const double p99 = gaps.empty() ? 0 : gaps[gaps.size() * 99 / 100];
    const long shown = after.shown - before.shown, decoded = after.decoded - before.decoded;
    std::printf("mode=grid layout=%lld streaming_tiles=%zu decoded_per_s=%.1f shown_per_s=%.1f shown_share=%.3f "
                "main_thread_cpu_share=%.3f process_cpu_cores=%.2f timer_calls=%zu longest_gap_ms=%.1f "
                "p99_gap_ms=%.1f\n",
                static_cast<long long>(layout), counters.size(), double(decoded) / wallUsed,
                double(shown) / wallUsed, decoded ? double(shown) / double(decoded) : 0.0, mainUsed / wallUsed,
                processUsed / wallUsed, gaps.size(), 1000 * longest, 1000 * p99);
    return decoded > 0 ? 0 : 1;
}
