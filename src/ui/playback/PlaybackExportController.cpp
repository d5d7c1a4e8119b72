/*
 * Runs one export at a time for the playback view. exportRange asks the save panel for a file,
 * startExport builds a KLExportMediaManager and becomes its delegate, and the manager's reports
 * drive the progress sheet, the alerts and the exporting flag. exporting_ is set before the save
 * panel opens, and exportingChanged is emitted only on a real change. askToEnd lets a closing
 * window stop a running export first, and abandon detaches the manager so no report reaches this
 * controller afterwards.
 */
#include "ui/playback/PlaybackExportController.h"

#include "media/export/KLExportMediaManager.h"
#include "media/playback/PlaybackSession.h"
#include "ui/playback/ExportFailureAlert.h"
#include "ui/playback/ExportProgressPanel.h"
#include "ui/playback/QtExportSavePanel.h"

#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

namespace {

const QString kExportNamePattern = QStringLiteral("yyyy-MM-dd HH-mm-ss");

} // namespace

PlaybackExportController::PlaybackExportController(std::shared_ptr<KLNVRServer> server, QWidget *window,
                                                   std::shared_ptr<ExportSavePanel> savePanel)
    : server_(std::move(server)), window_(window), savePanel_(std::move(savePanel))
{
    // Without a panel passed in, the Qt save panel on the window is used.
    if (!savePanel_)
        savePanel_ = std::make_shared<QtExportSavePanel>(window_);
    // Parented to the window, which owns it; one panel serves every export.
    panelExportProgress_ = new ExportProgressPanel(window_);
    connect(panelExportProgress_->btnExportCancel(), &QPushButton::clicked, this, &PlaybackExportController::cancel);
}

PlaybackExportController::~PlaybackExportController()
{
    abandon();
}

void PlaybackExportController::setExporting(bool exporting)
{
    // Emits only on a change, so repeated endings, such as a finish followed by a close, signal
    // once.
    if (exporting_ == exporting)
        return;
    exporting_ = exporting;
    emit exportingChanged(exporting);
}

void PlaybackExportController::exportRange(qint64 channelID, const QDateTime &begin, const QDateTime &end,
                                           bool alarmOnly)
{
    // A range from 10:00:00 to 10:30:00 gives a name whose times read 10-00-00 and 10-30-00,
    // joined by '~' and ending in .mp4.
    const QString name =
        QStringLiteral("%1~%2.mp4").arg(begin.toString(kExportNamePattern), end.toString(kExportNamePattern));
    // Set before the sheet, so askToEnd already treats the save question as a running export.
    setExporting(true);
    // The answer may come after this controller is gone; the QPointer then turns it into nothing.
    QPointer<PlaybackExportController> self(this);
    savePanel_->beginSheet(tr("Export To"), name, [self, channelID, begin, end, alarmOnly](const QString &path) {
        if (self)
            self->startExport(channelID, begin, end, alarmOnly, path);
    });
}

void PlaybackExportController::startExport(qint64 channelID, const QDateTime &begin, const QDateTime &end,
                                           bool alarmOnly, const QString &filePath)
{
    // An empty path is a cancelled save panel; exporting_ already false means abandon ran while
    // the panel was open.
    if (filePath.isEmpty() || !exporting_) {
        setExporting(false);
        return;
    }
    // An earlier manager is detached before the assignment deletes it, so it reports nothing into
    // this controller.
    if (exportManager_)
        exportManager_->setDelegate(nullptr);
    exportManager_ = std::make_unique<KLExportMediaManager>(server_, std::uint64_t(channelID), begin, end, alarmOnly,
                                                            filePath);
    exportManager_->setDelegate(this);
    // The manager answers with notifyReadyForExportMedia, which starts the export.
    exportManager_->prepareManager();
}

void PlaybackExportController::cancel()
{
    // Only asks the manager to stop; the flag and sheet are left as they are here.
    if (exportManager_)
        exportManager_->stopExportMedia();
}

