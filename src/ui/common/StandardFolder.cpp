/*
 * Creates the writable standard folder, with any missing parents, and returns it; when the path is
 * empty or cannot be created, it returns the home folder.
 */
#include "ui/common/StandardFolder.h"

#include <QDir>

QString StandardFolder::existingOrHome(QStandardPaths::StandardLocation location)
{
    const QString folder = QStandardPaths::writableLocation(location);
    if (!folder.isEmpty() && QDir().mkpath(folder))
        return folder;
    return QDir::homePath();
}
