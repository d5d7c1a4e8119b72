/*
 * Tests KLWatchpostBaseOperation: its static helpers (URL building, tag extraction, return-code
 * parsing, error descriptions) and its lifecycle of start, finish and cancel. ProbeOperation is a
 * minimal subclass. Its start() can send one synchronous request, and it records on which thread
 * the reply or failure arrives. The lifecycle tests check, through the captured log lines, that an
 * operation ends exactly once. They also check that a cancel outside the executing state is
 * ignored, and that a failure is delivered on the main thread. The fixture shortens the global
 * start pause and request timeout and restores them afterwards, because KLTimings is process-wide.
 */
#include "service/http/HttpRequest.h"
#include "service/operation/KLTimings.h"
#include "service/operation/KLWatchpostBaseOperation.h"
#include "service/operation/OperationQueue.h"
#include "service/records/KLNVRServer.h"

#include "EventLoop.h"
#include "LogCapture.h"
#include "LoopbackStub.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// Outside the anonymous namespace: the log lines show the class name as it is.
// Stays executing after start unless it sends its request; ends as a server
// query does: finish on result code 0, cancel otherwise.
class ProbeOperation : public KLWatchpostBaseOperation {
public:
    using KLWatchpostBaseOperation::KLWatchpostBaseOperation;

    // Must be set before start(); when true, start() sends one synchronous request to probe.cgi
    // carrying cgiParams().
    bool sendRequest = false;
    // True only if the reply was handled on the thread that ran start() before start() returned,
    // that is, inside startSynchronous().
    std::atomic<bool> finishedOnOwnThread{false};
    std::atomic<bool> failedOnMainThread{false};
    // The queue can report the operation ended before start() returns, so tests spin on this flag
    // before reading the end log lines.
    std::atomic<bool> startReturned{false};
    std::atomic<int> failures{0};

    void start() override
    {
        // The base start runs first: it logs "is be executing" and takes the start pause before
        // the probe records its thread.
        KLWatchpostBaseOperation::start();
        mStartThread = std::this_thread::get_id();
        if (sendRequest) {
            auto request = makeRequest(QUrl(urlStringWithCGICommand(QStringLiteral("probe.cgi?")) + cgiParams()));
            // The return value is not needed: the outcome arrives through requestFinished or
            // requestFailed.
            request->startSynchronous();
        }
        startReturned.store(true);
    }
    void requestFinished(wp::HttpRequest &request) override
    {
        finishedOnOwnThread.store(std::this_thread::get_id() == mStartThread && !startReturned.load());
        // Only code 0 finishes. A missing return tag gives -1 and so cancels, like any non-zero
        // code.
        if (extractReturnCodeFromContent(QString::fromUtf8(request.responseData())) == 0)
            finish();
        else
            cancel();
    }
    void requestFailed(wp::HttpRequest &request) override
    {
        // Counted before the base handles it, so a test can also see a failure that the base then
        // ignores.
        ++failures;
        failedOnMainThread.store(wp::MainThread::isCurrent());
        // The base cancels with the request's own error, which the test expects in the HTTP
        // request error domain, not as code 4.
        KLWatchpostBaseOperation::requestFailed(request);
    }

private:
    std::thread::id mStartThread;
};

namespace {

using namespace std::chrono_literals;
using wp::test::LogCapture;
using wp::test::LoopbackStub;

class BaseOperationTest : public ::testing::Test {
protected:
    // Saves the process-wide timings so TearDown can restore them; the short start pause keeps the
    // racing and queued tests fast.
    void SetUp() override
    {
        mSaved = wp::KLTimings::current();
        wp::KLTimings fast = mSaved;
        fast.startPause = 0.005;
        // scaledSeconds lets the timeout grow on slower test machines while staying well above any
        // loopback round trip.
        fast.requestTimeout = wp::test::scaledSeconds(5);
        wp::KLTimings::setCurrent(fast);
    }
    void TearDown() override { wp::KLTimings::setCurrent(mSaved); }

    static std::shared_ptr<KLNVRServer> server(int port = 80, bool ssl = false)
    {
        auto s = std::make_shared<KLNVRServer>(QStringLiteral("127.0.0.1"), port, ssl);
        s->setUserName(QStringLiteral("admin"), QStringLiteral("admin-pass"));
        return s;
    }

    // These strings must match the logged text character for character, because the tests count
    // exact lines.
    static QString cancelledLine() { return QStringLiteral("Operation:ProbeOperation - Cancel with No ERROR"); }
    static QString ignoredLine()
    {
        return QStringLiteral(
            "Operation:ProbeOperation - Ignore canel request because the operation is not executing");
    }
    static QString finishedLine() { return QStringLiteral("Operation:ProbeOperation - is Finished"); }

