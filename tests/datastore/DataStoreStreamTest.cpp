/*
 * Tests for reading and writing one store node as a stream rather than as a whole record. A reader
 * is pulled in chunks until it reports AtEnd. A data file that is shorter than the node yields the
 * bytes that remain and then reports Error. A missing data file leaves the reader NotOpen. When a
 * reader is scheduled on a thread, it calls its delegate from that thread's event loop, and
 * ChunkCollector records what those calls deliver. A stream writer fills a temporary file in the
 * store root and makes it the node only on endWriting. Ciphers must round-trip across any
 * chunking.
 */
#include "DataStoreFixture.h"

#include "datastore/LFDataStoreNodeStreamReader.h"
#include "datastore/LFDataStoreNodeStreamReaderDelegate.h"
#include "datastore/LFDataStoreNodeStreamWriter.h"

#include "EventLoop.h"

#include <QDir>
#include <QThread>

using Status = LFDataStoreNodeStreamReader::StreamStatus;

namespace {

// Reads a few bytes on every "available" event and notes the end.
class ChunkCollector final : public LFDataStoreNodeStreamReaderDelegate
{
public:
    // chunk is the most bytes asked for on each available-data event; it is fixed for the
    // collector's life.
    explicit ChunkCollector(qint64 chunk) : chunk_(chunk) {}

    // Each event asks for up to chunk_ bytes. The event is counted even when the read returns
    // nothing, so availableEvents can exceed the number of chunks collected.
    void dataStoreNodeStreamReaderHasAvailableData(LFDataStoreNodeStreamReader &reader) override
    {
        ++availableEvents;
        if (const auto bytes = reader.readDataOfLength(chunk_))
            collected += *bytes;
    }
    // Only counted here; the tests expect exactly one end event for complete data and none when
    // the data is cut short.
    void dataStoreNodeStreamReaderEndEncountered(LFDataStoreNodeStreamReader &) override { ++endEvents; }

    QByteArray collected;
    int availableEvents = 0;
    int endEvents = 0;

private:
    const qint64 chunk_;
};

} // namespace

using DataStoreStream = DataStoreFixture;

// Ten bytes read three at a time arrive as 3, 3, 3 and 1. The next read returns an empty optional,
// the status becomes AtEnd, and later reads keep returning nothing.
TEST_F(DataStoreStream, ReaderReturnsChunksThenNothingAtTheEnd)
{
    const auto store = open();
    ASSERT_TRUE(put(*store, QStringLiteral("k"), "0123456789"));
    const auto reader = store->nodeStreamReaderForKey(QStringLiteral("k"));
    ASSERT_TRUE(reader);
    QByteArray all;
    // The loop stops at the first empty optional, which is how a pull reader signals that no bytes
    // remain.
    while (const auto chunk = reader->readDataOfLength(3))
        all += *chunk;
    EXPECT_EQ(all, QByteArray("0123456789"));
    EXPECT_EQ(reader->streamStatus(), Status::AtEnd);
    EXPECT_FALSE(reader->readDataOfLength(3));
}

// The file is shrunk after the reader exists. The reader hands out the four bytes that are left,
// then nothing, and its status is Error rather than AtEnd because fewer bytes came than the node
// holds.
TEST_F(DataStoreStream, DataCutShortIsAnErrorNotTheEnd)
{
    const auto store = open();
    ASSERT_TRUE(put(*store, QStringLiteral("k"), "0123456789"));
    const auto reader = store->nodeStreamReaderForKey(QStringLiteral("k"));
    ASSERT_TRUE(reader);
    // Truncating under an open reader simulates data lost on disk while the index still lists the
    // node.
    ASSERT_TRUE(QFile::resize(reader->dataPath(), 4));
    EXPECT_EQ(reader->readDataOfLength(100), QByteArray("0123"));
    EXPECT_FALSE(reader->readDataOfLength(100));
    EXPECT_EQ(reader->streamStatus(), Status::Error);

    // Without a data file there is no stream.
    ASSERT_TRUE(QFile::remove(reader->dataPath()));
    // The index still has the key, so a reader object comes back, but with no data file it never
    // opens; the whole-record reader likewise returns no data.
    const auto orphan = store->nodeStreamReaderForKey(QStringLiteral("k"));
    ASSERT_TRUE(orphan);
    EXPECT_EQ(orphan->streamStatus(), Status::NotOpen);
    EXPECT_FALSE(orphan->readDataOfLength(1));
    EXPECT_FALSE(store->nodeReaderForKey(QStringLiteral("k"))->data());
}

