/*
 * Keeps an on-disk store of nodes under a root folder, with an index file that maps hashed keys to
 * per-node dictionaries. create builds the store inside a shared_ptr, which makeNode needs for
 * shared_from_this, and loads the index into the object's dynamic dictionary. Readers receive the
 * index's own entry dictionaries, and insertNode stores a writer's dictionary back; changes set
 * the dirty flag under indexMutex_. synchronize defers a save through the delayed trigger onto the
 * serial queue, where runSynchronize prunes entries by validity, age, count and total length and
 * then writes the index.
 */
#include "datastore/LFImageDataFetcher.h"

#include "datastore/LFDataStoreNodeReader.h"
#include "datastore/LFDataStoreNodeStreamReader.h"
#include "datastore/LFDataStoreNodeStreamWriter.h"
#include "datastore/LFDataStoreNodeWriter.h"
#include "datastore/LFDelayedTrigger.h"
#include "datastore/LFImageDataFetcherDelegate.h"
#include "datastore/LFNodeCipher.h"
#include "datastore/LFPropertyList.h"
#include "datastore/LFSerialOperationQueue.h"
#include "datastore/MD5HexString.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <system_error>
#include <vector>

namespace {

const QString kVersionKey = QStringLiteral("V");
const QString kNodeMapKey = QStringLiteral("N");
// On load, versions that are not strings or that compare below this one are raised to it.
const QString kCurrentVersion = QStringLiteral("1.0");
const QString kDefaultMetadataSalt = QStringLiteral("LFDataStoreNodeMetadata");

void log(const QString &line)
{
    qWarning().noquote() << line;
}

// Compares version texts the way people read them: runs of digits by value
// ("1.10" after "1.9"), everything else character by character.
int compareNumerically(const QString &a, const QString &b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            const qsizetype startA = i;
            const qsizetype startB = j;
            while (i < a.size() && a[i].isDigit())
                ++i;
            while (j < b.size() && b[j].isDigit())
                ++j;
            QString runA = a.mid(startA, i - startA);
            QString runB = b.mid(startB, j - startB);
            // Leading zeros are dropped, so "007" and "7" compare equal. A longer run is then the
            // larger number, so "10" beats "9", and runs of equal length compare as text.
            while (runA.size() > 1 && runA.front() == QLatin1Char('0'))
                runA.remove(0, 1);
            while (runB.size() > 1 && runB.front() == QLatin1Char('0'))
                runB.remove(0, 1);
            if (runA.size() != runB.size())
                return runA.size() < runB.size() ? -1 : 1;
            if (const int c = runA.compare(runB))
                return c < 0 ? -1 : 1;
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j] ? -1 : 1;
        ++i;
        ++j;
    }
    // When one side runs out while the text so far is equal, the shorter sorts first: "1.0" comes
    // before "1.0.1".
    if (i < a.size())
        return 1;
    return j < b.size() ? -1 : 0;
}

} // namespace

// Logs and returns nullptr when the root cannot be made or is not a folder, or when loadIndex
// refuses the index.
std::shared_ptr<LFImageDataFetcher> LFImageDataFetcher::create(LFImageDataFetcherDelegate *delegate,
                                                               const QString &rootPath,
                                                               const QString &databaseFilename,
                                                               std::shared_ptr<const LFClock> clock)
{
    const QFileInfo root(rootPath);
    if (!root.exists()) {
        std::error_code error;
        std::filesystem::create_directories(LFDataStorePaths::native(rootPath), error);
        if (error) {
            log(QStringLiteral("Data store path cannot be created: %1, error: %2")
                    .arg(rootPath, QString::fromStdString(error.message())));
            return nullptr;
        }
    } else if (!root.isDir()) {
        log(QStringLiteral("Data store path exists, but is not a directory: %1").arg(rootPath));
        return nullptr;
    }
    std::shared_ptr<LFImageDataFetcher> store(new LFImageDataFetcher(
        delegate, rootPath, rootPath + QLatin1Char('/') + databaseFilename, std::move(clock)));
    if (!store->loadIndex())
        return nullptr;
    return store;
}

// The trigger's action only queues a save, so the index is written on the queue's thread.
LFImageDataFetcher::LFImageDataFetcher(LFImageDataFetcherDelegate *delegate, QString rootPath,
                                       QString databasePath, std::shared_ptr<const LFClock> clock)
    : delegate_(delegate),
      rootPath_(std::move(rootPath)),
      databasePath_(std::move(databasePath)),
      clock_(std::move(clock)),
      maximumLifeTime_(std::numeric_limits<double>::infinity()),
      metadataSalt_(kDefaultMetadataSalt),
      operationQueue_(std::make_unique<LFSerialOperationQueue>()),
      synchronizeTrigger_(std::make_unique<LFDelayedTrigger>(clock_, kSynchronizeDelay,
                                                             [this] { scheduleSynchronize(); }))
{
}

