#pragma once

#include "EventLoop.h"
#include "MainWindowTestSupport.h"
#include "NvrSim.h"
#include "ui/common/ServiceBridge.h"
#include "service/dataservice/KLDataService.h"
#include "service/operation/KLTimings.h"
#include "service/records/KLNVRChannel.h"
#include "service/records/KLNVRServer.h"

#include <QObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace wp::test {

// A recorder with `channels` cameras, each with one small H.264 stream (id
// 0, the one a tile asks for first), and the user admin / admin-pass with
// every right.
inline std::string gridScenario(int channels, int width = 320, int height = 180, int fps = 10)
{
    nlohmann::json channelList = nlohmann::json::array();
    for (int i = 0; i < channels; ++i) {
        channelList.push_back({{"name", "Camera " + std::to_string(i + 1)},
                         {"camera",
                          {{"brand", "SimCam"},
                           {"model", "SC-200"},
                           {"umsid", "0001A2B3C4D5E" + std::to_string(700 + i)},
                           {"ip", "127.0.0.1"},
                           {"port", 80},
                           {"user", "cam"},
                           {"password", "cam-pass"},
                           {"audio", nullptr},
                           {"streams", {{{"id", 0}, {"codec", "k264"}, {"width", width}, {"height", height},
                                         {"fps", fps}}}}}}});
    }
    const nlohmann::json all = "all";
    return nlohmann::json{{"server", {{"name", "Grid NVR"}, {"model", "SIM-20"}, {"version", "5.2.0"},
                                      {"build", "20261201"}}},
                          {"auth", "basic"},
                          {"users", {{{"name", "admin"}, {"password", "admin-pass"},
                                      {"rights", {{"monitor", all}, {"playback", all}, {"ptz", all},
                                                  {"audio", all}}}}}},
                          {"channels", channelList}}
        .dump();
}

// Server operations without their pauses, and every status announcement
// of the long poll acted on at once; the old timings come back at the end.
class QuickTimings {
public:
    QuickTimings()
    {
        auto quick = saved_;
        quick.startPause = 0.01;
        quick.channelConnectionPause = 0.01;
        quick.notifyStatusInterval = 0;
        wp::KLTimings::setCurrent(quick);
    }
    ~QuickTimings() { wp::KLTimings::setCurrent(saved_); }
    QuickTimings(const QuickTimings &) = delete;
    QuickTimings &operator=(const QuickTimings &) = delete;

private:
    const wp::KLTimings saved_ = wp::KLTimings::current();
};

// The real login road against the simulator: a server record whose
// channels, cameras and permissions have arrived. Logs out when it goes.
class SimLogin {
public:
    SimLogin(const NvrSim &sim, const QString &user, const QString &password)
    {
        server = std::make_shared<KLNVRServer>(QStringLiteral("127.0.0.1"), sim.httpPort(), false);
        server->setUserName(user, password);
        bridge_ = wp::ui::ServiceBridge::create();
        bridge_->startListening(service());
        bool loggedIn = false;
        QObject::connect(bridge_.get(), &wp::ui::ServiceBridge::loginSuccess, [&] { loggedIn = true; });
        EXPECT_TRUE(service().addServer(server));
        ready = spinUntil([&] { return loggedIn; }, std::chrono::seconds(30)) &&
                spinUntil(
                    [&] {
                        const auto first = server->channelAt(0);
                        return first && first->isSettingAble() && first->mMonitorPermission() &&
                               service().pendingOperationCount() == 0;
                    },
                    std::chrono::seconds(30));
        bridge_->stopListening(service());
    }
    // Everything still on its way is waited for, the recording lists too:
    // one that ends after the simulator, or after the process, reaches freed
    // objects.
    ~SimLogin()
    {
        service().logoutAndUnregister(nullptr);
        spinUntil([] { return service().isIdle(); });
    }
    SimLogin(const SimLogin &) = delete;
    SimLogin &operator=(const SimLogin &) = delete;

    static KLDataService &service() { return KLDataService::sharedInstance(); }

    std::shared_ptr<KLNVRServer> server;
    bool ready = false;

private:
    std::shared_ptr<wp::ui::ServiceBridge> bridge_;
};

// The simulator's count of live streams per channel.
class StreamCounts {
public:
    explicit StreamCounts(const NvrSim &sim) : sim_(sim) {}

    int open(int channel) const { return read("open", channel); }
    int opened(int channel) const { return read("opened", channel); }
    // Of the open ones, those that carry the camera's audio.
    int withAudio(int channel) const { return read("with_audio", channel); }
    // Every count at once: "open", "with_audio" and "opened", each by channel.
    nlohmann::json all() const { return sim_.controlGet("/sim/live/connections"); }
    // The channels with a stream open now.
    std::vector<int> openChannels() const
    {
        std::vector<int> channels;
        const auto counts = sim_.controlGet("/sim/live/connections");
        for (const auto &[key, count] : counts.at("open").items())
            if (count.get<int>() > 0)
                channels.push_back(std::stoi(key));
        std::sort(channels.begin(), channels.end());
        return channels;
    }
    int totalOpened() const
    {
        int total = 0;
        const auto counts = sim_.controlGet("/sim/live/connections");
        for (const auto &[key, count] : counts.at("opened").items())
            total += count.get<int>();
        return total;
    }
    void clearOpened() const { sim_.control("/sim/live/connections/clear"); }

    // Turns the event loop until exactly `channels` stream.
    bool waitForOpen(const std::vector<int> &channels) const
    {
        return spinUntilAsking([&] { return openChannels() == channels; }, std::chrono::seconds(20),
                               std::chrono::milliseconds(100));
    }

private:
    int read(const char *which, int channel) const
    {
        return sim_.controlGet("/sim/live/connections").at(which).value(std::to_string(channel), 0);
    }
    const NvrSim &sim_;
};

// A login through the data service whose main window is made the moment the
// login succeeds, as the login window makes it: its tiles start while the
// channels' cameras, rights and capabilities are still being read. Logs out
// when it goes.
class WindowAtLogin {
public:
    WindowAtLogin(const NvrSim &sim, const QString &user, const QString &password, QVariantMap presets = {})
        : presets_(std::move(presets))
    {
        server = std::make_shared<KLNVRServer>(QStringLiteral("127.0.0.1"), sim.httpPort(), false);
        server->setUserName(user, password);
        bridge_ = wp::ui::ServiceBridge::create();
        bridge_->startListening(service());
        QObject::connect(bridge_.get(), &wp::ui::ServiceBridge::loginSuccess, bridge_.get(), [this] {
            bridge_->stopListening(service());
            window = std::make_unique<WindowFixture>(server, presets_);
        });
        EXPECT_TRUE(service().addServer(server));
    }
    ~WindowAtLogin()
    {
        service().logoutAndUnregister(nullptr);
        window.reset();
        spinUntil([] { return service().isIdle(); });
    }
    WindowAtLogin(const WindowAtLogin &) = delete;
    WindowAtLogin &operator=(const WindowAtLogin &) = delete;

    static KLDataService &service() { return KLDataService::sharedInstance(); }
    bool waitForWindow() const { return spinUntil([&] { return window != nullptr; }, std::chrono::seconds(30)); }
    KLMainWindowController &operator*() const { return **window; }
    KLMainWindowController *operator->() const { return &**window; }

    std::shared_ptr<KLNVRServer> server;
    std::unique_ptr<WindowFixture> window;

private:
    const QVariantMap presets_;
    std::shared_ptr<wp::ui::ServiceBridge> bridge_;
};

} // namespace wp::test
