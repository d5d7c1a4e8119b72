#pragma once

#include <QString>

#include <optional>

// The save dialog of the snapshot window as the manager needs it: a modal
// question for a folder and a name, offering picture files (JPEG unless the
// name says PNG). Main thread only.
class SnapshotSavePanel {
public:
    struct Choice {
        QString directoryPath; // the chosen folder
        QString fileName;      // the name field's text, as typed
    };

    virtual ~SnapshotSavePanel() = default;

    // Runs until the user confirms or cancels; `proposedName` fills the name
    // field. Nothing when cancelled.
    virtual std::optional<Choice> runModal(const QString &proposedName) = 0;

protected:
    SnapshotSavePanel() = default;
    SnapshotSavePanel(const SnapshotSavePanel &) = default;
    SnapshotSavePanel &operator=(const SnapshotSavePanel &) = default;
};
