#pragma once

#include "ui/playback/ExportSavePanel.h"

#include <QPointer>
#include <QWidget>

class QFileDialog;

// The export save dialog on the platform's file dialog, window-modal on
// `window`. A dialog still open when the panel goes is closed unanswered.
class QtExportSavePanel final : public ExportSavePanel {
public:
    explicit QtExportSavePanel(QWidget *window) : window_(window) {}
    ~QtExportSavePanel() override;

    void beginSheet(const QString &title, const QString &proposedName, Answer answer) override;

    // The folder the dialog opens in: the user's movies folder, made when it
    // is missing, or the home folder when it cannot be made.
    static QString proposedFolder();

private:
    QPointer<QWidget> window_;
    QPointer<QFileDialog> dialog_;
};
