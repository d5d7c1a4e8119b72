#pragma once

#include <QString>

#include <functional>

// The save dialog of an export as the main window needs it: a question for
// the movie file, shown as a sheet on the window, that answers later. Main
// thread only; the answer comes on the main thread.
class ExportSavePanel {
public:
    // The chosen file's full path; empty when the user cancelled.
    using Answer = std::function<void(const QString &filePath)>;

    virtual ~ExportSavePanel() = default;

    // Returns at once; `answer` is called once, after the user has chosen or
    // cancelled (an overwrite is confirmed before that). `proposedName`
    // fills the name field.
    virtual void beginSheet(const QString &title, const QString &proposedName, Answer answer) = 0;

protected:
    ExportSavePanel() = default;
    ExportSavePanel(const ExportSavePanel &) = default;
    ExportSavePanel &operator=(const ExportSavePanel &) = default;
};