// Scheduling on a null thread is refused. On the current thread, no delegate call happens inside
// scheduleReadStreamInRunLoop itself; events arrive only when the loop is spun.
TEST_F(DataStoreStream, ScheduledReaderTellsItsDelegateOnTheEventLoop)
{
    const auto store = open();
    const QByteArray data = "a stream of twenty-six bytes";
    ASSERT_TRUE(put(*store, QStringLiteral("k"), data));

    ChunkCollector collector(5);
    const auto reader = store->nodeStreamReaderForKey(QStringLiteral("k"));
    reader->setDelegate(&collector);
    EXPECT_FALSE(reader->scheduleReadStreamInRunLoop(nullptr));
    ASSERT_TRUE(reader->scheduleReadStreamInRunLoop(QThread::currentThread()));
    EXPECT_EQ(collector.availableEvents, 0); // events come from the loop, not from the call
    ASSERT_TRUE(wp::test::spinUntil([&] { return collector.endEvents > 0; }));
    // Draining queued work after the first end event gives a second, duplicate end event the
    // chance to show up in the count.
    ASSERT_TRUE(wp::test::spinUntilQueuedWorkRan());
    EXPECT_EQ(collector.collected, data);
    EXPECT_EQ(collector.endEvents, 1);

    // Data cut short ends in an error the delegate reads, not in an end event.
    ChunkCollector cut(5);
    const auto third = store->nodeStreamReaderForKey(QStringLiteral("k"));
    // Only 12 bytes remain, so the delegate collects 5, 5 and 2 and then sees the status turn to
    // Error with no end event.
    ASSERT_TRUE(QFile::resize(third->dataPath(), 12));
    third->setDelegate(&cut);
    ASSERT_TRUE(third->scheduleReadStreamInRunLoop(QThread::currentThread()));
    // The wait is on the status, because a cut-short stream never sends the end event that the
    // first wait relied on.
    ASSERT_TRUE(wp::test::spinUntil([&] { return third->streamStatus() == Status::Error; }));
    ASSERT_TRUE(wp::test::spinUntilQueuedWorkRan());
    EXPECT_EQ(cut.collected, data.left(12));
    EXPECT_EQ(cut.endEvents, 0);

    // An unscheduled reader hears nothing.
    ChunkCollector idle(5);
    const auto second = store->nodeStreamReaderForKey(QStringLiteral("k"));
    second->setDelegate(&idle);
    ASSERT_TRUE(second->scheduleReadStreamInRunLoop(QThread::currentThread()));
    // Unscheduling before the loop has run cancels the events that scheduling queued, so the
    // delegate gets neither kind.
    second->unscheduleReadStreamInRunLoop(QThread::currentThread());
    ASSERT_TRUE(wp::test::spinUntilQueuedWorkRan());
    EXPECT_EQ(idle.availableEvents + idle.endEvents, 0);
}

