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

class EventLogQueryTest : public LoggedInDataServiceTest {
protected:
    // Status refreshes (a status read and a log query) at most this often.
    static void spaceStatusRefreshes(double seconds)
    {
        KLTimings timings = KLTimings::current();
        timings.notifyStatusInterval = seconds;
        KLTimings::setCurrent(timings);
    }

    // The path the client asks the log at, as the server's family has it.
    std::string logPath() const
    {
        return mServer->isOrvo() ? "/cgi-bin/watchpost/apis/orvo_nvrlog_xml.cgi" : "/cgi-bin/nvrlog_xml.cgi";
    }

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

    static int logQueries(const QStringList &log) { return int(log.filter(QStringLiteral("nvrlog_xml.cgi?sec=")).size()); }
    static int statusReads(const QStringList &log) { return countStartingWith(log, QStringLiteral("k_status.cgi")); }

    // Sends the record under the number (a new one without it); returns its number.
    long long send(const std::string &message, std::optional<long long> seqNum = std::nullopt) const
    {
        nlohmann::json event = {{"camera", 2}, {"msg", message}};
        if (seqNum)
            event["seq_num"] = *seqNum;
        return mSim.control("/sim/events", event).at("seq_num").get<long long>();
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

} // namespace
} // namespace wp::test
