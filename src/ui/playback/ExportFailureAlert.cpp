/*
 * Builds the window-modal critical alert for a failed export and returns it already open. open()
 * returns at once, and WA_DeleteOnClose deletes the box when it closes. A writer failure shows the
 * file's path in native separators, so a '/' path shows '\' on Windows; every other code gets the
 * server message.
 */
#include "ui/playback/ExportFailureAlert.h"

#include <QCoreApplication>
#include <QDir>
#include <QMessageBox>

QMessageBox *ExportFailureAlert::open(QWidget *window, ExportReportCode code, const QString &filePath)
{
    // The writer fails on the user's own disk: a folder gone or not writable.
    const QString text = code == ExportReportCode::SetupWriterFail
        ? QCoreApplication::translate("KLMainWindowController", "The movie could not be written to %1.")
              .arg(QDir::toNativeSeparators(filePath))
        : QCoreApplication::translate("KLMainWindowController", "Server error. Please try again.");
    auto *alert = new QMessageBox(QMessageBox::Critical, QString(), QString(), QMessageBox::Ok, window);
    alert->setObjectName(QStringLiteral("exportFailureAlert"));
    alert->setInformativeText(text);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    alert->open();
    return alert;
}
