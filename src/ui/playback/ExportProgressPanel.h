#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

// The sheet that shows a running export: a bar from 0 to 100 percent and a
// cancel button, over the main window. Its export controller opens and ends
// it and connects the button. Main thread only.
class ExportProgressPanel : public QDialog {
    Q_OBJECT

public:
    explicit ExportProgressPanel(QWidget *window);

    QProgressBar *progressBar() const { return progressBar_; }
    QPushButton *btnExportCancel() const { return btnExportCancel_; }

    // Escape cancels nothing: the export ends through its button or by itself.
    void reject() override {}

private:
    QProgressBar *progressBar_;
    QPushButton *btnExportCancel_;
};
