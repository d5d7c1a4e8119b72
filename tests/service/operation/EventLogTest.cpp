/*
 * Tests the event-log path. KLGetLogOperation::logEventsFromReply turns a log reply's XML into
 * KLLogEvent records, and handleReply maps a reply to Finish or Cancel and reports it to a
 * RecordingDelegate. KLNVRLogEventManager merges batches per server and tells listeners what is
 * new. A queued KLGetLogOperation asks a LoopbackStub for the window since the server's last query
 * time. Helpers build replies from single records, so each case spells out only the field it
 * varies.
 */
#include "service/eventlog/KLLogEvent.h"
#include "service/eventlog/KLNVRLogEventManager.h"
#include "service/eventlog/KLNVRLogEventManagerDelegate.h"
#include "service/operation/KLGetLogOperation.h"
#include "service/operation/OperationQueue.h"

#include "LoopbackStub.h"
#include "EventLoop.h"
#include "OperationTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace std::chrono_literals;
using wp::test::LoopbackStub;
using wp::test::makeServer;
using wp::test::RecordingDelegate;

// Builds one <info> element. With withLevel false the <level> field is left out, which gives a
// record that lacks a field.
QByteArray record(int seq, const char *message, const char *dateTime = "2015-03-01 08:00:00",
                  bool withLevel = true)
{
    return "<info><event_ID>3</event_ID><type>Motion</type><camera>2</camera>" +
           QByteArray(withLevel ? "<level>1</level>" : "") + "<date_time>" + dateTime + "</date_time><msg>" +
           message + "</msg><seq_num>" + QByteArray::number(seq) + "</seq_num></info>";
}

// Wraps records in the <nvrlog> document. The tests expect as many events as there are complete
// records, whatever <num> says, for example 2 events under num 9.
QByteArray logReply(const QByteArray &records)
{
    return "<nvrlog><num>9</num><max_seq_num>999</max_seq_num>" + records + "</nvrlog>";
}

// Keeps list order, so comparing these lists checks order as well as content.
QStringList seqNumbers(const QList<std::shared_ptr<KLLogEvent>> &events)
{
    QStringList out;
    for (const auto &event : events)
        out << event->seq_num();
    return out;
}

TEST(LogReply, CompleteRecordsOnlyWithGmtTimesAndASequenceNumber)
{
    // Only 100, 101 and 105 are complete. 102 lacks its level, 103 has an impossible date, the
    // bare <seq_num> stands outside any <info>, and 106 has an empty sequence number.
    const QByteArray reply = logReply(record(100, "Motion detected") +
                                      record(101, "Disk space is almost full on volume 1", "2015-03-01 23:59:59") +
                                      record(102, "no level", "2015-03-01 08:00:00", false) +
                                      record(103, "bad date", "2015-02-30 08:00:00") +
                                      "<seq_num>104</seq_num>" + record(105, "disk space is almost full") +
                                      record(106, "no sequence number")
                                          .replace("<seq_num>106</seq_num>", "<seq_num></seq_num>"));
    const auto parsed = KLGetLogOperation::logEventsFromReply(QString::fromUtf8(reply));
    ASSERT_TRUE(parsed);
    const auto &events = *parsed;
    // ASSERT rather than EXPECT, because the lines below index events[0..2].
    ASSERT_EQ(seqNumbers(events), QStringList({"100", "101", "105"}));

    const auto &first = events[0];
    EXPECT_EQ(first->eventId(), 3);
    EXPECT_EQ(first->type(), QStringLiteral("Motion"));
    EXPECT_EQ(first->cameraNum(), 2);
    EXPECT_EQ(first->level(), 1);
    EXPECT_EQ(first->message(), QStringLiteral("Motion detected"));
    // 2015-03-01 08:00:00 GMT, whatever the local zone.
    EXPECT_EQ(first->date_time().toSecsSinceEpoch(), 1425196800);
    // 101 holds the disk text inside a longer message. 105 has the same words starting with a
    // lower-case letter.
    EXPECT_EQ(events[1]->isDiskEvent(), 1);
    EXPECT_EQ(events[2]->isDiskEvent(), 0); // the test is case-sensitive
}

