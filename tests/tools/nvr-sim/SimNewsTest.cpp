// What changes while the simulator runs: the event log and the long poll
// that announces news.
#include "NvrSim.h"
#include "RawConnection.h"
#include "SimRequests.h"

#include <QRegularExpression>

#include <gtest/gtest.h>
#include <httplib.h>

#include <thread>

using namespace std::chrono_literals;

namespace wp::test {
namespace {

// Covers what changes while a simulator runs: the event log served by nvrlog_xml.cgi, events added
// or amended through /sim/events, malformed control requests, and the notify.cgi long poll that
// announces each change as one line. seqNums collects every seq_num of a log reply in document
// order. LongPoll holds one raw connection on notify.cgi and accumulates its bytes. waitForPolls
// waits until the simulator counts the expected number of open polls, so changes are made only
// once a poll is registered. Every test builds its own NvrSim because each one changes its state.
std::vector<std::string> seqNums(const std::string &log)
{
    std::vector<std::string> out;
    static const QRegularExpression seq(QStringLiteral("<seq_num>([0-9]+)</seq_num>"));
    auto matches = seq.globalMatch(QString::fromStdString(log));
    while (matches.hasNext())
        out.push_back(matches.next().captured(1).toStdString());
    return out;
}

// An open long poll read off the wire.
class LongPoll {
public:
    // The request goes out on construction; bytes are only read when bodyOf or closed is called.
    explicit LongPoll(const NvrSim &sim) : mConnection(sim.httpPort())
    {
        mConnection.send(request("/cgi-bin/notify.cgi"));
    }

    // The body received so far, waiting until it holds `expected` bytes.
    std::string bodyOf(std::size_t expected, std::chrono::milliseconds limit = replyLimit)
    {
        // Reads in 50 ms slices until the body is long enough, the simulator hangs up or the limit
        // passes, then returns whatever has arrived, so a missing announcement shows as a short
        // body rather than a hang. Each announcement is one digit and a newline, so bodyOf(4)
        // waits for two lines.
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (body().size() < expected && !mConnection.peerClosed()
               && std::chrono::steady_clock::now() < deadline)
            mWire += mConnection.read(50ms);
        return body();
    }
    bool closed()
    {
        // Gives the simulator up to two seconds to close, keeping any bytes that arrive first.
        mWire += mConnection.read(2s);
        return mConnection.peerClosed();
    }

private:
    std::string body() const
    {
        // Everything after the first blank line; empty while the headers are still incomplete.
        const auto end = mWire.find("\r\n\r\n");
        return end == std::string::npos ? std::string() : mWire.substr(end + 4);
    }

