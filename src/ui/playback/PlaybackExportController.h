#pragma once

#include "media/export/KLExportMediaManagerDelegate.h"
#include "ui/playback/ExportProgressPanel.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class ExportSavePanel;
class KLExportMediaManager;
class KLNVRServer;
class QWidget;

// The export of a time range as the playback panel offers it: the save
// dialog, the export manager, its progress sheet and the alert that ends a
// failed or empty export.
//
// Threads: main thread only; the export manager reports there. The playback
// panel owns the controller and outlives it; the controller owns the export
// manager; its sheet and alerts are children of the window.
class PlaybackExportController : public QObject, public KLExportMediaManagerDelegate {
    Q_OBJECT
public:
    // The platform's file dialog answers when `savePanel` is null.
    PlaybackExportController(std::shared_ptr<KLNVRServer> server, QWidget *window,
                             std::shared_ptr<ExportSavePanel> savePanel);
    // Ends a running export as abandon() does.
    ~PlaybackExportController() override;

    // Asks for the movie file, then exports the channel's range; returns at
    // once. Until the export has ended (or the dialog was cancelled),
    // isExporting() holds.
    void exportRange(qint64 channelID, const QDateTime &begin, const QDateTime &end, bool alarmOnly);
    bool isExporting() const { return exporting_; }
    // Ends the export and keeps what was written (the sheet's cancel).
    void cancel();
    // Ends the export without a movie: the window is going. Its session is
    // closed at the server after the controller has gone.
    void abandon();
    // The user is leaving (closing the window, logging out) while an export
    // runs: asks whether to stop it; when agreed, stops it (keeping what was
    // written) and runs `leave`. Without an export `leave` runs at once.
    void askToEnd(std::function<void()> leave);

    KLExportMediaManager *exportManager() const { return exportManager_.get(); }
    ExportProgressPanel *panelExportProgress() const { return panelExportProgress_; }

    // KLExportMediaManagerDelegate, of the export manager.
    void notifyReadyForExportMedia(KLExportMediaManager &manager) override;
    void notifyExportMediaFinished(KLExportMediaManager &manager) override;
    void notifyExportMediaManagerClose(KLExportMediaManager &manager) override;
    void report(ExportReportCode code, KLExportMediaManager &manager) override;
    void notifyExportMediaProgress(std::int64_t percent, KLExportMediaManager &manager) override;

signals:
    void exportingChanged(bool exporting);

private:
    void startExport(qint64 channelID, const QDateTime &begin, const QDateTime &end, bool alarmOnly,
                     const QString &filePath);
    void setExporting(bool exporting);
    void endExportSheet();
    void showEmptyRange();

    const std::shared_ptr<KLNVRServer> server_;
    QWidget *const window_;
    std::shared_ptr<ExportSavePanel> savePanel_;
    std::unique_ptr<KLExportMediaManager> exportManager_;
    QPointer<ExportProgressPanel> panelExportProgress_;
    bool exporting_ = false;
};