TEST(LogReply, DiskEventTexts)
{
    // Each text is expected to count as a disk event, including ones with a prefix or a longer
    // tail.
    for (const char *message : {"Formatting failed", "Failed to perform quota check on disk volume 2",
                                "HDD 1: Disk space is almost full", "Examination failed(Cannot unmount disk)"})
        EXPECT_TRUE(KLGetLogOperation::isDiskEvent(QString::fromLatin1(message))) << message;
    // Lower-case or shortened variants of the texts above are expected not to count.
    for (const char *message : {"formatting failed", "Examination failed", "Disk space is full"})
        EXPECT_FALSE(KLGetLogOperation::isDiskEvent(QString::fromLatin1(message))) << message;
}

// A reply is an answer only when it is the event log's own document, read
// to its end; what else a server or the network may hand over (an error
// page, a text, a reply cut off) fails the query, which keeps its window.
TEST(LogReply, OnlyTheEventLogsOwnDocumentIsAnAnswer)
{
    const QByteArray records = logReply(record(1, "Motion") + record(2, "Motion"));
    // Each case pairs a reply body with the number of events expected from it.
    const struct {
        const char *what;
        QByteArray body;
        // Also selects the outcome expected from handleReply: -1 means Cancel and a failure
        // report, 0 or more means Finish and one batch.
        int records; // -1: no answer
    } cases[] = {
        {"records", records, 2},
        {"records, a declaration and line ends", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + records + "\n", 2},
        {"no records, with the count", "<nvrlog><num>0</num><max_seq_num>7</max_seq_num></nvrlog>", 0},
        {"only a record that lacks a field", logReply(record(1, "Motion", "2015-03-01 08:00:00", false)), 0},
        {"cut in a record", records.left(records.indexOf("<msg>") + 8), -1},
        {"cut after a record", records.left(records.indexOf("</info>") + 7), -1},
        {"empty", QByteArray(), -1},
        {"plain text", "Internal Server Error\n", -1},
        {"bytes that are no text", QByteArray("\x8f\x12\xff\x00\x7f<\x83", 7), -1},
        {"an error page that is well-formed", "<html><body><h1>Error</h1><p>Try later</p></body></html>", -1},
        {"an error page with a document type", "<!DOCTYPE html><html><body>Error</body></html>", -1},
        {"another document", "<error><code>-1</code></error>", -1},
        {"the log's elements below another one", "<reply><nvrlog><num>0</num></nvrlog></reply>", -1},
        {"records and more after the document", records + "<nvrlog>", -1},
    };
    // One server serves all cases. Each case makes its own delegate and operation, so the
    // delegate's counts start from zero.
    auto server = makeServer(1);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const auto events = KLGetLogOperation::logEventsFromReply(QString::fromUtf8(c.body));
        // logEventsFromReply returns an optional, and an empty result is mapped to -1 here.
        EXPECT_EQ(events ? int(events->size()) : -1, c.records);

        RecordingDelegate delegate;
        auto operation = std::make_shared<KLGetLogOperation>(server);
        operation->setDelegate(&delegate);
        // Calls handleReply directly on the body, with no network involved.
        const KLReplyOutcome outcome = operation->handleReply(c.body);
        EXPECT_EQ(outcome, c.records < 0 ? KLReplyOutcome::Cancel : KLReplyOutcome::Finish);
        // An answer is handed on even without records; a failure is told instead.
        EXPECT_EQ(delegate.logBatches().size(), c.records < 0 ? 0U : 1U);
        EXPECT_EQ(delegate.logQueryFailures().size(), c.records < 0 ? 1U : 0U);
    }
}

// Records each notification under a mutex, because another test calls addEvents from a second
// thread. takeCalls hands over what has been heard and empties the list, so each check sees only
// the calls since the previous one.
class RecordingListener : public KLNVRLogEventManagerDelegate {
public:
    struct Call {
        qint32 count;
        qint32 disk;
        QStringList seqs;
        // The defaulted comparison lets whole expected call lists be compared field by field.
        bool operator==(const Call &) const = default;
    };
    void notifyLogEventUpdate(qint32 newEventCount, qint32 diskEventCount,
                              const QList<std::shared_ptr<KLLogEvent>> &eventArray) override
    {
        std::lock_guard guard(mLock);
        mCalls.push_back({newEventCount, diskEventCount, seqNumbers(eventArray)});
    }
    std::vector<Call> takeCalls()
    {
        std::lock_guard guard(mLock);
        return std::exchange(mCalls, {});
    }

private:
    std::mutex mLock;
    std::vector<Call> mCalls;
};

