#pragma once

#include "ui/snapshot/SnapshotSavePanel.h"

#include <QPointer>
#include <QWidget>

// The snapshot save dialog on the platform's file dialog, modal over
// `parent`: it opens in the user's pictures folder (made when missing, else
// the home folder) and asks before replacing the file that will be written.
class QtSnapshotSavePanel final : public SnapshotSavePanel {
public:
    explicit QtSnapshotSavePanel(QWidget *parent) : parent_(parent) {}

    std::optional<Choice> runModal(const QString &proposedName) override;

private:
    QPointer<QWidget> parent_;
};
