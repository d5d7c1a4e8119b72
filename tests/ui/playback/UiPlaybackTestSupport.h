#pragma once

#include "FakeAudioOutput.h"
#include "MainWindowTestSupport.h"
#include "ui/mainwindow/KLMainWindowController.h"
#include "ui/mainwindow/KLWatchpostMainWindow.h"
#include "ui/playback/ExportSavePanel.h"
#include "media/playback/KLPlaybackThumbnailRequester.h"
#include "media/playback/KLPlaybackTimings.h"
#include "ui/playback/PlaybackPanelController.h"
#include "service/records/KLNVRServer.h"
#include "media/snapshot/KLDataServiceThumbnails.h"
#include "ui/startup/Watchpost_V2AppDelegate.h"
#include "ui/tile/KLVideoViewController.h"
#include "ui/timeline/KLPlaybackTimePanelScene.h"
#include "ui/timeline/KLTimeSliderLayer.h"

#include <QApplication>
#include <QByteArray>
#include <QLabel>
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QtGlobal>

#include <memory>

namespace wp::test {

// The export save dialog as a test answers it: it remembers what it was
// asked and answers when the test says so.
class FakeExportSavePanel final : public ExportSavePanel {
public:
    void beginSheet(const QString &title, const QString &proposedName, Answer answer) override
    {
        ++asked;
        lastTitle = title;
        lastProposedName = proposedName;
        pending = std::move(answer);
    }
    // The user chose `path` (empty: cancelled).
    void answer(const QString &path)
    {
        Answer call = std::move(pending);
        pending = nullptr;
        if (call)
            call(path);
    }

    int asked = 0;
    QString lastTitle;
    QString lastProposedName;
    Answer pending;
};

// A shown main window over `server` with a settings file of its own, a fake
// audio output and a fake save dialog.
class PlaybackWindow {
public:
    explicit PlaybackWindow(std::shared_ptr<KLNVRServer> server)
    {
        settings = std::make_unique<QSettings>(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
        Watchpost_V2AppDelegate::initUserDefault(*settings);
        KLMainWindowController::Environment environment;
        environment.settings = settings.get();
        environment.alertSound = std::make_shared<CountingAlert>();
        environment.audioDevice = audio;
        environment.exportSavePanel = savePanel;
        controller = std::make_unique<KLMainWindowController>(std::move(server), nullptr, environment);
        controller->window()->show();
        QApplication::processEvents();
    }

    KLMainWindowController &operator*() const { return *controller; }
    KLMainWindowController *operator->() const { return controller.get(); }
    KLTimeSliderLayer &timeline() const { return *controller->playbackPanel().timeSliderLayer(); }
    KLPlaybackTimePanelScene &timePanel() const { return *controller->playbackPanel().timePanelScene(); }
    QString dateLabel() const { return timePanel().lblDate()->text(); }
    QString timeLabel() const { return timePanel().lblTime()->text(); }
    KLVideoViewController &playbackTile() const { return *controller->currentPlaybackView(); }
    bool warningShown() const
    {
        for (const QLabel *label : playbackTile().view()->findChildren<QLabel *>())
            if (label->text() == QStringLiteral("Format is not support"))
                return !label->isHidden();
        return false;
    }
    // The open alert of that object name, if any.
    QMessageBox *alert(const char *name) const
    {
        return controller->window()->findChild<QMessageBox *>(QString::fromLatin1(name));
    }

    QTemporaryDir dir;
    std::unique_ptr<QSettings> settings;
    std::shared_ptr<FakeAudioDevice> audio = std::make_shared<FakeAudioDevice>();
    std::shared_ptr<FakeExportSavePanel> savePanel = std::make_shared<FakeExportSavePanel>();
    std::unique_ptr<KLMainWindowController> controller;
};

// Range sessions get their thumbnails made, soon after they open, into a
// cache folder of the test's own; all as it was once the object goes.
class ThumbnailMaking {
public:
    // `saveDelay`: how long the grabber waits to save a picture, in seconds.
    explicit ThumbnailMaking(double saveDelay = 1.0)
    {
        qputenv("XDG_CACHE_HOME", cache_.path().toUtf8());
        wp::KLPlaybackTimings timings = savedTimings_;
        timings.thumbnailStartDelay = 0.05;
        timings.thumbnailSaveDelay = saveDelay;
        wp::KLPlaybackTimings::setCurrent(timings);
        KLPlaybackThumbnailRequester::install(service);
    }
    ~ThumbnailMaking()
    {
        KLPlaybackThumbnailRequester::install(nullptr);
        wp::KLPlaybackTimings::setCurrent(savedTimings_);
        if (savedCache_.isNull())
            qunsetenv("XDG_CACHE_HOME");
        else
            qputenv("XDG_CACHE_HOME", savedCache_);
    }
    ThumbnailMaking(const ThumbnailMaking &) = delete;
    ThumbnailMaking &operator=(const ThumbnailMaking &) = delete;

    const std::shared_ptr<KLDataServiceThumbnails> service = std::make_shared<KLDataServiceThumbnails>();

private:
    QTemporaryDir cache_;
    const QByteArray savedCache_ = qgetenv("XDG_CACHE_HOME");
    const wp::KLPlaybackTimings savedTimings_ = wp::KLPlaybackTimings::current();
};

} // namespace wp::test
