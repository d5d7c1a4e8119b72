#pragma once

#include <QStandardPaths>
#include <QString>

// Where a save dialog opens: one of the user's standard folders (movies,
// pictures), made when it is missing, or the home folder when it cannot be
// made, so that the file the dialog proposes can be written.
class StandardFolder {
public:
    static QString existingOrHome(QStandardPaths::StandardLocation location);
};
