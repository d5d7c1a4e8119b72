#pragma once

#include "ChildWindowTestSupport.h"
#include "EventLoop.h"
#include "ui/instantplayback/KLInstantPlaybackWindowController.h"
#include "media/playback/KLPlaybackSessionControlManager.h"
#include "media/playback/KLPlaybackTimings.h"
#include "service/records/KLNVRChannel.h"
#include "service/records/KLNVRServer.h"

#include <QLabel>
#include <QSlider>

#include <gtest/gtest.h>

namespace wp::test {

// A JPEG camera recording all through yesterday and today.
inline std::string instantPlaybackScenario()
{
    const nlohmann::json all = "all";
    const auto camera = [](const char *ip, const char *codec) {
        return nlohmann::json{{"brand", "SimCam"},
                              {"model", "SC-200"},
                              {"ip", ip},
                              {"port", 80},
                              {"audio", nullptr},
                              {"streams",
                               {{{"id", 1}, {"codec", codec}, {"width", 320}, {"height", 180}, {"fps", 5}}}}};
    };
    nlohmann::json recordings = nlohmann::json::array();
    for (int daysAgo : {1, 0})
        recordings.push_back({{"channel", 1},
                              {"type", "normal"},
                              {"days_ago", daysAgo},
                              {"start", "00:00:00"},
                              {"end", "24:00:00"}});
    return nlohmann::json{
        {"server", {{"name", "Instant NVR"}, {"model", "SIM-9"}, {"version", "5.2.0"}, {"build", "20261201"}}},
        {"users",
         {{{"name", "admin"},
           {"password", "admin-pass"},
           {"rights", {{"monitor", all}, {"playback", all}, {"ptz", all}, {"audio", all}}}}}},
        {"channels",
         {{{"name", "Yard"}, {"camera", camera("127.0.0.41", "kIVG")}}}},
        {"recordings", recordings}}
        .dump();
}

class InstantPlaybackTest : public ::testing::Test {
protected:
    InstantPlaybackTest()
    {
        server->setUserName(QStringLiteral("admin"), QStringLiteral("admin-pass"));
        channel->setMChannelName(QStringLiteral("Yard"));
    }
    ~InstantPlaybackTest() override
    {
        delete controller;
    }

    KLInstantPlaybackWindowController &open()
    {
        openedAt = QDateTime::currentDateTimeUtc();
        controller = new KLInstantPlaybackWindowController(server, channel, openedAt, false, &parentWindow);
        controller->setDelegate(&recorder);
        controller->window()->show();
        return *controller;
    }
    template <class T>
    T *control(const char *name) const
    {
        return controller->window()->findChild<T *>(QString::fromLatin1(name));
    }
    QString text(const char *label) const { return control<QLabel>(label)->text(); }
    QSlider *slider() const { return control<QSlider>("timeSeekBar"); }

    bool waitForFirstPicture()
    {
        return spinUntil([&] { return !text("startTimeText").isEmpty(); }, std::chrono::seconds(30));
    }
    bool waitFor(const std::function<bool()> &done) { return spinUntil(done, std::chrono::seconds(20)); }

    // The session's commands as the server saw them, without its media requests.
    nlohmann::json commands(const QString &sessionID) const
    {
        nlohmann::json found = nlohmann::json::array();
        const nlohmann::json all = sessions();
        for (const auto &session : all)
            if (session.at("session").get<std::string>() == sessionID.toStdString())
                for (const auto &command : session.at("commands"))
                    if (command.at("cmd") != "get")
                        found.push_back(command);
        return found;
    }
    QStringList words(const QString &sessionID) const
    {
        QStringList out;
        for (const auto &command : commands(sessionID))
            out << QString::fromStdString(command.at("cmd").get<std::string>());
        return out;
    }
    nlohmann::json sessions() const { return sim.controlGet("/sim/playback/log").at("sessions"); }

    NvrSim sim{instantPlaybackScenario()};
    std::shared_ptr<KLNVRServer> server =
        std::make_shared<KLNVRServer>(QStringLiteral("127.0.0.1"), sim.httpPort(), false);
    std::shared_ptr<KLNVRChannel> channel = std::make_shared<KLNVRChannel>(QStringLiteral("Yard"), 0, server);
    QWidget parentWindow;
    CloseRecorder recorder;
    QPointer<KLInstantPlaybackWindowController> controller;
    QDateTime openedAt;
};

} // namespace wp::test