void PlaybackExportController::abandon()
{
    endExportSheet();
    setExporting(false);
    if (!exportManager_)
        return;
    // Detached before cancelling, so the cancellation reports nothing back to a controller that
    // may be in its destructor.
    exportManager_->setDelegate(nullptr);
    exportManager_->cancelExportMedia();
    exportManager_.reset();
}

void PlaybackExportController::askToEnd(std::function<void()> leave)
{
    if (!exporting_) {
        // With no export running, the caller leaves at once, synchronously.
        leave();
        return;
    }
    auto *question = new QMessageBox(QMessageBox::Question, QString(), tr("An export is running."),
                                     QMessageBox::NoButton, window_);
    question->setObjectName(QStringLiteral("exportRunningQuestion"));
    question->setInformativeText(tr("Stop it? What has been exported so far is kept."));
    QPushButton *stop = question->addButton(tr("Stop Export"), QMessageBox::AcceptRole);
    question->addButton(QMessageBox::Cancel);
    question->setDefaultButton(stop);
    question->setAttribute(Qt::WA_DeleteOnClose);
    question->setWindowModality(Qt::WindowModal);
    QPointer<PlaybackExportController> self(this);
    // Only Stop Export stops the export and then leaves; Cancel just closes the question, and
    // leave is never called. leave runs right after the stop is asked for, not after the export
    // has ended.
    connect(question, &QMessageBox::buttonClicked, this, [self, stop, leave = std::move(leave)](QAbstractButton *button) {
        if (!self || button != stop)
            return;
        self->cancel();
        leave();
    });
    question->open();
}

void PlaybackExportController::endExportSheet()
{
    if (panelExportProgress_ && panelExportProgress_->isVisible())
        panelExportProgress_->done(QDialog::Accepted);
}

void PlaybackExportController::showEmptyRange()
{
    auto *alert = new QMessageBox(QMessageBox::Information, QString(), tr("There are no recordings in this range."),
                                  QMessageBox::Ok, window_);
    alert->setObjectName(QStringLiteral("exportEmptyAlert"));
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    alert->open();
}

void PlaybackExportController::notifyReadyForExportMedia(KLExportMediaManager &manager)
{
    manager.startExportMedia();
}

void PlaybackExportController::report(ExportReportCode code, KLExportMediaManager &manager)
{
    switch (code) {
    case ExportReportCode::WriterStartWriting:
        // Reset for the new export, since all exports share one panel.
        panelExportProgress_->progressBar()->setValue(0);
        // Shown, not opened: open() would make it window-modal, and a window
        // behind a modal sheet takes no close from its title bar.
        panelExportProgress_->show();
        break;
    case ExportReportCode::SetupWriterFail:
    case ExportReportCode::SessionError:
        endExportSheet();
        setExporting(false);
        // No recordings in the range is shown as information, not as a failure.
        if (code == ExportReportCode::SessionError &&
            manager.sessionErrorCode() == wp::media::PlaybackSession::kNoRecordings)
            showEmptyRange();
        else
            ExportFailureAlert::open(window_, code, manager.filePath());
        break;
    default:
        break;
    }
}

void PlaybackExportController::notifyExportMediaProgress(std::int64_t percent, KLExportMediaManager &)
{
    // Clamped into the bar's range, so 130 shows 100 and -5 shows 0; repaint draws the bar at once
    // instead of scheduling it.
    panelExportProgress_->progressBar()->setValue(int(std::clamp<std::int64_t>(percent, 0, 100)));
    panelExportProgress_->progressBar()->repaint();
}

void PlaybackExportController::notifyExportMediaFinished(KLExportMediaManager &manager)
{
    setExporting(false);
    endExportSheet();
    // A finished export without a single frame is reported as an empty range.
    if (manager.exportedFrameCount() == 0)
        showEmptyRange();
}

void PlaybackExportController::notifyExportMediaManagerClose(KLExportMediaManager &)
{
    // A closing manager ends the export the way a finish does, but with no message.
    setExporting(false);
    endExportSheet();
}
