/*
 * Builds the export progress sheet: a title, a bar preset to 0 on a range of 0 to 100, and a
 * Cancel button pushed to the right by a stretch. The sheet has a fixed width of 360 pixels and
 * its own dark style sheet. The controller reaches the bar and button through the getters, and it
 * closes the panel with done, because reject does nothing.
 */
#include "ui/playback/ExportProgressPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

ExportProgressPanel::ExportProgressPanel(QWidget *window)
    : QDialog(window, Qt::Sheet),
      progressBar_(new QProgressBar(this)),
      btnExportCancel_(new QPushButton(tr("Cancel"), this))
{
    setObjectName(QStringLiteral("panelExportProgress"));
    setWindowTitle(tr("Export"));
    // Over the window without blocking it: the window can still be closed
    // (which asks whether to stop the export) while an export runs.
    setWindowModality(Qt::NonModal);
    setStyleSheet(QStringLiteral(
        "ExportProgressPanel { background: #2a2f35; }"
        "QLabel { color: #e6e9ed; }"
        "QProgressBar { background: #1e2226; border: 1px solid #4a525c; border-radius: 3px; color: #e6e9ed;"
        " text-align: center; height: 18px; }"
        "QProgressBar::chunk { background: #2d8cf0; border-radius: 3px; }"
        "QPushButton { background: #3a4048; color: #e6e9ed; border: 1px solid #4a525c; border-radius: 3px;"
        " padding: 4px 16px; }"
        "QPushButton:hover { background: #4a525c; }"
        "QPushButton:pressed { background: #2d8cf0; }"));

    progressBar_->setObjectName(QStringLiteral("progressBar"));
    // The controller writes percentages straight into this range, clamped to 0 to 100.
    progressBar_->setRange(0, 100);
    progressBar_->setValue(0);
    btnExportCancel_->setObjectName(QStringLiteral("btnExportCancel"));

    auto *title = new QLabel(tr("Exporting video..."), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnExportCancel_);
    auto *layout = new QVBoxLayout(this);
    // The widgets and layouts are handed to the dialog's layout, which parents them to the dialog,
    // so the dialog deletes them.
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(12);
    layout->addWidget(title);
    layout->addWidget(progressBar_);
    layout->addLayout(buttons);
    // Only the width is fixed; the height follows the layout.
    setFixedWidth(360);
}
