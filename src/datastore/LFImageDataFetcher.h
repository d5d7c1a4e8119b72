#pragma once

#include "datastore/LFClock.h"
#include "datastore/LFDynamicClass.h"

#include <QSet>
#include <QString>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

class LFDataStoreNode;
class LFDataStoreNodeReader;
class LFDataStoreNodeStreamReader;
class LFDataStoreNodeStreamWriter;
class LFDataStoreNodeWriter;
class LFDelayedTrigger;
class LFImageDataFetcherDelegate;
class LFSerialOperationQueue;

// An on-disk store of binary nodes addressed by text keys, with count, size
// and age limits. Its dictionary is the index: "V" the version text, "N" the
// node map (hashed key -> node dictionary with "D" last access and "L" data
// length). The index reaches the disk only through synchronize(), which saves
// it 5 s after the last request on the store's save queue. Safe to use from
// several threads.
class LFImageDataFetcher : public LFDynamicClass<LFImageDataFetcher>,
                           public std::enable_shared_from_this<LFImageDataFetcher>
{
public:
    static constexpr std::chrono::milliseconds kSynchronizeDelay{5000};
    static constexpr quint64 kDefaultMaximumCapacity = 10485760;

    // None (and a log line) when the root folder cannot be made or is a file,
    // or when an unreadable index file cannot be moved aside. The delegate is
    // optional and not owned; it must outlive the store.
    static std::shared_ptr<LFImageDataFetcher> create(LFImageDataFetcherDelegate *delegate,
                                                      const QString &rootPath,
                                                      const QString &databaseFilename,
                                                      std::shared_ptr<const LFClock> clock = LFClock::system());
    // Runs a save that synchronize() asked for and that has not run yet.
    ~LFImageDataFetcher() override;

    static void populateDynamicPropertyList(LFDynamicPropertyList &list);

    LFImageDataFetcherDelegate *delegate() const { return delegate_; }
    const QString &rootPath() const { return rootPath_; }
    const QString &databasePath() const { return databasePath_; }
    const LFClock &clock() const { return *clock_; }

    quint64 maximumCount() const { return maximumCount_; }
    void setMaximumCount(quint64 count) { maximumCount_ = count; }
    quint64 maximumCapacity() const { return maximumCapacity_; }
    void setMaximumCapacity(quint64 bytes) { maximumCapacity_ = bytes; }
    // Seconds; infinity means no limit.
    double maximumLifeTime() const { return maximumLifeTime_; }
    void setMaximumLifeTime(double seconds) { maximumLifeTime_ = seconds; }
    // The salt the cipher gets for metadata files.
    QString metadataSalt() const;
    void setMetadataSalt(const QString &salt);

    QString version() const;
    LFDictionaryRef nodeMap() const;
    quint64 count() const;

    // The default hashed key is the MD5 of the key's UTF-8 bytes in hex; with
    // a delegate it is the delegate's. Null when the result is not a plain
    // name (see LFDataStorePaths): such a key has no node.
    QString hashedKeyForKey(const QString &key);
    bool nodeExistsForKey(const QString &key);

    // Readers share the node's dictionary with the index; none when the key
    // is not in it or the node's folders cannot be made.
    std::unique_ptr<LFDataStoreNodeReader> nodeReaderForKey(const QString &key);
    std::unique_ptr<LFDataStoreNodeStreamReader> nodeStreamReaderForKey(const QString &key);
    // Writers start with a fresh dictionary that enters the index when their
    // write completes.
    std::unique_ptr<LFDataStoreNodeWriter> nodeWriterForKey(const QString &key);
    std::unique_ptr<LFDataStoreNodeStreamWriter> nodeStreamWriterForKey(const QString &key);

    void removeNodeForKey(const QString &key);
    void removeNodesNotInKeySet(const QSet<QString> &keys);
    // Enters a node of this store under its hashed key; marks the store dirty
    // in every case.
    void insertNode(const LFDataStoreNode &node);

    bool dirty() const;
    void setDirty();
    // When dirty: a save 5 s after the last call.
    void synchronize();
    // With wait and a dirty store: saves at once and returns when done.
    void synchronizeWaitUntilDone(bool wait);

private:
    LFImageDataFetcher(LFImageDataFetcherDelegate *delegate, QString rootPath, QString databasePath,
                       std::shared_ptr<const LFClock> clock);
    bool loadIndex();
    LFDictionaryRef nodeMapLocked();
    template <class Node>
    std::unique_ptr<Node> makeNode(const QString &key, const QString &hashedKey, LFDictionaryRef dictionary);
    // A node over the key's index entry; null when the key has none.
    template <class Node>
    std::unique_ptr<Node> existingNode(const QString &key);
    void removeEntryLocked(const LFDictionaryRef &map, const QString &hashedKey);
    void scheduleSynchronize();
    void runSynchronize();

    LFImageDataFetcherDelegate *const delegate_;
    const QString rootPath_;
    const QString databasePath_;
    const std::shared_ptr<const LFClock> clock_;
    std::atomic<quint64> maximumCount_{~quint64(0)};
    std::atomic<quint64> maximumCapacity_{kDefaultMaximumCapacity};
    std::atomic<double> maximumLifeTime_;

    mutable std::mutex saltMutex_;
    QString metadataSalt_;

    // Held for every change of the node map and for the save; guards dirty_.
    mutable std::mutex indexMutex_;
    bool dirty_ = false;

    // Last, so that they stop (running what is pending) while the rest stands.
    std::unique_ptr<LFSerialOperationQueue> operationQueue_;
    std::unique_ptr<LFDelayedTrigger> synchronizeTrigger_;
};
