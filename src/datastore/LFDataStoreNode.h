#pragma once

#include "datastore/LFDataStorePaths.h"
#include "datastore/LFDynamicClass.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

class LFImageDataFetcher;

// One record of the store: a data file and an optional metadata file under
// the store's root. Its dictionary holds "D" (last access) and "L" (data
// length). Nodes are made by the store; a node keeps its store alive.
class LFDataStoreNode : public LFDynamicClass<LFDataStoreNode>
{
public:
    LFDataStoreNode(std::shared_ptr<LFImageDataFetcher> dataStore, QString key, QString hashedKey,
                    LFDictionaryRef dictionary);

    static void populateDynamicPropertyList(LFDynamicPropertyList &list);

    LFImageDataFetcher &dataStore() const { return *dataStore_; }
    const QString &key() const { return key_; }
    const QString &hashedKey() const { return hashedKey_; }
    const QString &dataPath() const { return paths_.dataPath; }
    const QString &metadataPath() const { return paths_.metadataPath; }
    const QString &firstFolderPath() const { return paths_.firstFolder; }
    const QString &secondFolderPath() const { return paths_.secondFolder; }

    QDateTime lastAccessDate() const;
    void setLastAccessDate(const QDateTime &date);
    quint64 dataLength() const;
    void setDataLength(quint64 length);

    // Deletes the data file, the metadata file, then the two folders when
    // they are empty; stops at the first deletion that fails.
    bool destroy();
    static bool destroyFiles(const LFDataStorePaths &paths);

    // None when there is no metadata file or it cannot be read.
    std::optional<QVariant> metadata();
    bool setMetadata(const QVariant &propertyList);

    // One file through the store's cipher; a null salt is no salt. Both set
    // the last access to now.
    std::optional<QByteArray> privateDatawithPath(const QString &path, const QString &salt);
    bool setPrivateData(const QByteArray &data, const QString &path, const QString &salt);

protected:
    friend class LFImageDataFetcher;
    // Makes the two folder levels; the store drops a node that fails here.
    virtual bool initialize();
    bool makeFolders() const;
    // Undoes initialize() for a node that never wrote anything.
    void removeEmptyFolders() const;

private:
    const std::shared_ptr<LFImageDataFetcher> dataStore_;
    const QString key_;
    const QString hashedKey_;
    const LFDataStorePaths paths_;
};
