/*
 * Tests the store returned by LFImageDataFetcher::create. When it opens, it reads and repairs a
 * binary property-list index that maps each hashed key to an entry holding a "D" last-access date
 * and an "L" length. It lays out node files in folders named from the hashed key. When it saves,
 * it evicts nodes by lifetime, count and capacity, and its save trigger, timed by ManualClock,
 * waits for requests to go quiet. The tests also check that the index can be exchanged with
 * Python's plistlib, that unsafe keys are rejected, and how failed writes, removal, metadata,
 * ciphers and concurrent reads during saves behave. Helpers build index contents and poll for
 * conditions.
 */
#include "DataStoreFixture.h"
#include "TimeScale.h"

#include "datastore/LFDataStoreNodeStreamWriter.h"
#include "datastore/LFPropertyList.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// An encoding failure yields an empty byte array, which the tests would then write as an index
// that cannot be read.
QByteArray binaryPlist(const QVariant &value)
{
    return LFPropertyList::binaryDataWithPropertyList(value).value_or(QByteArray());
}

// Shape of one node entry in the index: "D" is the last-access date and "L" the data length as a
// 64-bit unsigned number.
QVariantMap nodeEntry(const QDateTime &date, quint64 length)
{
    return {{QStringLiteral("D"), date}, {QStringLiteral("L"), QVariant::fromValue(length)}};
}

// Polls every 5 ms. done is checked before the deadline on each pass, so a condition that holds at
// the deadline still counts. The limit is stretched by wp::test::scaled, for example 3 s times the
// scale in use.
bool waitFor(const std::function<bool()> &done, std::chrono::milliseconds limit = 3s)
{
    const auto end = std::chrono::steady_clock::now() + wp::test::scaled(limit);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// While a save is pending, the store's trigger looks at the clock at least every
// 50 ms and either saves or waits again; its second look after the clock moved
// shows that it has weighed the new time without saving.
bool triggerWeighedTheTime(const ManualClock &clock)
{
    // Counts the steady-clock reads seen so far and waits for two more, meaning at least one full
    // look has happened after the clock moved.
    const int seen = clock.steadyReads();
    return waitFor([&] { return clock.steadyReads() >= seen + 2; });
}

} // namespace

using DataStore = DataStoreFixture;

// Defaults are version "1.0", an unlimited count (all bits of quint64 set), a capacity of 10485760
// bytes (10 × 1024 × 1024) and an infinite lifetime. Saving a clean new store writes no index
// file.
TEST_F(DataStore, FreshStoreIsEmptyAndWritesNothingUntilSaved)
{
    const auto store = open();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->version(), QStringLiteral("1.0"));
    EXPECT_EQ(store->count(), 0u);
    EXPECT_FALSE(store->dirty());
    EXPECT_EQ(store->maximumCount(), ~quint64(0));
    EXPECT_EQ(store->maximumCapacity(), 10485760u);
    EXPECT_TRUE(std::isinf(store->maximumLifeTime()));
    EXPECT_FALSE(store->nodeExistsForKey(QStringLiteral("abc")));
    EXPECT_FALSE(store->nodeReaderForKey(QStringLiteral("abc")));
    store->synchronizeWaitUntilDone(true);
    EXPECT_FALSE(QFile::exists(indexPath()));
}

// A root that is a file, or that lies under a file, gives no store.
TEST_F(DataStore, RootProblemsGiveNoStore)
{
    writeFile(dir_.path() + QStringLiteral("/file"), "x");
    EXPECT_FALSE(LFImageDataFetcher::create(nullptr, dir_.path() + QStringLiteral("/file"),
                                            QStringLiteral("db"), clock_));
    EXPECT_FALSE(LFImageDataFetcher::create(nullptr, dir_.path() + QStringLiteral("/file/below"),
                                            QStringLiteral("db"), clock_));
    // A missing root is made with its parents.
    EXPECT_TRUE(LFImageDataFetcher::create(nullptr, dir_.path() + QStringLiteral("/a/b/c"),
                                           QStringLiteral("db"), clock_));
}

