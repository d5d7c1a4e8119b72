#include "ui/snapshot/QtSnapshotSavePanel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
const QString kSuffix = QStringLiteral("jpg");
}

std::optional<SnapshotSavePanel::Choice> QtSnapshotSavePanel::runModal(const QString &proposedName)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    QFileDialog dialog(parent_, QCoreApplication::translate("KLSnaphotWindowController", "Save As"), folder,
                       QCoreApplication::translate("KLSnaphotWindowController", "JPEG (*.jpg)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The dialog adds ".jpg" before it asks whether to replace a file, so the
    // file it asks about is the one written.
    dialog.setDefaultSuffix(kSuffix);
    dialog.selectFile(QDir(folder).filePath(proposedName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QFileInfo chosen(dialog.selectedFiles().constFirst());
    // The manager appends the suffix to the name it is given.
    QString name = chosen.fileName();
    if (name.endsWith(QLatin1Char('.') + kSuffix))
        name.chop(kSuffix.size() + 1);
    return Choice{chosen.absolutePath(), name};
}
