/*
 * Runs the export save dialog as a window-modal QFileDialog that deletes itself on close, and
 * reports the outcome through the answer callback once. dialog_ tracks the dialog that is open
 * now; the destructor cuts its connections before deleting it, so that dialog sends no answer.
 */
#include "ui/playback/QtExportSavePanel.h"

#include "ui/common/StandardFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>

#include <memory>
#include <utility>

QtExportSavePanel::~QtExportSavePanel()
{
    if (dialog_) {
        // With the connections dropped first, nothing the dialog emits while it is deleted reaches
        // the answer.
        dialog_->disconnect();
        delete dialog_;
    }
}

QString QtExportSavePanel::proposedFolder()
{
    return StandardFolder::existingOrHome(QStandardPaths::MoviesLocation);
}

void QtExportSavePanel::beginSheet(const QString &title, const QString &proposedName, Answer answer)
{
    if (dialog_)
        delete dialog_;
    const QString folder = proposedFolder();
    auto *dialog = new QFileDialog(window_, title, folder);
    // The dialog frees itself once closed, and the QPointer in dialog_ then reads null.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(QCoreApplication::translate("KLMainWindowController", "MPEG-4 movie (*.mp4)"));
    dialog->setDefaultSuffix(QStringLiteral("mp4"));
    dialog->selectFile(QDir(folder).filePath(proposedName));
    dialog->setWindowModality(Qt::WindowModal);
    // One answer, whichever way the dialog ends.
    auto answered = std::make_shared<bool>(false);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [answer, answered](const QString &path) {
        // std::exchange sets the flag and returns its old value; accepting emits fileSelected
        // before finished, so the path is answered and the empty answer is skipped.
        if (!std::exchange(*answered, true))
            answer(path);
    });
    QObject::connect(dialog, &QDialog::finished, dialog, [answer, answered](int) {
        if (!std::exchange(*answered, true))
            answer(QString());
    });
    dialog_ = dialog;
    // open() returns at once; the answer comes later from one of the two handlers.
    dialog->open();
}
