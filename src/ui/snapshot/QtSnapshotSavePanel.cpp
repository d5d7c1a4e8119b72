/*
 * Runs the file dialog in a loop until the user cancels, accepts a name whose written file does
 * not exist yet, or agrees to replace it. The folder and name from each round carry over to the
 * next, so declining the replace question reopens the dialog where it left off.
 */
#include "ui/snapshot/QtSnapshotSavePanel.h"

#include "ui/common/StandardFolder.h"
#include "ui/snapshot/SnapshotFileName.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

std::optional<SnapshotSavePanel::Choice> QtSnapshotSavePanel::runModal(const QString &proposedName)
{
    QString folder = StandardFolder::existingOrHome(QStandardPaths::PicturesLocation);
    QString name = proposedName;
    for (;;) {
        QFileDialog dialog(parent_, QCoreApplication::translate("KLSnaphotWindowController", "Save As"), folder,
                           QCoreApplication::translate("KLSnaphotWindowController", "Pictures (*.jpg *.jpeg *.png)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDefaultSuffix(QStringLiteral("jpg"));
        // The dialog would ask about the name as typed; the file written may
        // be that name with ".jpg" added, so the question is asked below.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        dialog.selectFile(QDir(folder).filePath(name));
        // Cancelling, or accepting with no file selected, both count as a cancel.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        const QFileInfo chosen(dialog.selectedFiles().constFirst());
        folder = chosen.absolutePath();
        name = chosen.fileName();
        // Checks the file that will actually be written: typed "shot" is checked as "shot.jpg".
        const QString written = SnapshotFileName::fileToWrite(name);
        if (!QFileInfo::exists(QDir(folder).filePath(written)))
            return Choice{folder, name};
        // The question has the dialog's parent, and No is the default so pressing Enter does not
        // overwrite.
        const auto answer = QMessageBox::question(
            dialog.parentWidget(), QCoreApplication::translate("KLSnaphotWindowController", "Save As"),
            QCoreApplication::translate("KLSnaphotWindowController", "%1 already exists.\nDo you want to replace it?")
                .arg(written),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer == QMessageBox::Yes)
            return Choice{folder, name};
        // No: the dialog comes back with the name, as the platform's does.
    }
}
