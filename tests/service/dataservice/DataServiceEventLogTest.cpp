// What the event-log queries read once a server is logged in: every record
// the server holds, as it holds it, without a further notice.
#include "DataServiceFixture.h"

#include "service/eventlog/KLLogEvent.h"
#include "service/eventlog/KLNVRLogEventManager.h"
#include "service/operation/KLGetLogOperation.h"

#include <QDateTime>

#include <optional>
#include <string>

namespace wp::test {
namespace {

// The ways a server or the network fails to answer an event-log query, as
// the simulator's faults make them; none of them is an answer.
const struct BadReply {
    const char *what;
    nlohmann::json fault; // without path and times
} kBadReplies[] = {
    {"an error status with the server's own page",
     {{"status", 500}, {"body", "text"}, {"text", "<html><body><h1>Internal Server Error</h1></body></html>\n"}}},
    {"bytes that are no text", {{"body", "garbage"}}},
    {"plain text", {{"body", "text"}, {"text", "Service temporarily unavailable\n"}}},
    {"a document cut off in its first record", {{"close_delimited", true}, {"drop_after_bytes", 120}}},
    {"an empty body", {{"body", "empty"}}},
    {"a connection dropped in the middle", {{"drop_after_bytes", 120}}},
};

// The path the client asks the server's log at, as the server's family has it.
std::string logPathOf(const KLNVRServer &server)
{
    return server.isOrvo() ? "/cgi-bin/watchpost/apis/orvo_nvrlog_xml.cgi" : "/cgi-bin/nvrlog_xml.cgi";
}

nlohmann::json faultOn(const std::string &path, const BadReply &bad, int times)
{
    nlohmann::json fault = bad.fault;
    fault["path"] = path;
    fault["times"] = times;
    return fault;
}

int logQueries(const QStringList &log)
{
    return int(log.filter(QStringLiteral("nvrlog_xml.cgi?sec=")).size());
}

class EventLogQueryTest : public LoggedInDataServiceTest {
protected:
    // Status refreshes (a status read and a log query) at most this often.
    static void spaceStatusRefreshes(double seconds)
    {
        KLTimings timings = KLTimings::current();
        timings.notifyStatusInterval = seconds;
        KLTimings::setCurrent(timings);
    }

    std::string logPath() const { return logPathOf(*mServer); }

    // The message the store holds under the number, or a null text.
    QString storedMessage(long long seqNum) const
    {
        for (const auto &event : service().logEventManager().getLogEventsOfNVR(mServer)) {
            if (event->seq_num() == QString::number(seqNum))
                return event->message();
        }
        return {};
    }

    // How long since the last event-log query fixed its window.
    qint64 windowMs() const { return mServer->mLastQueryLogTime().msecsTo(QDateTime::currentDateTimeUtc()); }

    static int statusReads(const QStringList &log) { return countStartingWith(log, QStringLiteral("k_status.cgi")); }

    // Sends the record under the number (a new one without it); returns its number.
    long long send(const std::string &message, std::optional<long long> seqNum = std::nullopt) const
    {
        nlohmann::json event = {{"camera", 2}, {"msg", message}};
        if (seqNum)
            event["seq_num"] = *seqNum;
        return mSim.control("/sim/events", event).at("seq_num").get<long long>();
    }

    // Sends a record once its query may run, waits until the query it sets
    // off has been asked and everything it led to is over; its number.
    long long sendAndWaitQuiet(const std::string &message)
    {
        EXPECT_TRUE(waitQuiet());
        EXPECT_TRUE(spinUntil([&] { return windowMs() >= KLGetLogOperation::kShortestWindowMs; }));
        const int before = logQueries(requests(mSim));
        const long long seqNum = send(message);
        EXPECT_TRUE(waitForRequests(mSim, [&](const QStringList &log) { return logQueries(log) > before; }));
        EXPECT_TRUE(waitQuiet());
        return seqNum;
    }