LFImageDataFetcher::~LFImageDataFetcher()
{
    // The trigger hands a pending save to the queue, which runs it before stopping.
    synchronizeTrigger_.reset();
    // Both are stopped explicitly and in this order while the rest of the object is intact,
    // because a last queued save still uses indexMutex_, the clock and the index.
    operationQueue_.reset();
}

// The index dictionary exposes its version and its node map as object accessors over the keys "V"
// and "N".
void LFImageDataFetcher::populateDynamicPropertyList(LFDynamicPropertyList &list)
{
    LFDynamicValue::populateDynamicPropertyList(list);
    list.addObjCTypeGetterSetterNamed(QStringLiteral("version"), kVersionKey);
    list.addObjCTypeGetterSetterNamed(QStringLiteral("nodeMap"), kNodeMapKey);
}

// A missing file yields a fresh index at the current version. A file that cannot be opened or
// parsed into a dictionary is renamed aside with a millisecond timestamp. Loading fails only when
// that rename fails.
bool LFImageDataFetcher::loadIndex()
{
    const QFileInfo file(databasePath_);
    LFDictionaryRef index;
    if (file.exists() && !file.isDir()) {
        QFile source(databasePath_);
        std::optional<QVariant> contents;
        if (source.open(QIODevice::ReadOnly))
            contents = LFPropertyList::propertyListWithData(source.readAll(), LFPropertyList::Containers::Mutable);
        // The top level must come out as an LFDictionaryRef; a plain map or any other value counts
        // as unreadable.
        index = contents ? LFDictionaryFromValue(*contents) : nullptr;
        if (!index) {
            // Kept for whoever wants to look at it; the next save must not overwrite it.
            const QString aside = databasePath_ + QStringLiteral(".unreadable-")
                                  + QString::number(clock_->now().toMSecsSinceEpoch());
            if (!QFile::rename(databasePath_, aside)) {
                log(QStringLiteral("Data store index cannot be read or moved aside: %1").arg(databasePath_));
                return false;
            }
            log(QStringLiteral("Data store index cannot be read, moved aside to: %1").arg(aside));
        }
    }
    if (!index)
        index = LFDictionary::create({{kVersionKey, kCurrentVersion}});

    const QVariant version = index->value(kVersionKey);
    // A newer version such as "1.2" is left as it is.
    if (version.typeId() != QMetaType::QString || compareNumerically(version.toString(), kCurrentVersion) < 0)
        index->setValue(kVersionKey, kCurrentVersion);

    LFDictionaryRef map = LFDictionaryFromValue(index->value(kNodeMapKey));
    if (!map) {
        map = LFDictionary::create();
        index->setValue(kNodeMapKey, LFDictionaryValue(map));
    }
    // keys() returns a copy, so entries can be removed inside the loop. Any key that fails
    // isPlainHashedKey, or whose value is not a dictionary, is dropped.
    for (const QString &hashedKey : map->keys()) {
        if (!LFDataStorePaths::isPlainHashedKey(hashedKey) || !LFDictionaryFromValue(map->value(hashedKey))) {
            log(QStringLiteral("Data store index entry refused: %1").arg(hashedKey));
            map->removeValue(hashedKey);
        }
    }
    setDictionary(index);
    return true;
}

QString LFImageDataFetcher::metadataSalt() const
{
    std::lock_guard lock(saltMutex_);
    return metadataSalt_;
}

void LFImageDataFetcher::setMetadataSalt(const QString &salt)
{
    std::lock_guard lock(saltMutex_);
    metadataSalt_ = salt;
}

QString LFImageDataFetcher::version() const
{
    return get<QVariant>(QStringLiteral("version")).toString();
}

LFDictionaryRef LFImageDataFetcher::nodeMap() const
{
    return LFDictionaryFromValue(get<QVariant>(QStringLiteral("nodeMap")));
}

quint64 LFImageDataFetcher::count() const
{
    const LFDictionaryRef map = nodeMap();
    return map ? quint64(map->count()) : 0;
}

// Callers hold indexMutex_. A map that is missing or is not a dictionary is replaced by an empty
// one stored back in the index, so the result is never null.
LFDictionaryRef LFImageDataFetcher::nodeMapLocked()
{
    // Someone may have replaced the map through the dynamic setter.
    LFDictionaryRef map = nodeMap();
    if (!map) {
        map = LFDictionary::create();
        dictionary()->setValue(kNodeMapKey, LFDictionaryValue(map));
    }
    return map;
}