// .value() throws if the reply does not parse, so this helper is only used with well-formed
// records.
QList<std::shared_ptr<KLLogEvent>> events(const QByteArray &records)
{
    return KLGetLogOperation::logEventsFromReply(QString::fromUtf8(logReply(records))).value();
}

class LogStoreTest : public ::testing::Test {
protected:
    KLNVRLogEventManager store;
    // A second server with the same first argument but port 8002 is made later, to check that
    // records are kept per server.
    std::shared_ptr<KLNVRServer> server = makeServer(1, 8001);
    std::shared_ptr<RecordingListener> listener = std::make_shared<RecordingListener>();
    // Record 2 is the only disk event. Its time is the latest of the three and record 3's is the
    // earliest, so the order the store returns can be checked.
    const QByteArray three = record(1, "Motion", "2015-03-01 08:00:00") +
                             record(2, "Disk space is almost full", "2015-03-01 09:00:00") +
                             record(3, "Motion", "2015-03-01 07:00:00");

    // addListener returns true on the first registration; the first test checks that a second
    // registration of the same listener returns false.
    void SetUp() override { ASSERT_TRUE(store.addListener(listener)); }
};

TEST_F(LogStoreTest, TellsOnlyWhatIsNew)
{
    using Call = RecordingListener::Call;
    EXPECT_FALSE(store.addListener(listener));

    // Three new records, one of them a disk event (record 2), all announced in one call.
    store.addEvents(events(three), server);
    EXPECT_EQ(listener->takeCalls(), std::vector<Call>({{3, 1, {"1", "2", "3"}}}));

    store.addEvents(events(three), server);
    EXPECT_TRUE(listener->takeCalls().empty());

    // Only sequence number 4 is new, so the call carries just that record and no disk event.
    store.addEvents(events(three + record(4, "Motion", "2015-03-01 10:00:00")), server);
    EXPECT_EQ(listener->takeCalls(), std::vector<Call>({{1, 0, {"4"}}}));
}