    RawConnection mConnection;
    std::string mWire;
};

void waitForPolls(const NvrSim &sim, int count)
{
    const auto deadline = std::chrono::steady_clock::now() + replyLimit;
    // Checks every 20 ms until the open count matches or replyLimit passes, then asserts the final
    // value.
    while (sim.controlGet("/sim/notify")["open"] != count && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    ASSERT_EQ(sim.controlGet("/sim/notify")["open"], count);
}

TEST(SimEventLog, AnswersTheEventsOfTheWindowUnderBothUrls)
{
    NvrSim sim;   // events 600 s and 300 s old
    // A window far wider than any event's age returns both events, 1 then 2.
    const std::string all = body(sim, "/cgi-bin/nvrlog_xml.cgi?sec=800000000");
    EXPECT_EQ(seqNums(all), (std::vector<std::string>{"1", "2"})) << all;
    // With sec=450 only the event 300 s old falls inside; with 100 neither does, and a non-numeric
    // window gives no records.
    EXPECT_EQ(seqNums(body(sim, "/cgi-bin/nvrlog_xml.cgi?sec=450")), std::vector<std::string>{"2"});
    EXPECT_EQ(seqNums(body(sim, "/cgi-bin/nvrlog_xml.cgi?sec=100")), std::vector<std::string>{});
    EXPECT_EQ(seqNums(body(sim, "/cgi-bin/nvrlog_xml.cgi?sec=x")), std::vector<std::string>{});
    // The second URL serves exactly the same body.
    EXPECT_EQ(body(sim, "/cgi-bin/watchpost/apis/orvo_nvrlog_xml.cgi?sec=800000000"), all);

    // The date is matched only by its shape because it depends on when the simulator started.
    static const QRegularExpression record(QStringLiteral(
        "<info><event_ID>3</event_ID><type>System</type><camera>0</camera><level>3</level>"
        "<date_time>[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}</date_time>"
        "<msg>Disk space is almost full</msg><seq_num>2</seq_num></info>"));
    EXPECT_TRUE(record.match(QString::fromStdString(all)).hasMatch()) << all;
    EXPECT_NE(all.find("<num>2</num><max_seq_num>2</max_seq_num>"), std::string::npos);

    // The new event takes the next number, 3, and the XML special characters of its message come
    // back escaped.
    const auto added = sim.control("/sim/events", {{"event_id", 9}, {"type", "Motion"}, {"camera", 2},
                                                   {"msg", "Door <open> & \"left\""}});
    EXPECT_EQ(added["seq_num"], 3);
    const std::string recent = body(sim, "/cgi-bin/nvrlog_xml.cgi?sec=5");
    EXPECT_EQ(seqNums(recent), std::vector<std::string>{"3"});
    EXPECT_NE(recent.find("<msg>Door &lt;open&gt; &amp; &quot;left&quot;</msg>"), std::string::npos) << recent;
}

TEST(SimEventLog, SendsAnAmendedRecordAgainUnderItsNumber)
{
    NvrSim sim;   // events 1 and 2
    // Passing an existing seq_num amends that record instead of numbering a new one.
    const auto amended = sim.control("/sim/events", {{"event_id", 3}, {"type", "System"}, {"camera", 0},
                                                     {"msg", "Disk space is almost full (96% used)"},
                                                     {"seq_num", 2}});
    EXPECT_EQ(amended["seq_num"], 2);
    EXPECT_EQ(seqNums(body(sim, "/cgi-bin/nvrlog_xml.cgi?sec=5")), std::vector<std::string>{"2"})
        << "the amendment is dated now";
    const std::string all = body(sim, "/cgi-bin/nvrlog_xml.cgi?sec=800000000");
    EXPECT_EQ(seqNums(all), (std::vector<std::string>{"1", "2", "2"})) << "the earlier entry stays";
    EXPECT_NE(all.find("<msg>Disk space is almost full (96% used)</msg><seq_num>2</seq_num>"), std::string::npos)
        << all;
    EXPECT_EQ(sim.control("/sim/events", {{"msg", "next"}})["seq_num"], 3) << "numbering goes on";

    httplib::Client client("127.0.0.1", sim.httpPort());
    // Number 4 belongs to no record yet, 0 to none at all, and "2" is a string; each body is
    // refused.
    for (const char *body : {"{\"seq_num\": 4}", "{\"seq_num\": 0}", "{\"seq_num\": \"2\"}"}) {
        const auto result = client.Post("/sim/events", body, "application/json");
        ASSERT_TRUE(result) << body;
        EXPECT_NE(result->status, 200) << body;
    }
    // Still 1, 2, 2 and 3.
    EXPECT_EQ(seqNums(body(sim, "/cgi-bin/nvrlog_xml.cgi?sec=800000000")).size(), 4u) << "a refusal adds nothing";
}

TEST(SimLongPoll, AnnouncesEachChangeAsItsLine)
{
    NvrSim sim;
    LongPoll poll(sim);
    waitForPolls(sim, 1);

    // Each change below adds one line: 1 for a status change, an event or manual recording, and 2
    // for assigning or deleting a camera.
    sim.control("/sim/channels/2", {{"status", {{"recording", 1}}}});
    EXPECT_EQ(poll.bodyOf(2), "1\n");
    sim.control("/sim/events", {{"msg", "Motion detected"}});
    EXPECT_EQ(poll.bodyOf(4), "1\n1\n");
    sim.control("/sim/channels/3", {{"camera", {{"umsid", "0001A2B3C4D5E604"}, {"ip", "127.0.0.14"}}}});
    EXPECT_EQ(poll.bodyOf(6), "1\n1\n2\n");
    body(sim, "/cgi-bin/param.cgi?action=delete&group=Channel.Connection&channel_id=3");
    EXPECT_EQ(poll.bodyOf(8), "1\n1\n2\n2\n");
    body(sim, "/cgi-bin/mrec.cgi?ch=0&act=1");
    EXPECT_EQ(poll.bodyOf(10), "1\n1\n2\n2\n1\n");
    // An event whose notice is lost is in the log all the same.
    sim.control("/sim/events", {{"msg", "Unannounced"}, {"announce", false}});
    EXPECT_NE(get(sim, "/cgi-bin/nvrlog_xml.cgi?sec=5").find("<msg>Unannounced</msg>"), std::string::npos);
    // Three injected lines on top of the five so far make eight, 16 bytes; the unannounced event
    // added none.
    sim.control("/sim/notify", {{"lines", {"1", "1", "1"}}});
    EXPECT_EQ(poll.bodyOf(16), "1\n1\n2\n2\n1\n1\n1\n1\n");

    // The camera assigned above is served like any other.
    sim.control("/sim/channels/3", {{"camera", {{"umsid", "0001A2B3C4D5E604"}, {"ip", "127.0.0.14"}}}});
    EXPECT_NE(body(sim, "/cgi-bin/param.cgi?action=list&group=Channel.Connection&channel_id=3")
                  .find("<ipaddress>127.0.0.14</ipaddress>"),
              std::string::npos);

    // Closing from the simulator side ends the poll and drops the open count to zero.
    sim.control("/sim/notify/close");
    EXPECT_TRUE(poll.closed());
    waitForPolls(sim, 0);
}

TEST(SimLongPoll, KeepAliveWhileIdleAndCountOnlyOpenPolls)
{
    auto scenario = nlohmann::json::parse(NvrSim::defaultScenario());
    // With a one-second keep-alive, an idle poll receives a "0\n" line.
    scenario["notify_keepalive_s"] = 1;
    NvrSim sim(scenario.dump());
    {
        // Both polls end with this block, and the simulator's count must follow them.
        LongPoll first(sim);
        LongPoll second(sim);
        waitForPolls(sim, 2);
        EXPECT_EQ(first.bodyOf(2, 5s).substr(0, 2), "0\n");
    }
    waitForPolls(sim, 0);   // both clients hung up
}

TEST(SimLongPoll, GeneratedEventsGrowTheLogAndAreAnnounced)
{
    auto scenario = nlohmann::json::parse(NvrSim::defaultScenario());
    // A one-second event interval makes the simulator generate events itself; the first one is
    // announced with a 1 within five seconds.
    scenario["event_interval_s"] = 1;
    NvrSim sim(scenario.dump());
    LongPoll poll(sim);
    waitForPolls(sim, 1);
    EXPECT_EQ(poll.bodyOf(2, 5s).substr(0, 2), "1\n");
    const std::string recent = body(sim, "/cgi-bin/nvrlog_xml.cgi?sec=10");
    EXPECT_GE(seqNums(recent).size(), 1u) << recent;
    EXPECT_NE(recent.find("<camera>1</camera>"), std::string::npos) << "the first camera comes first";
}

TEST(SimControl, RefusesMalformedChanges)
{
    NvrSim sim;
    httplib::Client client("127.0.0.1", sim.httpPort());
    // Malformed JSON, a non-object body, a recording value of 16, a channel past slot 3, a
    // non-numeric camera and a notify body without lines are each refused with the listed status.
    const struct {
        const char *path;
        const char *body;
        int status;
    } cases[] = {
        {"/sim/channels/0", "{\"status\": {\"recording\": 16}}", 400},
        {"/sim/channels/0", "[1]", 400},
        {"/sim/channels/0", "not json", 400},
        {"/sim/channels/4", "{}", 404},
        {"/sim/events", "{\"camera\": \"one\"}", 400},
        {"/sim/notify", "{}", 400},
    };
    for (const auto &c : cases) {
        const auto result = client.Post(c.path, c.body, "application/json");
        ASSERT_TRUE(result) << c.path;
        EXPECT_EQ(result->status, c.status) << c.path << " " << c.body;
    }
    // The admin status line still has the default blocks, as in the login tests.
    EXPECT_NE(body(sim, "/cgi-bin/k_status.cgi?user=admin").find("\n0041100"), std::string::npos)
        << "a refused change changes nothing";
}

} // namespace
} // namespace wp::test