TEST_F(DataStore, OpeningRaisesOldVersionsAndRepairsTheNodeMap)
{
    // Each case gives index contents and the version and node count expected after opening.
    const struct {
        const char *name;
        QVariantMap index;
        const char *version;
        quint64 count;
    } cases[] = {
        {"older version is raised", {{"V", "0.9"}, {"N", QVariantMap{{"aaaaa", nodeEntry(clock_->now(), 1)}}}}, "1.0", 1},
        {"newer version stays", {{"V", "2.0"}, {"N", QVariantMap()}}, "2.0", 0},
        {"compared by number, not by text", {{"V", "1.10"}}, "1.10", 0},
        {"missing version", {{"N", QVariantMap()}}, "1.0", 0},
        {"version that is not text", {{"V", 3}}, "1.0", 0},
        {"node map that is not a dictionary", {{"V", "1.0"}, {"N", QStringLiteral("x")}}, "1.0", 0},
    };
    // Each case opens a new store on its own temporary directory, so the cases do not share an
    // index.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        writeFile(dir.path() + QStringLiteral("/db"), binaryPlist(c.index));
        const auto store = LFImageDataFetcher::create(nullptr, dir.path(), QStringLiteral("db"), clock_);
        ASSERT_TRUE(store);
        EXPECT_EQ(store->version(), QString::fromLatin1(c.version));
        EXPECT_EQ(store->count(), c.count);
        // Even when "N" is missing or is not a dictionary, the opened store has a node map,
        // replaced by an empty one in those cases.
        ASSERT_TRUE(store->nodeMap());
    }
}

// The data path takes the 32-character hashed key as two folders of two characters each and a
// 28-character file name. Metadata sits beside it with ".meta". A put marks the store dirty and
// sets the access date to the clock's time.
TEST_F(DataStore, KeyAbcLiesUnderTheFoldersOfItsDigest)
{
    const auto store = open();
    ASSERT_TRUE(put(*store, QStringLiteral("abc"), "payload"));
    EXPECT_EQ(store->hashedKeyForKey(QStringLiteral("abc")), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
    const auto reader = store->nodeReaderForKey(QStringLiteral("abc"));
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->dataPath(), root() + QStringLiteral("/90/01/50983cd24fb0d6963f7d28e17f72"));
    EXPECT_EQ(reader->metadataPath(), reader->dataPath() + QStringLiteral(".meta"));
    EXPECT_EQ(fileBytes(reader->dataPath()), QByteArray("payload"));
    EXPECT_EQ(reader->dataLength(), 7u);
    EXPECT_EQ(reader->lastAccessDate(), clock_->now());
    EXPECT_TRUE(store->dirty());
}

// A read 90 s after the write moves the entry's "D" to the current clock time, so reads as well as
// writes count as access for eviction.
TEST_F(DataStore, ReadsTouchTheNodeEntryOfTheIndex)
{
    const auto store = open();
    ASSERT_TRUE(put(*store, QStringLiteral("k"), "1234"));
    clock_->advance(90s);
    EXPECT_EQ(get(*store, QStringLiteral("k")), QByteArray("1234"));
    const LFDictionaryRef entry =
        LFDictionaryFromValue(store->nodeMap()->value(store->hashedKeyForKey(QStringLiteral("k"))));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->value(QStringLiteral("D")).toDateTime(), clock_->now());
}

