#pragma once

#include <QString>

#include <filesystem>

// Where a node's files lie under the store's root:
// root/<hashed key chars 1-2>/<chars 3-4>/<rest>, plus "<rest>.meta".
struct LFDataStorePaths {
    QString firstFolder;
    QString secondFolder;
    QString dataPath;
    QString metadataPath;

    // A hashed key becomes part of paths that are written and deleted, and it
    // may come from the index file or a delegate: only plain names of ASCII
    // letters and digits long enough to leave a file name after the two
    // folder levels (five or more) are accepted.
    static bool isPlainHashedKey(const QString &hashedKey);
    // Callers check isPlainHashedKey first.
    static LFDataStorePaths forHashedKey(const QString &rootPath, const QString &hashedKey);

    static std::filesystem::path native(const QString &path);
};