    int unreadableLogNotices() const
    {
        return int(mListener->calls().filter(QStringLiteral("notifyEventLogUnreadable")).size());
    }
};

// The server answers an event-log query for the window the query fixed as it
// started. Records the server changes while a query is answered, or just
// after a query (when a query for them would come too soon to send
// anything), are read by one more query once it may run, with no further
// notice; however many notices came meanwhile, one query reads them.
TEST_F(EventLogQueryTest, RecordsChangedDuringOrJustAfterAQueryAreReadByOneMoreQuery)
{
    const struct {
        const char *what;
        double statusSpacing;
        bool heldAtTheServer; // the query's answer is made, and held, before the changes
        int amendments;
    } cases[] = {
        {"an amendment while the query's answer is on its way", 0.0, true, 1},
        {"three amendments while the query's answer is on its way", 0.0, true, 3},
        {"an amendment whose refresh waited for the spacing and came while the query's answer was on its way", 0.3,
         true, 1},
        {"an amendment just after the query's answer", 0.0, false, 1},
    };
    int sent = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(waitQuiet());
        spaceStatusRefreshes(c.statusSpacing);
        // The record's own query may run at once.
        ASSERT_TRUE(spinUntil([&] { return windowMs() >= KLGetLogOperation::kShortestWindowMs; }));
        mSim.clearLog();
        if (c.heldAtTheServer)
            mSim.addFault({{"path", logPath()}, {"hold", true}, {"times", 1}});
        const long long seqNum = send("Motion " + std::to_string(++sent));
        const std::string first = "Motion " + std::to_string(sent);
        if (c.heldAtTheServer) {
            ASSERT_TRUE(spinUntil([&] { return mSim.controlGet("/sim/faults/held").at("held") == 1; }));
        } else {
            ASSERT_TRUE(spinUntil([&] { return storedMessage(seqNum) == QString::fromStdString(first); }));
        }

        std::string last;
        for (int n = 1; n <= c.amendments; ++n) {
            last = first + " (amendment " + std::to_string(n) + ")";
            send(last, seqNum);
            // Its notice has set off its status refresh, which asked for the
            // log while the query ran. Waited for one by one: notices read
            // together are one piece of news.
            if (c.heldAtTheServer) {
                ASSERT_TRUE(waitForRequests(mSim, [&](const QStringList &log) { return statusReads(log) == 1 + n; }));
            }
        }
        if (c.heldAtTheServer) {
            // The held query is logged once it is answered.
            EXPECT_EQ(logQueries(requests(mSim)), 0);
            mSim.control("/sim/faults/release");
        }

        EXPECT_TRUE(spinUntil([&] { return storedMessage(seqNum) == QString::fromStdString(last); }))
            << "the store still holds \"" << storedMessage(seqNum).toStdString() << "\"";
        ASSERT_TRUE(waitQuiet());
        EXPECT_EQ(logQueries(requests(mSim)), 2) << "one query for the record, one more for its changes";
    }
}

// A query that brings no answer keeps its window and is asked again after a
// pause, with no further notice from the server: the record it was for comes
// in once the server answers well again.
TEST_F(EventLogQueryTest, ARecordOfAFailedQueryComesInOnceTheServerAnswersWellAgain)
{
    int sent = 0;
    for (const BadReply &bad : kBadReplies) {
        SCOPED_TRACE(bad.what);
        mSim.clearLog();
        mSim.addFault(faultOn(logPath(), bad, 1));
        const std::string message = "Motion " + std::to_string(++sent);
        const long long seqNum = sendAndWaitQuiet(message);
        EXPECT_EQ(storedMessage(seqNum).toStdString(), message);
        EXPECT_EQ(logQueries(requests(mSim)), 2) << "the failed query and one more";
    }
    EXPECT_EQ(unreadableLogNotices(), 0);
}

// A server that keeps failing is asked a few times, then the listeners hear
// that its log could not be read; its next news reads the records since the
// last good answer.
TEST_F(EventLogQueryTest, AServerThatKeepsFailingIsToldOfAndItsNextNewsReadsWhatWasMissed)
{
    const BadReply &bad = kBadReplies[0];
    mSim.addFault(faultOn(logPath(), bad, 1 + KLDataService::kLogQueryRetries));
    const long long missed = sendAndWaitQuiet("Motion while failing");
    EXPECT_EQ(logQueries(requests(mSim)), 1 + KLDataService::kLogQueryRetries);
    EXPECT_TRUE(storedMessage(missed).isNull());
    EXPECT_EQ(mListener->calls().filter(QStringLiteral("notifyEventLogUnreadable")).join(' ').toStdString(),
              "notifyEventLogUnreadable " + KLHttpStatusErrorDomain.toStdString() + " 500");
    EXPECT_TRUE(mListener->allOnMainThread());

    const long long next = sendAndWaitQuiet("Motion once answered");
    EXPECT_EQ(storedMessage(missed).toStdString(), "Motion while failing");
    EXPECT_EQ(storedMessage(next).toStdString(), "Motion once answered");
    EXPECT_EQ(unreadableLogNotices(), 1);
}

// The try again waits on the main thread: a logout withdraws it, and nothing
// is asked for the server after it.
TEST_F(EventLogQueryTest, ALogoutWithdrawsTheTryAgain)
{
    KLTimings timings = KLTimings::current();
    timings.logQueryRetryDelay = 60;
    KLTimings::setCurrent(timings);
    mSim.addFault(faultOn(logPath(), kBadReplies[0], 1));
    ASSERT_TRUE(spinUntil([&] { return windowMs() >= KLGetLogOperation::kShortestWindowMs; }));
    send("Motion");
    ASSERT_TRUE(waitForRequests(mSim, [](const QStringList &log) { return logQueries(log) == 1; }));
    ASSERT_TRUE(spinUntil([] { return service().pendingOperationCount() == 0; }));
    EXPECT_FALSE(service().isQuiet()) << "the try again waits";

    service().logoutAndUnregister(nullptr);
    EXPECT_TRUE(waitQuiet());
    EXPECT_EQ(logQueries(requests(mSim)), 1);
}

// The login's own query, which asks for every record the server keeps.
class EventLogAtLoginTest : public DataServiceTest {
protected:
    NvrSim mSim;
};

TEST_F(EventLogAtLoginTest, TheStoredRecordsComeInOnceTheServerAnswersWellAgain)
{
    for (const BadReply &bad : kBadReplies) {
        SCOPED_TRACE(bad.what);
        mSim.clearLog();
        const auto server = newServer(mSim.httpPort());
        mSim.addFault(faultOn(logPathOf(*server), bad, 1));
        ASSERT_TRUE(login(server));
        ASSERT_TRUE(waitQuiet());
        EXPECT_EQ(service().logEventManager().getLogEventsOfNVR(server).size(), 2) << "the scenario's two records";
        EXPECT_EQ(logQueries(requests(mSim)), 2) << "the failed query and one more";

        service().logoutAndUnregister(nullptr);
        ASSERT_TRUE(waitQuiet());
        ASSERT_TRUE(waitIdle());
        mListener->clear();
        ASSERT_TRUE(service().addListener(mListener));
    }
}

// The login's query asks for every record the server keeps; when it fails,
// the query that news brings before the try again still does.
TEST_F(EventLogAtLoginTest, NewsBeforeTheTryAgainStillReadsEveryStoredRecord)
{
    KLTimings timings = KLTimings::current();
    timings.logQueryRetryDelay = 60;
    KLTimings::setCurrent(timings);
    const auto server = newServer(mSim.httpPort());
    mSim.addFault(faultOn(logPathOf(*server), kBadReplies[0], 1));
    ASSERT_TRUE(login(server));
    ASSERT_TRUE(waitForOpenPolls(mSim, 1));
    ASSERT_TRUE(waitForRequests(mSim, [](const QStringList &log) { return logQueries(log) == 1; }));
    ASSERT_TRUE(spinUntil([] { return service().pendingOperationCount() == 0; }));

    mSim.control("/sim/notify", {{"lines", {"1"}}});
    ASSERT_TRUE(waitForRequests(mSim, [](const QStringList &log) { return logQueries(log) == 2; }));
    ASSERT_TRUE(spinUntil([] { return service().pendingOperationCount() == 0; }));
    EXPECT_EQ(service().logEventManager().getLogEventsOfNVR(server).size(), 2) << "the scenario's two records";
}

// News that comes before the login's own query (the channel pass that
// precedes it takes a while on a server of many channels) sets off a query
// of its own, which still asks for every record the server keeps.
TEST_F(EventLogAtLoginTest, NewsBeforeTheLoginsOwnQueryStillReadsEveryStoredRecord)
{
    // The login's description, then the channel pass's reading of the names, are held.
    mSim.addFault({{"path", "/cgi-bin/getparam.cgi"}, {"hold", true}, {"times", 2}});
    const auto held = [&] { return mSim.controlGet("/sim/faults/held").at("held").get<int>(); };
    const auto server = newServer(mSim.httpPort());
    ASSERT_TRUE(service().addServer(server));
    ASSERT_TRUE(spinUntilAsking([&] { return held() == 1; }));
    mSim.control("/sim/faults/release");
    ASSERT_TRUE(spinUntil([&] { return mListener->heard(QStringLiteral("notifyLoginSuccess")); }));
    ASSERT_TRUE(waitForOpenPolls(mSim, 1));
    ASSERT_TRUE(spinUntilAsking([&] { return held() == 1; }));
    EXPECT_EQ(logQueries(requests(mSim)), 0);

    mSim.control("/sim/notify", {{"lines", {"1"}}});
    ASSERT_TRUE(waitForRequests(mSim, [](const QStringList &log) { return logQueries(log) == 1; }));
    mSim.control("/sim/faults/release");
    ASSERT_TRUE(waitQuiet());
    EXPECT_EQ(service().logEventManager().getLogEventsOfNVR(server).size(), 2) << "the scenario's two records";
}

} // namespace
} // namespace wp::test