// Before each put the clock moves 2 s, so nodes listed earlier are older. Eviction removes the
// oldest first until the limits hold. With capacity 100 and nodes c 10, b 50, a 60: 120 drops to
// 110 without c, and to 60 without b, leaving a. Capacity 110 stops after c.
TEST_F(DataStore, SaveEvictsByLifetimeCountAndCapacity)
{
    constexpr double kForever = std::numeric_limits<double>::infinity();
    const struct {
        const char *name;
        quint64 maximumCount;
        quint64 maximumCapacity;
        double maximumLifeTime;
        std::vector<std::pair<const char *, int>> nodesOldestFirst; // key, bytes
        QStringList survivors;
    } cases[] = {
        {"capacity 100 with 60, 50, 10 bytes from newest to oldest", ~quint64(0), 100, kForever,
         {{"c", 10}, {"b", 50}, {"a", 60}}, {"a"}},
        {"capacity reached exactly keeps the node", ~quint64(0), 110, kForever,
         {{"c", 10}, {"b", 50}, {"a", 60}}, {"a", "b"}},
        {"count 3 with five nodes keeps the three newest", 3, 10485760, kForever,
         {{"e", 1}, {"d", 1}, {"c", 1}, {"b", 1}, {"a", 1}}, {"a", "b", "c"}},
        {"count 0 keeps nothing", 0, 10485760, kForever, {{"a", 1}}, {}},
        {"lifetime 1 s removes a node last read 2 s ago", ~quint64(0), 10485760, 1.0,
         {{"old", 1}, {"new", 1}}, {"new"}},
        {"default limits keep everything", ~quint64(0), 10485760, kForever, {{"a", 5}, {"b", 5}}, {"a", "b"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const auto store = LFImageDataFetcher::create(nullptr, dir.path(), QStringLiteral("db"), clock_);
        store->setMaximumCount(c.maximumCount);
        store->setMaximumCapacity(c.maximumCapacity);
        store->setMaximumLifeTime(c.maximumLifeTime);
        for (const auto &[key, bytes] : c.nodesOldestFirst) {
            clock_->advance(2s);
            ASSERT_TRUE(put(*store, QString::fromLatin1(key), QByteArray(bytes, 'x')));
        }
        // Eviction happens only as part of the save, so everything until here is still on disk.
        store->synchronizeWaitUntilDone(true);
        EXPECT_FALSE(store->dirty());

        QStringList kept;
        for (const auto &[key, bytes] : c.nodesOldestFirst) {
            const QString k = QString::fromLatin1(key);
            const QString dataPath = LFDataStorePaths::forHashedKey(dir.path(), store->hashedKeyForKey(k)).dataPath;
            // The index and the disk must agree for every key, whether the node was kept or
            // evicted.
            EXPECT_EQ(store->nodeExistsForKey(k), QFile::exists(dataPath)) << key;
            if (store->nodeExistsForKey(k))
                kept << k;
        }
        kept.sort();
        EXPECT_EQ(kept, c.survivors);
        // Evicted nodes take their emptied folders with them.
        EXPECT_EQ(entriesUnder(dir.path()).size(), 1 + 3 * c.survivors.size());
    }
}

// Requests come at 0 s, 2 s and 4 s. At 4.9 s after the last request the trigger has looked and
// not saved; at 5 s it saves. Afterward a synchronize on a clean store must not leave a save
// pending.
TEST_F(DataStore, BurstOfSynchronizeRequestsGivesOneSaveFiveSecondsAfterTheLast)
{
    auto store = open();
    ASSERT_TRUE(put(*store, QStringLiteral("k"), "data"));
    store->synchronize();
    clock_->advance(2s);
    store->synchronize();
    clock_->advance(2s);
    store->synchronize();
    clock_->advance(4900ms);
    // This confirms the trigger saw the 4.9 s time and chose to wait, so the missing index is not
    // just a trigger that has not woken yet.
    EXPECT_TRUE(triggerWeighedTheTime(*clock_));
    EXPECT_FALSE(QFile::exists(indexPath()));

    clock_->advance(100ms);
    ASSERT_TRUE(waitFor([&] { return QFile::exists(indexPath()); }));
    EXPECT_TRUE(waitFor([&] { return !store->dirty(); }));

    // No second save follows, and a clean store does not ask for one: releasing
    // the store runs a save still pending at once, so none may be left.
    QFile::remove(indexPath());
    clock_->advance(20s);
    store->synchronize();
    clock_->advance(20s);
    // Destroying the store runs any pending save immediately, so a missing index here proves none
    // was pending.
    store.reset();
    EXPECT_FALSE(QFile::exists(indexPath()));
}

// Leaving the scope right after synchronize still writes the index, and a fresh store on the same
// root reads the node back.
TEST_F(DataStore, ReleasingTheStoreRunsTheSaveItWasAskedFor)
{
    {
        const auto store = open();
        ASSERT_TRUE(put(*store, QStringLiteral("k"), "data"));
        store->synchronize();
    }
    ASSERT_TRUE(QFile::exists(indexPath()));
    const auto reopened = open();
    EXPECT_EQ(get(*reopened, QStringLiteral("k")), QByteArray("data"));
}

// The written index must load in Python's plistlib as a binary list, with "D" decoded as a
// datetime and "L" as 5. The expected line holds the fixture clock's start time.
TEST_F(DataStore, SavedIndexIsARealBinaryPropertyList)
{
    if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    const auto store = open();
    ASSERT_TRUE(put(*store, QStringLiteral("abc"), "12345"));
    store->synchronizeWaitUntilDone(true);

    const QString script = QStringLiteral(
        "import plistlib,sys\n"
        "d=plistlib.load(open(sys.argv[1],'rb'),fmt=plistlib.FMT_BINARY)\n"
        "n=d['N']['900150983cd24fb0d6963f7d28e17f72']\n"
        "print(d['V'], type(n['D']).__name__, n['D'].isoformat(), n['L'], len(d['N']))\n");
    // The script goes in double quotes and the index path in single quotes for the shell.
    const QString command = QStringLiteral("python3 -c \"%1\" '%2'").arg(script, indexPath());
    FILE *pipe = popen(command.toLocal8Bit().constData(), "r");
    ASSERT_TRUE(pipe);
    char line[256] = {};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    // pclose returns 0 only when Python exited with status 0, so a failed load fails here even if
    // a line was printed.
    EXPECT_EQ(pclose(pipe), 0);
    ASSERT_TRUE(read);
    EXPECT_EQ(QString::fromUtf8(line).trimmed(), QStringLiteral("1.0 datetime 2026-03-01T12:00:00 5 1"));
}

// Python writes a version "0.9" index with two nodes, one of them without "D". Opening raises the
// version and keeps both nodes; the node without a date is dropped only at the next save.
TEST_F(DataStore, IndexWrittenByAnotherWriterIsRead)
{
    if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    QDir().mkpath(root());
    const QString script = QStringLiteral(
        "import plistlib,sys,datetime\n"
        "n={'abcdef':{'D':datetime.datetime(2026,3,1,11,0,0),'L':3},'bbbbbb':{'L':1}}\n"
        "plistlib.dump({'V':'0.9','N':n},open(sys.argv[1],'wb'),fmt=plistlib.FMT_BINARY)\n");
    ASSERT_EQ(std::system(QStringLiteral("python3 -c \"%1\" '%2'").arg(script, indexPath()).toLocal8Bit().constData()), 0);
    const auto store = open();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->version(), QStringLiteral("1.0"));
    EXPECT_EQ(store->count(), 2u);
    const LFDictionaryRef entry = LFDictionaryFromValue(store->nodeMap()->value(QStringLiteral("abcdef")));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->value(QStringLiteral("D")).toDateTime(), QDateTime(QDate(2026, 3, 1), QTime(11, 0), Qt::UTC));
    EXPECT_EQ(entry->value(QStringLiteral("L")).toULongLong(), 3u);
    // The node without a date goes at the next save.
    store->setDirty();
    store->synchronizeWaitUntilDone(true);
    EXPECT_EQ(store->count(), 1u);
}

