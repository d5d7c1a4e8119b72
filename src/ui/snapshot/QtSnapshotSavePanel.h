#pragma once

#include "ui/snapshot/SnapshotSavePanel.h"

#include <QPointer>
#include <QWidget>

// The snapshot save dialog on the platform's file dialog, modal over `parent`.
class QtSnapshotSavePanel final : public SnapshotSavePanel {
public:
    explicit QtSnapshotSavePanel(QWidget *parent) : parent_(parent) {}

    std::optional<Choice> runModal(const QString &proposedName) override;

private:
    QPointer<QWidget> parent_;
};
