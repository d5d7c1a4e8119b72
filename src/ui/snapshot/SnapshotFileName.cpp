/*
 * Decides the written file name and its image format from the name typed in the dialog.
 */
#include "ui/snapshot/SnapshotFileName.h"

#include <QFileInfo>

namespace {

bool endsInPictureSuffix(const QString &name)
{
    for (const QLatin1String suffix : {QLatin1String(".jpg"), QLatin1String(".jpeg"), QLatin1String(".png")}) {
        // The name must be longer than the suffix, so ".png" alone gets ".jpg" added and becomes
        // ".png.jpg".
        if (name.size() > suffix.size() && name.endsWith(suffix, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace

QString SnapshotFileName::fileToWrite(const QString &typedName)
{
    return endsInPictureSuffix(typedName) ? typedName : typedName + QStringLiteral(".jpg");
}

QByteArray SnapshotFileName::formatOf(const QString &fileName)
{
    // Only a png suffix gives PNG; ".jpeg", ".jpg" and anything else give JPEG.
    return QFileInfo(fileName).suffix().compare(QLatin1String("png"), Qt::CaseInsensitive) == 0
        ? QByteArrayLiteral("png")
        : QByteArrayLiteral("jpg");
}