// Index keys containing "/" or "..", and keys of four characters, are dropped when the index
// opens, so only "okname" remains. Removing every node then deletes nothing outside the root.
TEST_F(DataStore, TamperedIndexKeysNeverAddressFilesOutsideTheRoot)
{
    QDir().mkpath(root());
    // "../../victim" would lie at root/../ /. / ./victim, that is beside the root.
    const QString victim = dir_.path() + QStringLiteral("/victim");
    writeFile(victim, "keep me");
    const QVariantMap incomplete{{QStringLiteral("L"), 1}};
    writeFile(indexPath(), binaryPlist(QVariantMap{
                               {QStringLiteral("V"), QStringLiteral("1.0")},
                               {QStringLiteral("N"), QVariantMap{{QStringLiteral("../../victim"), incomplete},
                                                                 {QStringLiteral(".."), incomplete},
                                                                 {QStringLiteral("ab/../../../victim"), incomplete},
                                                                 {QStringLiteral("abcd"), incomplete},
                                                                 {QStringLiteral("okname"), incomplete}}}}));
    const auto store = open();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->nodeMap()->keys(), QStringList{QStringLiteral("okname")});
    store->removeNodesNotInKeySet({});
    store->synchronizeWaitUntilDone(true);
    EXPECT_EQ(fileBytes(victim), QByteArray("keep me"));
    EXPECT_EQ(store->count(), 0u);

    // A delegate's hashed key is checked the same way.
    XorCipherDelegate delegate;
    // An identity hash passes keys through unchanged, so the store's own checks, not the digest,
    // must reject them. Writers for unsafe, four-character and empty keys are refused while the
    // five-character "abcde" is accepted.
    delegate.hashKey = [](const QString &key) { return key; };
    const auto delegated = LFImageDataFetcher::create(&delegate, root() + QStringLiteral("2"),
                                                      QStringLiteral("db"), clock_);
    for (const QString &key : {QStringLiteral("../../victim"), QStringLiteral("abcd"), QString()}) {
        EXPECT_FALSE(delegated->nodeWriterForKey(key)) << key.toStdString();
        EXPECT_FALSE(delegated->nodeStreamWriterForKey(key)) << key.toStdString();
        delegated->removeNodeForKey(key);
    }
    EXPECT_TRUE(delegated->nodeWriterForKey(QStringLiteral("abcde")));
    EXPECT_EQ(fileBytes(victim), QByteArray("keep me"));
}

