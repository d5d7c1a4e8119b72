#include "snapshot/QtSnapshotSavePanel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

std::optional<SnapshotSavePanel::Choice> QtSnapshotSavePanel::runModal(const QString &proposedName)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // No default suffix: the manager appends ".jpg" to whatever name was typed.
    const QString path = QFileDialog::getSaveFileName(
        parent_, QCoreApplication::translate("KLSnaphotWindowController", "Save As"),
        QDir(folder).filePath(proposedName), QCoreApplication::translate("KLSnaphotWindowController", "JPEG (*.jpg)"));
    if (path.isEmpty())
        return std::nullopt;
    const QFileInfo chosen(path);
    return Choice{chosen.absolutePath(), chosen.fileName()};
}
