/*
 * Gives a store record its file paths, its two dictionary properties, and its reads and writes.
 * Paths are derived once from the store root and hashed key at construction. Every read or write
 * passes bytes through the store's cipher when the store has a delegate, and a successful one
 * stamps the last access with the store's clock. Writes first remake the two folder levels, then
 * replace the file through QSaveFile. Deletion goes from files to folders, so a folder shared with
 * another node survives.
 */
#include "datastore/LFDataStoreNode.h"

#include "datastore/LFImageDataFetcher.h"
#include "datastore/LFImageDataFetcherDelegate.h"
#include "datastore/LFNodeCipher.h"
#include "datastore/LFPropertyList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <filesystem>
#include <system_error>

LFDataStoreNode::LFDataStoreNode(std::shared_ptr<LFImageDataFetcher> dataStore, QString key,
                                 QString hashedKey, LFDictionaryRef dictionary)
    : LFDynamicClass(std::move(dictionary)),
      dataStore_(std::move(dataStore)),
      key_(std::move(key)),
      hashedKey_(std::move(hashedKey)),
      paths_(LFDataStorePaths::forHashedKey(dataStore_->rootPath(), hashedKey_))
{
}

void LFDataStoreNode::populateDynamicPropertyList(LFDynamicPropertyList &list)
{
    LFDynamicValue::populateDynamicPropertyList(list);
    list.addObjCTypeGetterSetterNamed(QStringLiteral("lastAccessDate"), QStringLiteral("D"));
    list.addNSUIntegerTypeGetterSetterNamed(QStringLiteral("dataLength"), QStringLiteral("L"));
}

QDateTime LFDataStoreNode::lastAccessDate() const
{
    return get<QVariant>(QStringLiteral("lastAccessDate")).toDateTime();
}

void LFDataStoreNode::setLastAccessDate(const QDateTime &date)
{
    set<QVariant>(QStringLiteral("lastAccessDate"), date);
}

quint64 LFDataStoreNode::dataLength() const
{
    return get<quint64>(QStringLiteral("dataLength"));
}

void LFDataStoreNode::setDataLength(quint64 length)
{
    set<quint64>(QStringLiteral("dataLength"), length);
}

bool LFDataStoreNode::initialize()
{
    return makeFolders();
}

bool LFDataStoreNode::makeFolders() const
{
    // A non-folder at the second folder's path is refused up front; mkpath also succeeds when the
    // folders already exist.
    const QFileInfo second(paths_.secondFolder);
    if (second.exists() && !second.isDir())
        return false;
    return QDir().mkpath(paths_.secondFolder);
}

void LFDataStoreNode::removeEmptyFolders() const
{
    std::error_code error;
    // The first folder is tried only when the second was removed; remove fails on a non-empty
    // folder, so folders holding other nodes stay.
    if (std::filesystem::remove(LFDataStorePaths::native(paths_.secondFolder), error))
        std::filesystem::remove(LFDataStorePaths::native(paths_.firstFolder), error);
}

bool LFDataStoreNode::destroy()
{
    return destroyFiles(paths_);
}

bool LFDataStoreNode::destroyFiles(const LFDataStorePaths &paths)
{
    namespace fs = std::filesystem;
    std::error_code error;
    // A file that is already gone counts as deleted.
    fs::remove(LFDataStorePaths::native(paths.dataPath), error);
    // Stopping here leaves the metadata file when the data file could not be deleted.
    if (error)
        return false;
    fs::remove(LFDataStorePaths::native(paths.metadataPath), error);
    if (error)
        return false;
    // A folder still in use by another node stays; that is no failure.
    for (const QString &folder : {paths.secondFolder, paths.firstFolder}) {
        // Second folder before first, since the first can only be empty once its child is gone;
        // the first error ends the loop.
        fs::remove(LFDataStorePaths::native(folder), error);
        if (error)
            return error == std::errc::directory_not_empty || error == std::errc::no_such_file_or_directory;
    }
    return true;
}

std::optional<QVariant> LFDataStoreNode::metadata()
{
    // Metadata uses the store's metadata salt; data files are read with a null salt.
    const auto bytes = privateDatawithPath(paths_.metadataPath, dataStore_->metadataSalt());
    if (!bytes)
        return std::nullopt;
    return LFPropertyList::propertyListWithData(*bytes, LFPropertyList::Containers::Immutable);
}

bool LFDataStoreNode::setMetadata(const QVariant &propertyList)
{
    const auto bytes = LFPropertyList::binaryDataWithPropertyList(propertyList);
    // A property list that cannot be serialized fails here without touching the file.
    return bytes && setPrivateData(*bytes, paths_.metadataPath, dataStore_->metadataSalt());
}

std::optional<QByteArray> LFDataStoreNode::privateDatawithPath(const QString &path, const QString &salt)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    // A read that ends in error gives none rather than partial bytes.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    if (LFImageDataFetcherDelegate *delegate = dataStore_->delegate())
        bytes = LFNodeCipher(*dataStore_, *delegate, key_, salt).transform(bytes);
    // Only a successful read stamps the access date.
    setLastAccessDate(dataStore_->clock().now());
    return bytes;
}

bool LFDataStoreNode::setPrivateData(const QByteArray &data, const QString &path, const QString &salt)
{
    QByteArray bytes = data;
    if (LFImageDataFetcherDelegate *delegate = dataStore_->delegate())
        bytes = LFNodeCipher(*dataStore_, *delegate, key_, salt).transform(data);
    // Made again in case another node's removal took the empty folders away.
    if (!makeFolders())
        return false;
    // QSaveFile writes aside and only commit() replaces the target, so a failed or short write
    // leaves the old file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return false;
    setLastAccessDate(dataStore_->clock().now());
    return true;
}