// Bytes that are not a property list, and a list whose root is an array, both open as an empty
// store. The save then moves the old file aside under a "db.plist.unreadable-" name with its bytes
// unchanged.
TEST_F(DataStore, UnreadableIndexIsMovedAsideAndKept)
{
    QDir().mkpath(root());
    for (const QByteArray &bad : {QByteArray("not a property list"), binaryPlist(QVariantList{1, 2})}) {
        SCOPED_TRACE(bad.toStdString());
        writeFile(indexPath(), bad);
        const auto store = open();
        ASSERT_TRUE(store);
        EXPECT_EQ(store->count(), 0u);
        ASSERT_TRUE(put(*store, QStringLiteral("k"), "x"));
        store->synchronizeWaitUntilDone(true);
        const QStringList aside = QDir(root()).entryList({QStringLiteral("db.plist.unreadable-*")});
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(fileBytes(root() + QLatin1Char('/') + aside.first()), bad);
        QFile::remove(root() + QLatin1Char('/') + aside.first());
        clock_->advance(1s);
    }
}

// A directory at the index path makes the write fail, and the store stays dirty so that a later
// save retries. Once the directory is removed, that retry succeeds.
TEST_F(DataStore, FailedIndexWriteLeavesTheStoreDirty)
{
    const auto store = open();
    ASSERT_TRUE(put(*store, QStringLiteral("k"), "x"));
    ASSERT_TRUE(QDir().mkpath(indexPath()));
    store->synchronizeWaitUntilDone(true);
    EXPECT_TRUE(store->dirty());

    ASSERT_TRUE(QDir().rmdir(indexPath()));
    store->synchronizeWaitUntilDone(true);
    EXPECT_FALSE(store->dirty());
    EXPECT_TRUE(QFile::exists(indexPath()));
}

// A directory at the data path makes both the whole and the stream writeData fail. The node stays
// out of the index, the stream's temporary file is deleted and the store stays clean.
TEST_F(DataStore, FailedDataWriteLeavesTheNodeOutOfTheIndex)
{
    const auto store = open();
    const auto writer = store->nodeWriterForKey(QStringLiteral("k"));
    ASSERT_TRUE(writer);
    ASSERT_TRUE(QDir().mkpath(writer->dataPath()));
    EXPECT_FALSE(writer->writeData("data"));
    EXPECT_FALSE(store->nodeExistsForKey(QStringLiteral("k")));

    const auto streamWriter = store->nodeStreamWriterForKey(QStringLiteral("k"));
    ASSERT_TRUE(streamWriter);
    EXPECT_FALSE(streamWriter->writeData("data"));
    EXPECT_FALSE(store->nodeExistsForKey(QStringLiteral("k")));
    EXPECT_FALSE(QFile::exists(streamWriter->temporaryPath()));
    EXPECT_FALSE(store->dirty());
}

// Keys in the set that have no node, such as "unknown", are ignored. Each removed node loses its
// data, its metadata and its emptied first-level folder.
TEST_F(DataStore, RemovalDeletesFilesAndEntries)
{
    const auto store = open();
    for (const char *key : {"a", "b", "c"})
        ASSERT_TRUE(put(*store, QString::fromLatin1(key), key));
    const auto reader = store->nodeReaderForKey(QStringLiteral("b"));
    ASSERT_TRUE(reader->setMetadata(QVariantMap{{QStringLiteral("type"), QStringLiteral("jpeg")}}));
    // The folder path is taken before removal, since the reader is the only handle on where b
    // lived.
    const QString bFolder = reader->firstFolderPath();

    store->removeNodesNotInKeySet({QStringLiteral("a"), QStringLiteral("unknown")});
    EXPECT_EQ(store->count(), 1u);
    EXPECT_TRUE(store->nodeExistsForKey(QStringLiteral("a")));
    EXPECT_FALSE(QFile::exists(reader->dataPath()));
    EXPECT_FALSE(QFile::exists(reader->metadataPath()));
    EXPECT_FALSE(QFile::exists(bFolder));

    store->synchronizeWaitUntilDone(true);
    store->removeNodeForKey(QStringLiteral("a"));
    // Removing a node after a save marks the store dirty again.
    EXPECT_TRUE(store->dirty());
    EXPECT_EQ(store->count(), 0u);
    EXPECT_EQ(entriesUnder(root()), QStringList{QStringLiteral("db.plist")});
}

