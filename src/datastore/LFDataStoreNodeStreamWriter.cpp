/*
 * Streams a node's data into a temporary file in the store root, ciphering each chunk, then
 * renames it onto the data file. The mutex guards stream_ and failed_ across appending, ending,
 * aborting and destruction; abortLocked expects the lock held and the stream present. Calls go in
 * the order initialize, any appends, then one endWriting or abortWriting; after either, stream_ is
 * null and further calls return false or do nothing.
 */
#include "datastore/LFDataStoreNodeStreamWriter.h"

#include "datastore/LFImageDataFetcher.h"
#include "datastore/LFNodeCipher.h"

#include <QDebug>
#include <QFileInfo>
#include <QUuid>

#include <filesystem>
#include <system_error>

LFDataStoreNodeStreamWriter::~LFDataStoreNodeStreamWriter()
{
    // Releasing an unfinished writer aborts it, removing its temporary file and empty folders.
    std::lock_guard lock(mutex_);
    if (stream_)
        abortLocked();
}

bool LFDataStoreNodeStreamWriter::initialize()
{
    if (!LFDataStoreNode::initialize())
        return false;
    // Inside the root: the final move is then a rename on one file system.
    temporaryPath_ = dataStore().rootPath() + QLatin1Char('/')
                     + QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (LFImageDataFetcherDelegate *delegate = dataStore().delegate())
        cipher_ = std::make_unique<LFNodeCipher>(dataStore(), *delegate, key(), QString());
    stream_ = std::make_unique<QFile>(temporaryPath_);
    // NewOnly refuses an existing file, so the writer never writes into a file it did not create.
    if (!stream_->open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        stream_.reset();
        // Undoes the folders the base initialize made.
        removeEmptyFolders();
        return false;
    }
    return true;
}

bool LFDataStoreNodeStreamWriter::appendData(const QByteArray &data)
{
    std::lock_guard lock(mutex_);
    if (!stream_ || failed_)
        return false;
    const QByteArray bytes = cipher_ ? cipher_->transform(data) : data;
    if (stream_->write(bytes) != bytes.size()) {
        // Sticky: later appends are refused and endWriting aborts.
        failed_ = true;
        return false;
    }
    return true;
}

bool LFDataStoreNodeStreamWriter::endWriting()
{
    std::lock_guard lock(mutex_);
    if (!stream_)
        return false;
    stream_->close();
    const bool written = !failed_ && stream_->error() == QFileDevice::NoError;
    std::error_code error;
    // Folders are remade in case another node's removal took them; the rename replaces any
    // existing data file.
    if (written && makeFolders())
        std::filesystem::rename(LFDataStorePaths::native(temporaryPath_), LFDataStorePaths::native(dataPath()),
                                error);
    if (!written || error) {
        qWarning().noquote() << QStringLiteral("Data store node cannot be written: %1").arg(hashedKey());
        abortLocked();
        return false;
    }
    // Reset only on success; the failure path above closes and deletes through abortLocked.
    stream_.reset();
    // The recorded length is the size on disk after the rename.
    setDataLength(quint64(QFileInfo(dataPath()).size()));
    setLastAccessDate(dataStore().clock().now());
    dataStore().insertNode(*this);
    return true;
}

void LFDataStoreNodeStreamWriter::abortWriting()
{
    std::lock_guard lock(mutex_);
    if (stream_)
        abortLocked();
}

void LFDataStoreNodeStreamWriter::abortLocked()
{
    stream_->close();
    stream_.reset();
    QFile::remove(temporaryPath_);
    removeEmptyFolders();
}

bool LFDataStoreNodeStreamWriter::writeData(const QByteArray &data)
{
    if (!appendData(data)) {
        // A failed append leaves no trace before returning.
        abortWriting();
        return false;
    }
    return endWriting();
}