// A server may send a known number again with a changed record: the store
// keeps the newer one and tells it as an update with nothing new, so a list
// that shows the number reads it again; the same record again is no news.
TEST_F(LogStoreTest, AChangedRecordUnderAKnownNumberIsToldAsNothingNew)
{
    using Call = RecordingListener::Call;
    const QByteArray first = record(1, "Motion", "2015-03-01 08:00:00");
    // Copies first before replacing, because QByteArray::replace changes its object in place and
    // first is const.
    const auto changed = [&](const char *from, const char *to) { return QByteArray(first).replace(from, to); };
    const struct {
        const char *what;
        QByteArray batch;
        std::vector<Call> calls;
    } cases[] = {
        {"the same record again", first, {}},
        {"the same three again", three, {}},
        {"a changed message", record(1, "Motion (amended)"), {{0, 0, {}}}},
        {"a changed time", record(1, "Motion", "2015-03-01 08:00:01"), {{0, 0, {}}}},
        {"a changed type", changed("<type>Motion</type>", "<type>Alarm</type>"), {{0, 0, {}}}},
        {"a changed camera", changed("<camera>2</camera>", "<camera>3</camera>"), {{0, 0, {}}}},
        {"a changed level", changed("<level>1</level>", "<level>2</level>"), {{0, 0, {}}}},
        {"a changed event id", changed("<event_ID>3</event_ID>", "<event_ID>4</event_ID>"), {{0, 0, {}}}},
        {"a record changed into a disk event", record(3, "Disk space is almost full"), {{0, 0, {}}}},
        {"two changed in one batch", record(1, "Changed") + record(3, "Changed"), {{0, 0, {}}}},
        {"a changed record and a new one", record(1, "Changed") + record(4, "Motion"), {{1, 0, {"4"}}}},
        {"a changed record and a new disk event", record(1, "Changed") + record(4, "Formatting failed"),
         {{1, 1, {"4"}}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh store per case keeps merges from leaking between cases. The call for the initial
        // three is taken out so that only the case's own calls remain.
        KLNVRLogEventManager fresh;
        auto heard = std::make_shared<RecordingListener>();
        ASSERT_TRUE(fresh.addListener(heard));
        fresh.addEvents(events(three), server);
        heard->takeCalls();

        const auto batch = events(c.batch);
        fresh.addEvents(batch, server);
        EXPECT_EQ(heard->takeCalls(), c.calls);
        // Whatever was told, the store holds each number's latest record.
        QHash<QString, std::shared_ptr<KLLogEvent>> held;
        for (const auto &event : fresh.getLogEventsOfNVR(server))
            held.insert(event->seq_num(), event);
        // Compares shared_ptr identity: the store must hold the very object from the latest batch,
        // not an earlier equal-looking one.
        for (const auto &event : batch)
            EXPECT_EQ(held.value(event->seq_num()), event) << event->seq_num().toStdString();
    }
}

TEST_F(LogStoreTest, FirstBatchIsAnnouncedEvenEmptyAndAgainAfterLogout)
{
    using Call = RecordingListener::Call;
    // The first batch is announced even when empty, as {0, 0, {}}. A second empty batch is not.
    store.addEvents({}, server);
    EXPECT_EQ(listener->takeCalls(), std::vector<Call>({{0, 0, {}}}));
    store.addEvents({}, server);
    EXPECT_TRUE(listener->takeCalls().empty());

    // With no listener, merges still store records but nobody hears of them.
    store.stopAndremoveAllListener();
    store.addEvents(events(three), server);
    EXPECT_TRUE(listener->takeCalls().empty());
    EXPECT_EQ(store.getLogEventsOfNVR(server).size(), 3);

    store.stopAndremoveAllListener();
    ASSERT_TRUE(store.addListener(listener));
    // After stopAndremoveAllListener and a new registration, the same three records are announced
    // as new again.
    store.addEvents(events(three), server);
    EXPECT_EQ(listener->takeCalls(), std::vector<Call>({{3, 1, {"1", "2", "3"}}}));

    store.removeListener(listener);
    // Sequence number 9 is new, but the listener was removed, so no call arrives.
    store.addEvents(events(record(9, "Motion")), server);
    EXPECT_TRUE(listener->takeCalls().empty());
}

TEST_F(LogStoreTest, ServersOnOneAddressKeepTheirOwnRecords)
{
    auto other = makeServer(1, 8002);
    store.addEvents(events(three), server);
    store.addEvents(events(three), other);
    EXPECT_EQ(listener->takeCalls().size(), 2U);
    // Three records from each server; the second server's records are not merged into the first's
    // even though their sequence numbers match.
    EXPECT_EQ(store.getAllEvents().size(), 6);

    store.clearAllLogEventsOfNVR(server);
    EXPECT_TRUE(store.getLogEventsOfNVR(server).isEmpty());
    // Clearing one server leaves the other's records. They come back in the order 2, 1, 3, which
    // follows the records' times from latest to earliest.
    EXPECT_EQ(seqNumbers(store.getLogEventsOfNVR(other)), QStringList({"2", "1", "3"}));
}

TEST_F(LogStoreTest, MergesWhileTheMainThreadRegistersAndReads)
{
    // Each batch carries a new sequence number i, so each of the 200 merges should produce exactly
    // one call to the fixture's listener.
    std::thread merger([&] {
        for (int i = 0; i < 200; ++i)
            store.addEvents(events(record(i, "Motion")), server);
    });
    // Meanwhile the main thread adds and removes listeners and reads, so that the store's lock is
    // contended while merges run.
    for (int i = 0; i < 200; ++i) {
        auto extra = std::make_shared<RecordingListener>();
        store.addListener(extra);
        (void)store.getAllEvents();
        store.removeListener(extra);
    }
    merger.join();
    store.stopAndremoveAllListener();
    // Read after the join, so the count covers every merge.
    EXPECT_EQ(listener->takeCalls().size(), 200U);
}

// The stub answers every request with one record. The queue has a single slot, and run() spins the
// event loop until the operation has finished.
class LogQueryTest : public ::testing::Test {
protected:
    wp::test::FastTimings timings;
    LoopbackStub stub{LoopbackStub::Mode::Reply, logReply(record(1, "Motion"))};
    std::shared_ptr<KLNVRServer> server = makeServer(1, stub.port());
    RecordingDelegate delegate;
    wp::OperationQueue queue{QStringLiteral("log"), 1};

    std::shared_ptr<KLGetLogOperation> run()
    {
        auto operation = std::make_shared<KLGetLogOperation>(server);
        operation->setDelegate(&delegate);
        queue.addOperation(operation);
        EXPECT_TRUE(wp::test::spinUntil([&] { return operation->isFinished(); }));
        return operation;
    }
};

TEST_F(LogQueryTest, WindowsFollowTheLastQueryTime)
{
    server->setMSystemVersion(QStringLiteral("4.2.1"));
    // The first query's sec= value is compared with the seconds elapsed since this reference
    // instant.
    const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);

    // Measured before the run, so the value sent may be up to 2 seconds greater.
    const qint64 expected = reference.secsTo(QDateTime::currentDateTimeUtc());
    auto first = run();
    // mid(4) skips the "sec=" prefix.
    const qint64 sent = first->cgiParams().mid(4).toLongLong();
    EXPECT_TRUE(first->cgiParams().startsWith(QStringLiteral("sec=")));
    // Rounded up, from a little later.
    EXPECT_GE(sent, expected);
    EXPECT_LE(sent, expected + 2);
    EXPECT_TRUE(stub.lastRequestHead().startsWith("GET /cgi-bin/nvrlog_xml.cgi?sec="));
    EXPECT_EQ(delegate.logBatches().size(), 1U);

    // Less than a second later: nothing is sent and the window is kept; the
    // delegate hears of it before the query ends, so the news it was queued
    // for is read later.
    EXPECT_EQ(delegate.logQueriesTooSoon(), 0);
    // A last query time of now leaves less than a second of window.
    server->setMLastQueryLogTime(QDateTime::currentDateTimeUtc());
    const QDateTime last = server->mLastQueryLogTime();
    auto tooSoon = run();
    EXPECT_EQ(tooSoon->mError().code, 4);
    // The stub still counts one connection, so this run sent nothing.
    EXPECT_EQ(stub.accepted(), 1);
    EXPECT_EQ(server->mLastQueryLogTime(), last);
    EXPECT_EQ(delegate.logQueriesTooSoon(), 1);

    // The server counts back from its own now: the whole seconds asked for
    // reach back over all the time since the last query, and the next window
    // starts at this query.
    const struct {
        qint64 sinceMs;
        const char *params;
    } cases[] = {{10200, "sec=11"}, {1200, "sec=2"}, {5100, "sec=6"}};
    for (const auto &c : cases) {
        const QDateTime start = QDateTime::currentDateTimeUtc();
        server->setMLastQueryLogTime(start.addMSecs(-c.sinceMs));
        auto later = run();
        EXPECT_EQ(later->cgiParams(), QLatin1String(c.params)) << c.sinceMs;
        // The new last query time lies between this case's start and now.
        EXPECT_GE(server->mLastQueryLogTime(), start) << c.sinceMs;
        EXPECT_LE(server->mLastQueryLogTime(), QDateTime::currentDateTimeUtc()) << c.sinceMs;
    }
    // The first run plus three cases. The too-soon run added no batch.
    EXPECT_EQ(delegate.logBatches().size(), 4U);
    EXPECT_EQ(delegate.logQueriesTooSoon(), 1);
}

TEST_F(LogQueryTest, NewerServersUseTheirOwnPath)
{
    // Without the system version set as in the previous test, the request goes to the other CGI
    // path.
    auto operation = run();
    EXPECT_TRUE(stub.lastRequestHead().startsWith("GET /cgi-bin/watchpost/apis/orvo_nvrlog_xml.cgi?sec="));
}

TEST(LogQuery, FailedWindowIsAskedAgain)
{
    wp::test::FastTimings timings;
    // Nothing listens on this port, so the request fails.
    auto server = makeServer(1, LoopbackStub::closedPort());
    RecordingDelegate delegate;
    // A window that starts 30 s back. It must be left unchanged so the next query asks for it
    // again.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-30);
    server->setMLastQueryLogTime(before);
    wp::OperationQueue queue(QStringLiteral("log"), 1);
    auto operation = std::make_shared<KLGetLogOperation>(server);
    operation->setDelegate(&delegate);
    queue.addOperation(operation);
    ASSERT_TRUE(wp::test::spinUntil([&] { return operation->isFinished(); }));
    EXPECT_EQ(server->mLastQueryLogTime(), before);
    EXPECT_TRUE(delegate.logBatches().empty());
    // Heard as it happens on the main thread, where failures arrive.
    ASSERT_TRUE(wp::test::spinUntil([&] { return delegate.logQueryFailures().size() == 1; }));
    EXPECT_EQ(delegate.logQueryFailures()[0].domain, KLHttpRequestErrorDomain);
}

} // namespace