QString LFImageDataFetcher::hashedKeyForKey(const QString &key)
{
    // Without a delegate, the key's UTF-8 bytes are hashed to MD5 hex. A refused key comes back as
    // a null QString, which callers test with isNull.
    const QString hashedKey = delegate_ ? delegate_->dataStore(*this, key) : MD5HexString(key.toUtf8());
    if (!LFDataStorePaths::isPlainHashedKey(hashedKey)) {
        log(QStringLiteral("Data store hashed key refused: %1").arg(hashedKey));
        return {};
    }
    return hashedKey;
}

bool LFImageDataFetcher::nodeExistsForKey(const QString &key)
{
    const QString hashedKey = hashedKeyForKey(key);
    if (hashedKey.isNull())
        return false;
    std::lock_guard lock(indexMutex_);
    return nodeMapLocked()->contains(hashedKey);
}

template <class Node>
std::unique_ptr<Node> LFImageDataFetcher::makeNode(const QString &key, const QString &hashedKey,
                                                   LFDictionaryRef dictionary)
{
    auto node = std::make_unique<Node>(shared_from_this(), key, hashedKey, std::move(dictionary));
    // A node whose initialize() fails is discarded, and nullptr is returned.
    if (!static_cast<LFDataStoreNode &>(*node).initialize())
        return nullptr;
    return node;
}

template <class Node>
std::unique_ptr<Node> LFImageDataFetcher::existingNode(const QString &key)
{
    const QString hashedKey = hashedKeyForKey(key);
    if (hashedKey.isNull())
        return nullptr;
    LFDictionaryRef entry;
    {
        std::lock_guard lock(indexMutex_);
        // The entry is looked up under the lock, and the node is built after the lock is released,
        // so initialize() never runs with indexMutex_ held. The entry dictionary itself, not a
        // copy, is handed to the node.
        entry = LFDictionaryFromValue(nodeMapLocked()->value(hashedKey));
    }
    return entry ? makeNode<Node>(key, hashedKey, std::move(entry)) : nullptr;
}

std::unique_ptr<LFDataStoreNodeReader> LFImageDataFetcher::nodeReaderForKey(const QString &key)
{
    return existingNode<LFDataStoreNodeReader>(key);
}

std::unique_ptr<LFDataStoreNodeStreamReader> LFImageDataFetcher::nodeStreamReaderForKey(const QString &key)
{
    return existingNode<LFDataStoreNodeStreamReader>(key);
}

std::unique_ptr<LFDataStoreNodeWriter> LFImageDataFetcher::nodeWriterForKey(const QString &key)
{
    const QString hashedKey = hashedKeyForKey(key);
    // Writers start from an empty dictionary and reach the index only through insertNode.
    return hashedKey.isNull() ? nullptr : makeNode<LFDataStoreNodeWriter>(key, hashedKey, LFDictionary::create());
}

std::unique_ptr<LFDataStoreNodeStreamWriter> LFImageDataFetcher::nodeStreamWriterForKey(const QString &key)
{
    const QString hashedKey = hashedKeyForKey(key);
    return hashedKey.isNull() ? nullptr
                              : makeNode<LFDataStoreNodeStreamWriter>(key, hashedKey, LFDictionary::create());
}

void LFImageDataFetcher::removeEntryLocked(const LFDictionaryRef &map, const QString &hashedKey)
{
    // The entry is dropped even if its files could not be deleted; that failure is only logged.
    if (!LFDataStoreNode::destroyFiles(LFDataStorePaths::forHashedKey(rootPath_, hashedKey)))
        log(QStringLiteral("Data store node files cannot be deleted: %1").arg(hashedKey));
    map->removeValue(hashedKey);
}

void LFImageDataFetcher::removeNodeForKey(const QString &key)
{
    const QString hashedKey = hashedKeyForKey(key);
    if (hashedKey.isNull())
        return;
    std::lock_guard lock(indexMutex_);
    removeEntryLocked(nodeMapLocked(), hashedKey);
    dirty_ = true;
}

void LFImageDataFetcher::removeNodesNotInKeySet(const QSet<QString> &keys)
{
    QSet<QString> kept;
    // A refused key adds a null string here, which matches no plain hashed key.
    for (const QString &key : keys)
        kept.insert(hashedKeyForKey(key));
    std::lock_guard lock(indexMutex_);
    const LFDictionaryRef map = nodeMapLocked();
    for (const QString &hashedKey : map->keys()) {
        if (!kept.contains(hashedKey))
            removeEntryLocked(map, hashedKey);
    }
    dirty_ = true;
}