// Appended bytes stay in a temporary file and are invisible as a node until endWriting. After
// that, further appends and a second endWriting fail and the temporary file is gone.
TEST_F(DataStoreStream, WriterMovesItsFileIntoPlaceWhenWritingEnds)
{
    const auto store = open();
    const auto writer = store->nodeStreamWriterForKey(QStringLiteral("k"));
    ASSERT_TRUE(writer);
    // The temporary file's directory must be the store root itself, so that moving it into place
    // stays on one file system.
    EXPECT_EQ(QFileInfo(writer->temporaryPath()).absolutePath(), QFileInfo(root()).absoluteFilePath());
    EXPECT_TRUE(writer->appendData("first "));
    EXPECT_TRUE(writer->appendData("second"));
    EXPECT_FALSE(store->nodeExistsForKey(QStringLiteral("k")));
    // The clock moves between the appends and endWriting; the node's access date matches the clock
    // after the move, which is the time endWriting ran.
    clock_->advance(std::chrono::seconds(3));
    ASSERT_TRUE(writer->endWriting());
    EXPECT_FALSE(writer->appendData("late"));
    EXPECT_FALSE(writer->endWriting());
    EXPECT_FALSE(QFile::exists(writer->temporaryPath()));

    const auto reader = store->nodeReaderForKey(QStringLiteral("k"));
    ASSERT_TRUE(reader);
    // 12 is "first " (6 bytes) plus "second" (6 bytes).
    EXPECT_EQ(reader->dataLength(), 12u);
    EXPECT_EQ(reader->lastAccessDate(), clock_->now());
    EXPECT_EQ(reader->data(), QByteArray("first second"));
}

// A writer destroyed without endWriting deletes its temporary file. An aborted writer on an
// existing key leaves the old record untouched. Neither writer adds files, changes the count or
// marks the store dirty.
TEST_F(DataStoreStream, UnfinishedWriterLeavesNoTrace)
{
    const auto store = open();
    ASSERT_TRUE(put(*store, QStringLiteral("kept"), "old"));
    // Saving first makes dirty false, so dirty still being false at the end shows that neither
    // writer marked the store.
    store->synchronizeWaitUntilDone(true);
    const QStringList before = entriesUnder(root());

    QString temporary;
    {
        const auto writer = store->nodeStreamWriterForKey(QStringLiteral("new"));
        ASSERT_TRUE(writer);
        temporary = writer->temporaryPath();
        EXPECT_TRUE(writer->appendData("partial"));
        EXPECT_TRUE(QFile::exists(temporary));
    }
    {
        const auto writer = store->nodeStreamWriterForKey(QStringLiteral("kept"));
        EXPECT_TRUE(writer->appendData("replacement"));
        // After abortWriting, endWriting fails, so an aborted stream cannot be committed
        // afterwards.
        writer->abortWriting();
        EXPECT_FALSE(writer->endWriting());
    }
    EXPECT_FALSE(QFile::exists(temporary));
    EXPECT_EQ(entriesUnder(root()), before);
    EXPECT_EQ(store->count(), 1u);
    EXPECT_FALSE(store->dirty());
    EXPECT_EQ(get(*store, QStringLiteral("kept")), QByteArray("old"));
}

// The writer ciphers each seven-byte append separately, yet the bytes must read back equal both
// whole and through 64-byte stream chunks that do not line up with the writes.
TEST_F(DataStoreStream, CipherIsAppliedChunkByChunk)
{
    XorCipherDelegate delegate;
    {
        const auto store = open(&delegate);
        QByteArray data;
        // char(i) keeps the low eight bits, so the 300 bytes run 0 to 255 and then wrap to 0 to
        // 43.
        for (int i = 0; i < 300; ++i)
            data += char(i);
        const auto writer = store->nodeStreamWriterForKey(QStringLiteral("k"));
        // 300 bytes in steps of 7 gives 42 full pieces and a last piece of 6 bytes.
        for (qsizetype at = 0; at < data.size(); at += 7)
            ASSERT_TRUE(writer->appendData(data.mid(at, 7)));
        ASSERT_TRUE(writer->endWriting());
        EXPECT_NE(fileBytes(writer->dataPath()), data);
        // The whole-record reader and a stream reader with other chunk sizes agree.
        EXPECT_EQ(get(*store, QStringLiteral("k")), data);
        const auto reader = store->nodeStreamReaderForKey(QStringLiteral("k"));
        QByteArray back;
        while (const auto chunk = reader->readDataOfLength(64))
            back += *chunk;
        EXPECT_EQ(back, data);
        EXPECT_EQ(reader->streamStatus(), Status::AtEnd);
    }
    // liveCiphers returns to zero only after the store and its readers and writers are gone, so
    // every cipher the delegate made was released.
    EXPECT_EQ(delegate.liveCiphers, 0);
}