    LogCapture mLog;

private:
    wp::KLTimings mSaved;
};

TEST_F(BaseOperationTest, UrlForm)
{
    // The port is always written, even 80 and 443, and the scheme follows the ssl flag alone.
    const struct {
        const char *address;
        qint64 port;
        bool ssl;
        const char *url;
    } cases[] = {
        {"192.168.1.10", 443, true, "https://192.168.1.10:443/cgi-bin/getparam.cgi?x=1"},
        {"192.168.1.10", 80, false, "http://192.168.1.10:80/cgi-bin/getparam.cgi?x=1"},
        {"nvr.local", 8080, false, "http://nvr.local:8080/cgi-bin/getparam.cgi?x=1"},
    };
    for (const auto &c : cases) {
        const KLWatchpostBaseOperation op(std::make_shared<KLNVRServer>(QString::fromLatin1(c.address), c.port, c.ssl));
        EXPECT_EQ(op.urlStringWithCGICommand(QStringLiteral("getparam.cgi?x=1")), QString::fromLatin1(c.url));
        EXPECT_EQ(op.serverIPAddress(), QString::fromLatin1(c.address));
        EXPECT_EQ(op.serverPort(), c.port);
    }
}

TEST_F(BaseOperationTest, ExtractString)
{
    // "<ch1>" and "<ch10>" share a prefix, so the second case checks that each element is found by
    // its full tag.
    const QString reply = QStringLiteral("<ch1><name> Gate\t</name></ch1>\n<ch10><name>Yard</name></ch10>");
    const struct {
        QString content;
        const char *start;
        const char *end;
        bool contain;
        // Cases with contain=false return the inner text with spaces and tabs trimmed from both
        // ends but newlines kept. For example, "  \n x \n\t " becomes "\n x \n".
        const char *result; // nullptr: null
    } cases[] = {
        {reply, "<ch1>", "</ch1>", true, "<ch1><name> Gate\t</name></ch1>"},
        {reply, "<ch10>", "</ch10>", true, "<ch10><name>Yard</name></ch10>"},
        {reply, "<name>", "</name>", false, "Gate"},
        {QStringLiteral("<a>  \n x \n\t </a>"), "<a>", "</a>", false, "\n x \n"},
        {QStringLiteral("  <a>x</a>\t"), "<a>", "</a>", true, "<a>x</a>"},
        {QStringLiteral("<a></a>"), "<a>", "</a>", false, ""},
        {reply, "<ch2>", "</ch2>", true, nullptr},
        {QStringLiteral("<a>x"), "<a>", "</a>", false, nullptr},
        {QStringLiteral("</a><a>x"), "<a>", "</a>", false, nullptr},
        {QStringLiteral("<ab>"), "<ab>", "b>", false, nullptr},
    };
    for (const auto &c : cases) {
        // The 0 is the offset where the search for the start tag begins.
        const QString got = KLWatchpostBaseOperation::extractString(c.content, QString::fromLatin1(c.start), 0,
                                                                    QString::fromLatin1(c.end), c.contain);
        // Both checks are needed because QString compares empty and null as equal.
        if (c.result) {
            EXPECT_EQ(got, QString::fromLatin1(c.result)) << c.start;
            EXPECT_FALSE(got.isNull()) << c.start;
        } else {
            EXPECT_TRUE(got.isNull()) << c.start << " gave " << got.toStdString();
        }
    }
}

TEST_F(BaseOperationTest, ReturnCode)
{
    // Whitespace and newlines around the number are ignored, and leading digits are parsed, so
    // "12abc" gives 12. No digits at all gives 0, and too large a value is clamped to 2147483647.
    // No complete <return>...</return> gives -1.
    const struct {
        const char *content;
        int code;
    } cases[] = {
        {"<return> 0 </return>", 0},
        {"<xml><return>0</return></xml>", 0},
        {"<return>-10031</return>", -10031},
        {"<return>\n  -1\n</return>", -1},
        {"<return>12abc</return>", 12},
        {"<return>abc</return>", 0},
        {"<return></return>", 0},
        {"<return>-</return>", 0},
        {"<return>99999999999</return>", 2147483647},
        {"<reply>ok</reply>", -1},
        {"<return>0", -1},
        {"", -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(KLWatchpostBaseOperation::extractReturnCodeFromContent(QString::fromLatin1(c.content)), c.code)
            << c.content;
}

// Code 4 is the error every plain cancel records, as the lifecycle tests below compare against it.
TEST_F(BaseOperationTest, OperationErrors)
{
    const struct {
        int code;
        const char *description;
    } cases[] = {
        {3, "Invalid user name or password. Please try again."},
        {4, "The request was cancelled"},
        {6, "Connection failed. Please try again."},
        {7, "Server error. Please try again."},
    };
    for (const auto &c : cases) {
        const KLError error = KLWatchpostBaseOperation::operationError(c.code);
        EXPECT_EQ(error.domain, QStringLiteral("KLOperationErrorDomain"));
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.description, QString::fromLatin1(c.description));
    }
}

// A cancel before start logs the ignore line, records no error and does not block a later start.
TEST_F(BaseOperationTest, CancelBeforeStartIsIgnoredAndTheOperationStartsLater)
{
    auto op = std::make_shared<ProbeOperation>(server());
    op->cancel();
    EXPECT_FALSE(op->isExecuting());
    EXPECT_FALSE(op->isFinished());
    EXPECT_TRUE(op->mError().isNull());
    EXPECT_EQ(mLog.count(ignoredLine()), 1);

    op->start();
    EXPECT_TRUE(op->isExecuting());
    EXPECT_EQ(mLog.count(QStringLiteral("Operation:ProbeOperation - is be executing")), 1);
    // Ends the operation so it is not left executing when the test finishes.
    op->finish();
}

// The second cancel comes after the operation has already ended, so it is ignored and does not
// overwrite or repeat the end.
TEST_F(BaseOperationTest, CancellingTwiceRecordsCodeFourOnce)
{
    auto op = std::make_shared<ProbeOperation>(server());
    op->start();
    op->cancel();
    op->cancel();
    EXPECT_FALSE(op->isExecuting());
    EXPECT_TRUE(op->isFinished());
    EXPECT_EQ(op->mError(), KLWatchpostBaseOperation::operationError(4));
    EXPECT_EQ(op->mError().description, QStringLiteral("The request was cancelled"));
    EXPECT_EQ(mLog.count(cancelledLine()), 1);
    EXPECT_EQ(mLog.count(ignoredLine()), 1);
}

// Whichever end comes first wins; every later end is logged as ignored and changes nothing.
TEST_F(BaseOperationTest, NothingEndsAnOperationTwice)
{
    // finish, then cancel: the cancel is ignored and records nothing.
    auto finished = std::make_shared<ProbeOperation>(server());
    finished->start();
    finished->finish();
    finished->cancel();
    EXPECT_TRUE(finished->isFinished());
    EXPECT_TRUE(finished->mError().isNull());
    EXPECT_EQ(mLog.count(finishedLine()), 1);
    EXPECT_EQ(mLog.count(ignoredLine()), 1);

    // cancel, then finish and cancel again: the first error stays.
    LogCapture::clear();
    auto cancelled = std::make_shared<ProbeOperation>(server());
    cancelled->start();
    cancelled->cancel();
    cancelled->finish();
    cancelled->cancel();
    EXPECT_EQ(cancelled->mError(), KLWatchpostBaseOperation::operationError(4));
    EXPECT_EQ(mLog.count(finishedLine()), 0);
    EXPECT_EQ(mLog.count(cancelledLine()), 1);
    EXPECT_EQ(mLog.count(ignoredLine()), 1);
}

// 200 rounds give the two threads many chances to interleave. In each round exactly one end is
// logged, and the error is null exactly when finish won.
TEST_F(BaseOperationTest, ConcurrentEndsAreReportedOnce)
{
    // cancel from "the main thread" racing finish on the operation's thread.
    for (int round = 0; round < 200; ++round) {
        LogCapture::clear();
        auto op = std::make_shared<ProbeOperation>(server());
        op->start();
        std::thread a([&] { op->cancel(); });
        std::thread b([&] { op->finish(); });
        a.join();
        b.join();
        ASSERT_TRUE(op->isFinished());
        const int ends = mLog.count(cancelledLine()) + mLog.count(finishedLine());
        ASSERT_EQ(ends, 1) << mLog.lines().join(QLatin1Char('\n')).toStdString();
        ASSERT_EQ(op->mError().isNull(), mLog.count(finishedLine()) == 1);
    }
}

// The reply arrives inside startSynchronous, so the whole exchange stays on the queue's worker
// thread.
TEST_F(BaseOperationTest, SynchronousReplyIsHandledOnTheOperationThread)
{
    LoopbackStub stub(LoopbackStub::Mode::Reply, "<xml><return>0</return></xml>");
    wp::OperationQueue queue(QStringLiteral("general"), 5);
    auto op = std::make_shared<ProbeOperation>(server(stub.port()));
    op->sendRequest = true;
    op->setCgiParams(QStringLiteral("ch=1"));
    queue.addOperation(op);
    queue.waitUntilAllOperationsAreFinished();
    // The end is logged right after the queue hears of it.
    ASSERT_TRUE(wp::test::spinUntil([&] { return op->startReturned.load(); }));

    EXPECT_TRUE(op->isFinished());
    EXPECT_TRUE(op->finishedOnOwnThread.load());
    EXPECT_TRUE(op->mError().isNull());
    EXPECT_EQ(op->mUrl(), QUrl(QStringLiteral("http://127.0.0.1:%1/cgi-bin/probe.cgi?ch=1").arg(stub.port())));
    // The stub shows the request line as it went on the wire, including the protocol version the
    // client uses.
    EXPECT_TRUE(stub.lastRequestHead().startsWith("GET /cgi-bin/probe.cgi?ch=1 HTTP/1.0\r\n"))
        << stub.lastRequestHead().constData();
    EXPECT_EQ(mLog.count(finishedLine()), 1);
}

// A reply with no return tag parses as -1, and the probe turns that into a plain cancel with code
// 4.
TEST_F(BaseOperationTest, AMalformedReplyCancelsWithCodeFour)
{
    LoopbackStub stub(LoopbackStub::Mode::Reply, "<xml>nothing</xml>");
    wp::OperationQueue queue(QStringLiteral("general"), 5);
    auto op = std::make_shared<ProbeOperation>(server(stub.port()));
    op->sendRequest = true;
    queue.addOperation(op);
    queue.waitUntilAllOperationsAreFinished();
    ASSERT_TRUE(wp::test::spinUntil([&] { return op->startReturned.load(); }));
    EXPECT_EQ(op->mError(), KLWatchpostBaseOperation::operationError(4));
    EXPECT_EQ(mLog.count(cancelledLine()), 1);
}

// closedPort() gives a port with nothing listening, so the connection fails at once.
TEST_F(BaseOperationTest, AFailureArrivesOnTheMainThreadAndCancelsWithTheRequestsError)
{
    wp::OperationQueue queue(QStringLiteral("general"), 5);
    auto op = std::make_shared<ProbeOperation>(server(LoopbackStub::closedPort()));
    op->sendRequest = true;
    queue.addOperation(op);

    // The operation stays executing, holding its slot, until the main thread delivers the failure.
    ASSERT_TRUE(wp::test::spinUntil([&] { return op->startReturned.load(); }));
    // The spin also runs main-thread work, which is where the failure is delivered and the slot is
    // freed.
    ASSERT_TRUE(wp::test::spinUntil([&] { return queue.operationCount() == 0; }));
    EXPECT_EQ(op->failures.load(), 1);
    EXPECT_TRUE(op->failedOnMainThread.load());
    EXPECT_TRUE(op->isFinished());
    const KLError error = op->mError();
    EXPECT_EQ(error.domain, KLHttpRequestErrorDomain);
    EXPECT_EQ(error.code, int(wp::HttpFailureKind::ConnectionFailed));
    // A cancel that carries the request's error logs the ERROR form, not the no-error line.
    EXPECT_TRUE(mLog.anyContains(QStringLiteral("Operation:ProbeOperation - Cancel with ERROR:")));
    EXPECT_EQ(mLog.count(cancelledLine()), 0);
}

// In Stall mode the stub accepts and reads the request but never answers, so only the cancel can
// end it.
TEST_F(BaseOperationTest, CancelFromTheMainThreadEndsARequestInFlight)
{
    LoopbackStub stub(LoopbackStub::Mode::Stall);
    wp::OperationQueue queue(QStringLiteral("general"), 5);
    auto op = std::make_shared<ProbeOperation>(server(stub.port()));
    op->sendRequest = true;
    queue.addOperation(op);
    // Sent and waiting for its reply.
    ASSERT_TRUE(wp::test::spinUntil([&] { return !stub.lastRequestHead().isEmpty(); }));

    queue.cancelAllOperations(); // as logout does, from the main thread
    ASSERT_TRUE(wp::test::spinUntil([&] { return op->startReturned.load() && queue.operationCount() == 0; }));
    // A failure would have been posted before the request returned.
    ASSERT_TRUE(wp::test::spinUntilQueuedWorkRan());
    // The cancel records code 4 and suppresses the failure the aborted request would otherwise
    // report.
    EXPECT_EQ(op->mError(), KLWatchpostBaseOperation::operationError(4));
    EXPECT_EQ(op->failures.load(), 0);
    EXPECT_EQ(mLog.count(cancelledLine()), 1);
}

// Once an operation has ended, a request it makes is not sent, so the stub never accepts a
// connection.
TEST_F(BaseOperationTest, ARequestMadeAfterTheOperationEndedIsNeverSent)
{
    LoopbackStub stub(LoopbackStub::Mode::Reply, "<return>0</return>");
    auto op = std::make_shared<ProbeOperation>(server(stub.port()));
    op->start();
    op->cancel();
    op->sendRequest = true;
    op->start(); // a subclass that goes on after a cancel during the start pause
    // A request sent would have been answered before start returned; a failure
    // would have been posted by then.
    ASSERT_TRUE(wp::test::spinUntilQueuedWorkRan());
    EXPECT_EQ(stub.accepted(), 0);
    EXPECT_EQ(op->failures.load(), 0);
}

} // namespace