void LFImageDataFetcher::insertNode(const LFDataStoreNode &node)
{
    std::lock_guard lock(indexMutex_);
    // Only nodes of this store with a plain hashed key are recorded, each replacing any entry
    // under that key; the dirty flag is set either way.
    if (&node.dataStore() == this && LFDataStorePaths::isPlainHashedKey(node.hashedKey()))
        nodeMapLocked()->setValue(node.hashedKey(), LFDictionaryValue(node.dictionary()));
    dirty_ = true;
}

bool LFImageDataFetcher::dirty() const
{
    std::lock_guard lock(indexMutex_);
    return dirty_;
}

void LFImageDataFetcher::setDirty()
{
    std::lock_guard lock(indexMutex_);
    dirty_ = true;
}

void LFImageDataFetcher::synchronize()
{
    // Each call made while the store is dirty pushes the save back by the trigger's delay, so a
    // burst of changes leads to one save.
    if (dirty())
        synchronizeTrigger_->restart();
}

void LFImageDataFetcher::synchronizeWaitUntilDone(bool wait)
{
    if (!wait) {
        synchronize();
        return;
    }
    if (!dirty())
        return;
    // Waiting bypasses the delay: the save is queued directly, and the call blocks until it and
    // all earlier queued operations finish.
    scheduleSynchronize();
    operationQueue_->waitUntilAllOperationsAreFinished();
}

void LFImageDataFetcher::scheduleSynchronize()
{
    operationQueue_->addOperation([this] { runSynchronize(); });
}

void LFImageDataFetcher::runSynchronize()
{
    struct Candidate {
        QString hashedKey;
        QDateTime date;
        quint64 length;
    };

    // The index lock is held for the whole pass, so insertions and removals wait until pruning and
    // saving are done.
    std::lock_guard lock(indexMutex_);
    const LFDictionaryRef map = nodeMapLocked();
    const QDateTime now = clock_->now();
    const double lifeTime = maximumLifeTime_;
    QStringList removals;
    std::vector<Candidate> candidates;
    for (const QString &hashedKey : map->keys()) {
        const LFDictionaryRef entry = LFDictionaryFromValue(map->value(hashedKey));
        const QVariant date = entry ? entry->value(QStringLiteral("D")) : QVariant();
        const QVariant length = entry ? entry->value(QStringLiteral("L")) : QVariant();
        // An entry without a date under "D", or without a length under "L" that converts to
        // quint64, is removed.
        if (date.typeId() != QMetaType::QDateTime || !length.canConvert<quint64>()) {
            removals << hashedKey;
            continue;
        }
        const QDateTime lastAccess = date.toDateTime();
        // With a lifetime of 3600 seconds, an entry last accessed two hours ago (7200 s) is
        // removed. The default infinite lifetime disables this test.
        if (std::isfinite(lifeTime) && double(lastAccess.msecsTo(now)) / 1000.0 > lifeTime) {
            removals << hashedKey;
            continue;
        }
        candidates.push_back({hashedKey, lastAccess, length.toULongLong()});
    }

    // Candidates are sorted newest first, so the oldest are dropped when a limit is hit.
    // stable_sort keeps the map's key order among equal dates.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate &a, const Candidate &b) { return a.date > b.date; });
    const quint64 countLimit = maximumCount_;
    const quint64 capacity = maximumCapacity_;
    quint64 position = 0;
    quint64 total = 0;
    bool cutting = false;
    // Once cutting starts, every older candidate is removed too. With a count limit of 2, a
    // capacity of 80 and lengths 40, 50, 30 from the newest on, the total reaches 90 at the
    // second, so the second and third go. With a capacity of 100 instead, the first two stay and
    // the third is dropped by count.
    for (const Candidate &candidate : candidates) {
        ++position;
        if (!cutting && position > countLimit)
            cutting = true;
        if (!cutting) {
            total += candidate.length;
            cutting = total > capacity;
        }
        if (cutting)
            removals << candidate.hashedKey;
    }

    for (const QString &hashedKey : std::as_const(removals)) {
        log(QStringLiteral("removing: %1").arg(hashedKey));
        removeEntryLocked(map, hashedKey);
    }

    // The whole index, version and node map, is serialized. QSaveFile replaces the file only on
    // commit, so a failed save leaves the old index in place.
    const auto bytes = LFPropertyList::binaryDataWithPropertyList(LFDictionaryValue(dictionary()));
    QSaveFile file(databasePath_);
    const bool saved = bytes && file.open(QIODevice::WriteOnly) && file.write(*bytes) == bytes->size()
                       && file.commit();
    if (!saved)
        log(QStringLiteral("Data store index cannot be written: %1").arg(databasePath_));
    // A failed save keeps the store dirty, so a later synchronize tries again.
    dirty_ = !saved;
}
