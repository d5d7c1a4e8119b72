#include "datastore/LFDataStorePaths.h"

#include <QFile>

bool LFDataStorePaths::isPlainHashedKey(const QString &hashedKey)
{
    // Two characters for each folder level and at least one for the file name.
    if (hashedKey.size() < 5)
        return false;
    for (const QChar c : hashedKey) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z')))
            return false;
    }
    return true;
}

LFDataStorePaths LFDataStorePaths::forHashedKey(const QString &rootPath, const QString &hashedKey)
{
    LFDataStorePaths paths;
    // Example: root /r and key abcdef give /r/ab, /r/ab/cd, /r/ab/cd/ef and /r/ab/cd/ef.meta.
    paths.firstFolder = rootPath + QLatin1Char('/') + hashedKey.left(2);
    paths.secondFolder = paths.firstFolder + QLatin1Char('/') + hashedKey.mid(2, 2);
    paths.dataPath = paths.secondFolder + QLatin1Char('/') + hashedKey.mid(4);
    paths.metadataPath = paths.dataPath + QStringLiteral(".meta");
    return paths;
}

std::filesystem::path LFDataStorePaths::native(const QString &path)
{
    // encodeName yields the file system's 8-bit encoding, so non-ASCII paths survive conversion.
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}
