#pragma once

#include <QByteArray>
#include <QString>

// The file a name typed into the snapshot's save dialog stands for. A name
// that already ends in a picture suffix (".jpg", ".jpeg" or ".png", in any
// case) is the file as typed, written in that format; any other name gets
// ".jpg" and is written as JPEG. The dialog's replace question and the
// manager's writing both go by it, so the file asked about is the one written.
class SnapshotFileName {
public:
    static QString fileToWrite(const QString &typedName);
    // The image format of a file named by fileToWrite(): "png" or "jpg".
    static QByteArray formatOf(const QString &fileName);
};
