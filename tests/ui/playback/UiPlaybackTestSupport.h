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
#include "ui/tile/KLVideoViewController.h"
#include "ui/timeline/KLPlaybackTimePanelScene.h"
#include "ui/timeline/KLTimeSliderLayer.h"

#include <QByteArray>
#include <QLabel>
#include <QMessageBox>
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

// The main window fixture with a fake save dialog, and the playback pane's
// parts at hand.
class PlaybackWindow : public WindowFixture {
public:
    explicit PlaybackWindow(std::shared_ptr<KLNVRServer> server)
        : PlaybackWindow(std::move(server), std::make_shared<FakeExportSavePanel>())
    {
    }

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

    const std::shared_ptr<FakeExportSavePanel> savePanel;

private:
    PlaybackWindow(std::shared_ptr<KLNVRServer> server, std::shared_ptr<FakeExportSavePanel> panel)
        : WindowFixture(std::move(server), {}, panel), savePanel(std::move(panel))
    {
    }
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