// A node with no metadata returns an empty optional. Metadata is stored as a binary property list,
// which starts with the "bplist00" header. An invalid QVariant is refused, and setting metadata
// leaves the data length alone.
TEST_F(DataStore, MetadataRoundTripsAsABinaryPropertyList)
{
    const auto store = open();
    ASSERT_TRUE(put(*store, QStringLiteral("k"), "x"));
    const auto reader = store->nodeReaderForKey(QStringLiteral("k"));
    EXPECT_FALSE(reader->metadata());
    const QVariantMap metadata{{QStringLiteral("width"), QVariant::fromValue<quint64>(640)},
                               {QStringLiteral("name"), QStringLiteral("gate")}};
    ASSERT_TRUE(reader->setMetadata(metadata));
    EXPECT_TRUE(fileBytes(reader->metadataPath()).startsWith("bplist00"));
    const auto back = reader->metadata();
    ASSERT_TRUE(back);
    EXPECT_TRUE(LFValuesEqual(*back, metadata));
    EXPECT_EQ(reader->dataLength(), 1u);
    EXPECT_FALSE(reader->setMetadata(QVariant()));
}

// XOR ciphering keeps the data the same size while changing its bytes. Ciphered metadata loses the
// binary property-list header.
TEST_F(DataStore, CipherChangesTheBytesOnDiskAndReadsBackEqual)
{
    XorCipherDelegate delegate;
    {
        const auto store = open(&delegate);
        const QByteArray data = "frame bytes that must not lie on disk in the clear";
        ASSERT_TRUE(put(*store, QStringLiteral("k"), data));
        const auto reader = store->nodeReaderForKey(QStringLiteral("k"));
        const QByteArray onDisk = fileBytes(reader->dataPath());
        EXPECT_EQ(onDisk.size(), data.size());
        EXPECT_NE(onDisk, data);
        EXPECT_EQ(reader->data(), data);

        const QVariantMap metadata{{QStringLiteral("n"), QStringLiteral("v")}};
        ASSERT_TRUE(reader->setMetadata(metadata));
        EXPECT_FALSE(fileBytes(reader->metadataPath()).startsWith("bplist00"));
        EXPECT_TRUE(LFValuesEqual(reader->metadata().value_or(QVariant()), metadata));

        // The metadata salt is the store's and can be changed: the old file then
        // no longer deciphers to a property list.
        store->setMetadataSalt(QStringLiteral("other"));
        // The metadata salt is read at each access, so after the change the old file no longer
        // deciphers into a property list.
        EXPECT_FALSE(reader->metadata());
    }
    EXPECT_EQ(delegate.liveCiphers, 0);
}

// Three threads read the 30 nodes and sometimes write keys w0 to w2 while the main thread forces
// 20 saves. The maximum count of 40 is above 33, so no eviction interferes and the count must end
// at 33: 30 nodes plus one key per thread.
TEST_F(DataStore, ReadsDuringSavesAreSafe)
{
    const auto store = open();
    store->setMaximumCount(40);
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE(put(*store, QString::number(i), QByteArray(16, char('a' + i % 26))));

    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t) {
        readers.emplace_back([&, t] {
            // Each thread starts seven keys further along, so the threads read different keys at
            // the same moment.
            for (int i = 0; !stop; i = (i + 1) % 30) {
                const QString key = QString::number((i + t * 7) % 30);
                // Key n holds 16 copies of the letter 'a' + n % 26, so a read counts only if it
                // returns exactly what was written.
                if (get(*store, key) == QByteArray(16, char('a' + key.toInt() % 26)))
                    ++reads;
                if (i % 5 == 0)
                    put(*store, QStringLiteral("w%1").arg(t), "fresh");
            }
        });
    }
    for (int i = 0; i < 20; ++i) {
        store->setDirty();
        store->synchronizeWaitUntilDone(true);
        clock_->advance(1s);
    }
    stop = true;
    for (auto &reader : readers)
        reader.join();
    EXPECT_GT(reads, 0);
    EXPECT_EQ(store->count(), 33u);
    store->synchronizeWaitUntilDone(true);
    // A new store on the same root must see all 33 nodes, so the saved index was complete.
    EXPECT_EQ(open()->count(), 33u);
}
