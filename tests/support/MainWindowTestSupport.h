#pragma once

#include "FakeAudioOutput.h"
#include "ui/eventlog/AlertSound.h"
#include "service/eventlog/KLLogEvent.h"
#include "ui/mainwindow/KLMainWindowController.h"
#include "ui/mainwindow/KLWatchpostMainWindow.h"
#include "ui/playback/ExportSavePanel.h"
#include "service/records/KLNVRChannel.h"
#include "service/records/KLNVRChannelCapability.h"
#include "service/records/KLNVRServer.h"
#include "ui/startup/Watchpost_V2AppDelegate.h"
#include "ui/tile/KLVideoViewController.h"

#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>

#include <memory>

namespace wp::test {

// Counts the alerts that would be heard.
struct CountingAlert : wp::ui::AlertSound {
    int plays = 0;
    void play() override { ++plays; }
};

// A server on a loopback port where nothing listens, with `count` channels;
// each is set up (a camera) and, unless `monitorPermission` is false, may be
// watched live. Streams started on it end at once and retry quietly.
inline std::shared_ptr<KLNVRServer> serverWithChannels(int count, bool monitorPermission = false)
{
    auto server = std::make_shared<KLNVRServer>(QStringLiteral("127.0.0.1"), 1, false);
    server->setUserName(QStringLiteral("admin"), QStringLiteral("admin-pass"));
    for (int i = 0; i < count; ++i) {
        auto channel = std::make_shared<KLNVRChannel>(QStringLiteral("Cam %1").arg(i + 1), i, server);
        channel->setMUMSID(QStringLiteral("cam-%1").arg(i));
        channel->setMIPAddress(QStringLiteral("127.0.0.1"));
        channel->setMMonitorPermission(monitorPermission);
        channel->setMPlaybackAuthorization(true);
        channel->setMCapability(std::make_shared<KLNVRChannelCapability>());
        server->addChannel(channel);
    }
    return server;
}

inline std::shared_ptr<KLLogEvent> logEvent(const QString &seq, qint64 camera, const QString &message,
                                            const QDateTime &when, bool disk = false)
{
    auto event = std::make_shared<KLLogEvent>(seq);
    event->setEventId(seq.toLongLong());
    event->setType(disk ? QStringLiteral("Disk") : QStringLiteral("Motion"));
    event->setCameraNum(camera);
    event->setLevel(1);
    event->setDate_time(when);
    event->setMessage(message);
    event->setIsDiskEvent(disk ? 1 : 0);
    return event;
}

// A main window over `server` with its own settings file (holding the
// tile-geometry table and `presets`), a counting alert, a fake audio output
// and the export's save dialog when one is given (else the platform's). The
// window is shown.
class WindowFixture {
public:
    explicit WindowFixture(std::shared_ptr<KLNVRServer> server, const QVariantMap &presets = {},
                           std::shared_ptr<ExportSavePanel> exportSavePanel = nullptr)
    {
        settings = std::make_unique<QSettings>(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
        Watchpost_V2AppDelegate::initUserDefault(*settings);
        for (auto it = presets.cbegin(); it != presets.cend(); ++it)
            settings->setValue(it.key(), it.value());
        KLMainWindowController::Environment environment;
        environment.settings = settings.get();
        environment.alertSound = alert;
        environment.audioDevice = audio;
        environment.exportSavePanel = std::move(exportSavePanel);
        controller = std::make_unique<KLMainWindowController>(std::move(server), nullptr, environment);
        controller->window()->show();
        QApplication::processEvents();
    }

    KLMainWindowController &operator*() const { return *controller; }
    KLMainWindowController *operator->() const { return controller.get(); }

    QTemporaryDir dir;
    std::unique_ptr<QSettings> settings;
    std::shared_ptr<CountingAlert> alert = std::make_shared<CountingAlert>();
    std::shared_ptr<FakeAudioDevice> audio = std::make_shared<FakeAudioDevice>();
    std::unique_ptr<KLMainWindowController> controller;
};

// A click on the toolbar button of that tag.
inline void click(KLMainWindowController &c, qint64 tag)
{
    c.customBtnClickedInside(c.toolbarButton(tag));
}

// Every tile of the shown page that may stream has a picture.
inline bool picturesShown(const KLMainWindowController &c)
{
    for (qint64 ch = 0; c.tileOfChannel(ch); ++ch) {
        const KLVideoViewController *tile = c.tileOfChannel(ch);
        const auto channel = tile->mainChannel();
        if (!tile->view()->isHidden() && channel && channel->isSettingAble() && channel->mMonitorPermission() &&
            !tile->getFrame())
            return false;
    }
    return true;
}

// Whether the screen shows of `widget` what it would show drawn afresh now:
// false while a change it shows has not been drawn yet (or never will be).
// The screen is what the window last painted, read from its backing store.
inline bool screenShowsItAsItIsNow(const QWidget *widget)
{
    QWidget *window = widget->window();
    const QRect area = QRect(widget->mapTo(window, QPoint(0, 0)), widget->size()) & window->rect();
    const QImage onScreen = window->screen()
                                ->grabWindow(window->winId(), area.x(), area.y(), area.width(), area.height())
                                .toImage()
                                .convertToFormat(QImage::Format_RGB32);
    return onScreen == window->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
}

// The visible top-level window with this title, if any.
inline QWidget *visibleWindowTitled(const QString &title)
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->windowTitle() == title)
            return window;
    return nullptr;
}

} // namespace wp::test
