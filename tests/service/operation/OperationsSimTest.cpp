/*
 * Runs the service's operations end to end against a simulated NVR over HTTP. Each test builds
 * operations for a server record aimed at the simulator's port and feeds them through an
 * OperationQueue with a RecordingDelegate attached. It then spins the event loop until each one
 * finishes. Afterwards it checks three things: the channel fields the replies filled, the change
 * reports the delegate recorded, and the requests the simulator logged. Faults added to the
 * simulator (error statuses, garbage or cut bodies, stalls) let tests prove that a bad reply
 * leaves both the stored state and the reports untouched.
 */
#include "service/core/KLLocalized.h"
#include "service/eventlog/KLLogEvent.h"
#include "service/http/HttpRequest.h"
#include "service/operation/KLCapabilitiesOperation.h"
#include "service/operation/KLGetLogOperation.h"
#include "service/operation/KLGetMultiStreamInfoOperation.h"
#include "service/operation/KLGetPTZCapabilitiesOperation.h"
#include "service/operation/KLGetPlaybackAuthOperation.h"
#include "service/operation/KLGetStatusEXOperation.h"
#include "service/operation/KLGetStatusOperation.h"
#include "service/operation/KLParamAllChannelConnectionOperation.h"
#include "service/operation/KLParamOperation.h"
#include "service/operation/KLPTZControlOperation.h"
#include "service/operation/OperationQueue.h"
#include "service/records/KLNVRChannelCapability.h"
#include "service/records/KLStreamInformation.h"

#include "EventLoop.h"
#include "NvrSim.h"
#include "OperationTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace std::chrono_literals;
using wp::test::NvrSim;
using wp::test::RecordingDelegate;

// The default server with a PTZ camera with two presets and two streams on
// channel 0, manual recording on channel 1 and three events in its log.
std::string scenario()
{
    // Starts from the simulator's default scenario and overrides only the fields these tests
    // check.
    auto json = nlohmann::json::parse(NvrSim::defaultScenario());
    auto &first = json["channels"][0]["camera"];
    first["ptz"] = true;
    first["ptz_capabilities"] = 0x93; // pan, tilt, preset, tracking
    // The empty second name is expected back as the localized numbered name "Preset 2", not as an
    // empty string.
    first["presets"] = {"Gate", ""};
    first["audio"] = {{"codec", "G711"}};
    // Two streams with different codecs, so the tests can check both their order and the
    // codec-to-FourCC mapping.
    first["streams"] = {{{"id", 1}, {"codec", "k264"}, {"width", 1280}, {"height", 720}},
                        {{"id", 2}, {"codec", "kMP4"}, {"width", 352}, {"height", 240}}};
    // The status test expects this to read back as recording 1, manual recording status 2 and
    // connection status 3 on channel 1.
    json["channels"][1]["status"] = {{"recording", 1}, {"manual_recording_enabled", true}, {"connection_status", 3}};
    // The ages are seconds before the simulator's now; event id 3 appears on two cameras, so ids
    // are not unique in a batch.
    json["events"] = {{{"event_id", 3}, {"camera", 1}, {"msg", "Motion detected"}, {"age_s", 120}},
                      {{"event_id", 7}, {"camera", 2}, {"msg", "Disk space is almost full"}, {"age_s", 60}},
                      {{"event_id", 3}, {"camera", 3}, {"msg", "Motion detected"}, {"age_s", 30}}};
    return json.dump();
}

// Members are built in declaration order: the timings are shortened before the simulator starts,
// and the simulator exists before `server` asks for its port.
class OperationsSimTest : public ::testing::Test {
protected:
    // Restores the saved timings only when the fixture is destroyed, after every other member.
    wp::test::FastTimings timings;
    // Each test gets a fresh simulator, so request logs and faults never carry over between tests.
    NvrSim sim{scenario()};
    // Channels as the login's connection pass leaves them: the fourth slot is empty.
    std::shared_ptr<KLNVRServer> viewersServer() const
    {
        // The false fourth entry leaves slot 3 without a camera; the status test expects it to
        // read as having no driver.
        auto s = wp::test::makeServer({true, true, true, false}, sim.httpPort());
        // Replaces the admin login that makeServer sets, so every request carries the viewer's
        // credentials.
        s->setUserName(QStringLiteral("viewer"), QStringLiteral("viewer-pass"));
        return s;
    }
    // Tests reassign this to start from fresh channels; operations made afterwards by query or by
    // the cases' lambdas use the new one.
    std::shared_ptr<KLNVRServer> server = viewersServer();
    RecordingDelegate delegate;
    wp::OperationQueue queue{QStringLiteral("general"), 5};

    // Builds an operation without running it, so table-driven cases can make a fresh one per run;
    // empty params keep the operation's own default.
    template <typename Operation>
    std::shared_ptr<KLWatchpostBaseOperation> query(const QString &params)
    {
        auto operation = std::make_shared<Operation>(server);
        if (!params.isEmpty())
            operation->setCgiParams(params);
        return operation;
    }

    // Params given here override any set at construction; the 15 s wait is real time and spins the
    // event loop, so the queue's worker and its replies can progress.
    void run(const std::shared_ptr<KLWatchpostBaseOperation> &operation, const QString &params = {})
    {
        if (!params.isEmpty())
            operation->setCgiParams(params);
        operation->setDelegate(&delegate);
        queue.addOperation(operation);
        // On timeout the assertion fails the test but returns only from this helper, so the caller
        // goes on and checks a state the operation never finished.
        ASSERT_TRUE(wp::test::spinUntil([&] { return operation->isFinished(); }, 15s));
    }

    // The requests that carried credentials (the first of a server is
    // answered with a challenge first).
    nlohmann::json requestsTo(const std::string &path) const
    {
        // Entries whose status is 401 are dropped, so a count equals the number of attempts that
        // actually carried credentials.
        auto out = nlohmann::json::array();
        for (const auto &request : sim.requests()) {
            if (request["path"] == "/cgi-bin/" + path && request["status"] != 401)
                out.push_back(request);
        }
        return out;
    }
};

TEST_F(OperationsSimTest, StatusQueriesFillTheChannels)
{
    // Manual recording offered on channel 1 is reported once, by the extended
    // status, as the channel's status change.
    run(std::make_shared<KLGetStatusEXOperation>(server), QStringLiteral("group=Channel"));
    // Only the extended status reports here; the manual-recording change on channel 1 produces
    // exactly one report.
    EXPECT_EQ(delegate.reportTexts(), QStringList({"1:notifyChannelStatusChanged"}));
    run(std::make_shared<KLGetStatusOperation>(server), QStringLiteral("user=viewer"));
    run(std::make_shared<KLGetPlaybackAuthOperation>(server), QStringLiteral("user=viewer"));

    const auto yard = server->channelAt(1);
    EXPECT_EQ(yard->mRecordingStatus(), 1);
    EXPECT_EQ(yard->mManualRecordingStatus(), 2);
    EXPECT_EQ(yard->mConnectionStatus(), 3);
    // The empty fourth slot.
    EXPECT_TRUE(server->channelAt(3)->mIsNoDriver());
    for (qint64 i = 0; i < 4; ++i) {
        EXPECT_TRUE(server->channelAt(i)->mMonitorPermission()) << i;
        // Monitor rights are set on all four channels, but playback rights only on channel 0.
        EXPECT_EQ(server->channelAt(i)->mPlaybackAuthorization(), i == 0) << i;
    }
    EXPECT_TRUE(delegate.reportTexts().contains("1:notifyChannelStatusChanged"));
    EXPECT_TRUE(delegate.reportTexts().contains("0:notifyPlaybackPermissionChanged"));
    // Reports arrive from the queue's worker thread, never from the main thread.
    for (const auto &report : delegate.channelReports())
        EXPECT_FALSE(report.onMainThread) << report.event.toStdString();

    // Each query was sent exactly once over HTTP/1.0: there were no retries and no duplicate
    // sends.
    for (const char *path : {"kstatusex.cgi", "k_status.cgi", "get_pb_auth.cgi"}) {
        const auto requests = requestsTo(path);
        ASSERT_EQ(requests.size(), 1U) << path;
        EXPECT_EQ(requests[0]["version"], "HTTP/1.0") << path;
    }
    EXPECT_EQ(requestsTo("k_status.cgi")[0]["query"], "user=viewer");

    // The same state again reports nothing.
    delegate.clear();
    // The same three queries run again over an unchanged server: a report is made only when a
    // stored value actually differs.
    run(std::make_shared<KLGetStatusEXOperation>(server), QStringLiteral("group=Channel"));
    run(std::make_shared<KLGetStatusOperation>(server), QStringLiteral("user=viewer"));
    run(std::make_shared<KLGetPlaybackAuthOperation>(server), QStringLiteral("user=viewer"));
    EXPECT_TRUE(delegate.reportTexts().isEmpty());
}

TEST_F(OperationsSimTest, StreamsCapabilitiesAndPresetsOfAPtzCamera)
{
    // The stream info query runs without params, so the simulator's log shows what the operation
    // sends by default.
    run(std::make_shared<KLGetMultiStreamInfoOperation>(server));
    run(std::make_shared<KLCapabilitiesOperation>(server), QStringLiteral("group=Camera"));
    run(std::make_shared<KLGetPTZCapabilitiesOperation>(server, 0));
    // The -1 arguments are left out of the query, which is seen below as "ch=0&command=15".
    run(std::make_shared<KLPTZControlOperation>(server, 0, KLPTZControlOperation::kCommandPresetList, -1, -1));

    const auto entrance = server->channelAt(0);
    const auto streams = entrance->mArrayStreamInfo();
    ASSERT_EQ(streams.size(), 2);
    EXPECT_EQ(streams[0]->mStreamId(), 1);
    EXPECT_EQ(streams[0]->mFCC(), KLStreamInformation::getFourcCodeUsingCodecName(QStringLiteral("k264")));
    EXPECT_EQ(streams[1]->mFCC(), KLStreamInformation::getFourcCodeUsingCodecName(QStringLiteral("kMP4")));
    EXPECT_TRUE(entrance->mCapability()->ptz());
    EXPECT_TRUE(entrance->mCapability()->audio());
    EXPECT_FALSE(server->channelAt(1)->mCapability()->ptz());
    const PTZCapbility flags = entrance->mPTZCapbility();
    EXPECT_TRUE(flags.pan && flags.tilt && flags.preset && flags.tracking);
    EXPECT_FALSE(flags.zoom || flags.home || flags.continuousMoveX);
    // The empty preset name comes back as the localized template with its number filled in,
    // matching the scenario's second preset.
    EXPECT_EQ(entrance->mArrayPreset(),
              QStringList({QStringLiteral("Gate"), KLLocalized("Preset %ld").replace("%ld", "2")}));

    const QStringList reports = delegate.reportTexts();
    for (const char *expected : {"0:notifyMultiStreamInformationChanged", "0:notifyCapabilityPTZChanged",
                                 "0:notifyPTZCapbilitiesChanged", "0:notifyPresetArrayChanged"})
        EXPECT_TRUE(reports.contains(QString::fromLatin1(expected))) << expected;
    // The empty slot 3 has no streams, so it gets no stream report.
    EXPECT_FALSE(reports.contains("3:notifyMultiStreamInformationChanged"));

    // The stream info query uses HTTP/1.1, unlike the status queries.
    EXPECT_EQ(requestsTo("getmultistreaminfo.cgi")[0]["version"], "HTTP/1.1");
    EXPECT_EQ(requestsTo("kcapabilities.cgi")[0]["query"], "group=Camera");
    const auto ptz = requestsTo("ptz.cgi");
    // Two ptz.cgi requests in run order: command 16 for the PTZ functions, then command 15 for the
    // preset list.
    ASSERT_EQ(ptz.size(), 2U);
    EXPECT_EQ(ptz[0]["query"], "ch=0&command=16");
    EXPECT_EQ(ptz[1]["query"], "ch=0&command=15");
}

// A reply with an error status is no answer, whatever its body says: a
// server's error page must not read as channels without rights, streams,
// capabilities or camera. Each body below would change what the good reply
// before it stored.
TEST_F(OperationsSimTest, AReplyWithAnErrorStatusChangesNothingWhateverItSays)
{
    using Make = std::function<std::shared_ptr<KLWatchpostBaseOperation>()>;
    // Each case names the CGI path, makes a fresh operation for it, and gives the body the
    // simulator sends with status 500.
    const struct {
        const char *path;
        Make make;
        const char *body;
        bool keepsItsError; // the channel pass logs what it could not read and goes on
    } cases[] = {
        {"k_status.cgi",
         [&] { return query<KLGetStatusOperation>(QStringLiteral("user=viewer")); },
         "0-0-0\n00400000000000000000000\n", true},
        {"kstatusex.cgi",
         [&] { return query<KLGetStatusEXOperation>(QStringLiteral("group=Channel")); },
         "<return>0</return><ch1><manual_rec_enabled>0</manual_rec_enabled></ch1>", true},
        {"get_pb_auth.cgi",
         [&] { return query<KLGetPlaybackAuthOperation>(QStringLiteral("user=viewer")); }, "0000\n", true},
        {"getmultistreaminfo.cgi", [&] { return query<KLGetMultiStreamInfoOperation>(QString()); },
         "<return>0</return><ch0><stream_no>0</stream_no></ch0>", true},
        {"kcapabilities.cgi",
         [&] { return query<KLCapabilitiesOperation>(QStringLiteral("group=Camera")); },
         "<return>0</return><ch0><ptz>0</ptz><audio>0</audio></ch0>", true},
        {"ptz.cgi", [&] { return std::make_shared<KLGetPTZCapabilitiesOperation>(server, 0); }, "0\n", true},
        {"param.cgi",
         [&] {
             // Channel -1 with the list action.
             return std::make_shared<KLParamOperation>(server, -1, KLParamOperation::kActionList,
                                                       KLParamOperation::kGroupUserAuthentication);
         },
         "<param><return>0</return><monitor_auth>0000</monitor_auth></param>", true},
        {"param.cgi", [&] { return std::make_shared<KLParamAllChannelConnectionOperation>(server); },
         "<return>-10031</return>", false},
    };
    // Per case: a fresh server; then capabilities, so the PTZ case has a PTZ camera; then one good
    // run to store state; then a faulted run that must change nothing.
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.body);
        // The PTZ capabilities are read for a camera whose capabilities say PTZ.
        server = viewersServer();
        run(query<KLCapabilitiesOperation>(QStringLiteral("group=Camera")));
        run(c.make());
        delegate.clear();
        // With "times" 1 only the next request to that path gets the error status; later requests
        // are answered normally.
        sim.addFault({{"path", std::string("/cgi-bin/") + c.path}, {"status", 500}, {"body", "text"},
                      {"text", c.body}, {"times", 1}});
        const auto refused = c.make();
        run(refused);
        // Reports are joined into one string so that a failure prints what was reported.
        EXPECT_EQ(delegate.reportTexts().join(' ').toStdString(), "");
        if (c.keepsItsError) {
            // Domains are compared as std::string, so a mismatch prints readable text.
            EXPECT_EQ(refused->mError().domain.toStdString(), KLHttpStatusErrorDomain.toStdString());
            EXPECT_EQ(refused->mError().code, 500);
        }
        // Clears any fault left unused, so it cannot hit the next case's good run.
        sim.clearFaults();
    }
}

// A body that is no reply of the PTZ functions or of the preset list is no
// answer: read as one, a busy page or a list cut short would pass for a camera
// without PTZ functions or presets, and neither is asked again until the
// camera's capabilities change. The PTZ functions' query then asks for no
// preset list either: it reports nothing.
TEST_F(OperationsSimTest, APtzBodyThatIsNoAnswerChangesNothing)
{
    // Builds a fault that replaces the body with the given text while keeping the normal status.
    const auto text = [](const char *body) { return nlohmann::json{{"body", "text"}, {"text", body}}; };
    const nlohmann::json garbage = {{"body", "garbage"}};
    // Command 16 is the PTZ functions query, and command 15 is the preset list.
    const struct {
        qint64 command;
        nlohmann::json fault;
    } cases[] = {
        {16, garbage},
        {16, text("ERROR\n")},
        {16, text("<html><body>Server busy</body></html>\n")},
        {16, text("\n147\n")},
        {15, garbage},
        {15, text("ERROR\n")},
        {15, text("OK\n")},
        {15, text("404 Not Found\n")},
        // "002" "04" "47617465" (Gate) "00" cut inside the first name.
        {15, {{"close_delimited", true}, {"drop_after_bytes", 7}}},
        {15, text("00204476174650")}, // cut in the token after the first name
    };
    // Each case first stores good flags and two presets, then checks that the faulted reply keeps
    // them and leaves an error on the operation.
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.command) + " " + c.fault.dump());
        server = viewersServer();
        run(std::make_shared<KLCapabilitiesOperation>(server), QStringLiteral("group=Camera"));
        run(std::make_shared<KLGetPTZCapabilitiesOperation>(server, 0));
        run(std::make_shared<KLPTZControlOperation>(server, 0, KLPTZControlOperation::kCommandPresetList, -1, -1));
        const auto entrance = server->channelAt(0);
        const PTZCapbility flags = entrance->mPTZCapbility();
        const QStringList presets = entrance->mArrayPreset();
        // Guards the baseline: without two stored presets, "unchanged" below would prove nothing.
        ASSERT_EQ(presets.size(), 2);
        delegate.clear();

        nlohmann::json fault = c.fault;
        fault["path"] = "/cgi-bin/ptz.cgi";
        fault["times"] = 1;
        sim.addFault(fault);
        std::shared_ptr<KLWatchpostBaseOperation> refused;
        // Command 16 has its own operation class; every other command goes through the PTZ control
        // operation.
        if (c.command == 16)
            refused = std::make_shared<KLGetPTZCapabilitiesOperation>(server, 0);
        else
            refused = std::make_shared<KLPTZControlOperation>(server, 0, c.command, -1, -1);
        run(refused);
        EXPECT_EQ(delegate.reportTexts().join(' ').toStdString(), "");
        EXPECT_EQ(entrance->mPTZCapbility(), flags);
        EXPECT_EQ(entrance->mArrayPreset().join('|').toStdString(), presets.join('|').toStdString());
        EXPECT_FALSE(refused->mError().isNull());
        sim.clearFaults();
    }
}

// A server that says "no PTZ functions" or "no presets" in the reply's own
// form is answered as before, whatever its line ends.
TEST_F(OperationsSimTest, AWellFormedReplyOfNoPtzFunctionsOrPresetsIsTaken)
{
    // Stores nonzero PTZ flags and two presets first, so that the empty answers below are real
    // changes.
    run(std::make_shared<KLCapabilitiesOperation>(server), QStringLiteral("group=Camera"));
    run(std::make_shared<KLGetPTZCapabilitiesOperation>(server, 0));
    run(std::make_shared<KLPTZControlOperation>(server, 0, KLPTZControlOperation::kCommandPresetList, -1, -1));
    const auto entrance = server->channelAt(0);
    delegate.clear();

    // A leading space and a CRLF line end still read as a valid reply with no function bits.
    sim.addFault({{"path", "/cgi-bin/ptz.cgi"}, {"body", "text"}, {"text", " 0\r\n"}, {"times", 1}});
    run(std::make_shared<KLGetPTZCapabilitiesOperation>(server, 0));
    // capbilityFromBits(0) is the value with every flag cleared.
    EXPECT_EQ(entrance->mPTZCapbility(), KLGetPTZCapabilitiesOperation::capbilityFromBits(0));

    // A zero-count header with CRLF is a valid, empty preset list, not a failure.
    sim.addFault({{"path", "/cgi-bin/ptz.cgi"}, {"body", "text"}, {"text", "000\r\n"}, {"times", 1}});
    run(std::make_shared<KLPTZControlOperation>(server, 0, KLPTZControlOperation::kCommandPresetList, -1, -1));
    EXPECT_TRUE(entrance->mArrayPreset().isEmpty());

    // Both empty answers are reported, in run order.
    EXPECT_EQ(delegate.reportTexts(), QStringList({"0:notifyPTZCapbilitiesChanged", "0:notifyPresetArrayChanged"}));
}

// A channel's connection record is taken whole or not at all: a reply cut off
// in the middle of it would give the slot the new camera's brand and id with
// the old camera's address and login.
TEST_F(OperationsSimTest, AConnectionRecordCutShortIsSkippedWhole)
{
    // A complete connection record for slot 0, with values that differ from those makeServer
    // gives.
    const std::string record = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<param><return>0</return>"
                               "<brand>Other</brand><umsid>UMS9</umsid><ipaddress>192.0.2.99</ipaddress>"
                               "<port>8080</port><user_name>operator</user_name></param>\n";
    // The body ends right after the tag; close_delimited marks its end by closing the connection,
    // so the client sees a short body rather than a broken transfer.
    const auto cutAfter = [&](const std::string &tag) {
        return nlohmann::json{{"body", "text"}, {"text", record}, {"close_delimited", true},
                              {"drop_after_bytes", record.find(tag) + tag.size()}};
    };
    // The cases are: cut after the id, cut after the login but before </param>, garbage, and an
    // HTML page that carries record tags.
    const nlohmann::json cases[] = {
        cutAfter("</umsid>"),
        cutAfter("</user_name>"),
        {{"body", "garbage"}},
        {{"body", "text"}, {"text", "<html><body><return>0</return><brand>Other</brand></body>"}},
    };
    // One slot: the pass pauses before each.
    const auto passWith = [&](const nlohmann::json &fault) {
        // One set-up slot, so the pass reads exactly one record and pauses once.
        server = wp::test::makeServer({true}, sim.httpPort());
        server->setUserName(QStringLiteral("viewer"), QStringLiteral("viewer-pass"));
        nlohmann::json withPath = fault;
        withPath["path"] = "/cgi-bin/param.cgi";
        // With no "times" the fault applies to every param.cgi request of this pass.
        sim.addFault(withPath);
        run(std::make_shared<KLParamAllChannelConnectionOperation>(server));
        // The fault is cleared after each pass, so the last, well-formed pass sees only its own
        // fault.
        sim.clearFaults();
        return server->channelAt(0);
    };
    for (const auto &fault : cases) {
        SCOPED_TRACE(fault.dump());
        delegate.clear();
        const auto entrance = passWith(fault);
        EXPECT_EQ(delegate.reportTexts().join(' ').toStdString(), "");
        // Brand, id and port all keep makeServer's values: no field of a rejected record is
        // applied.
        EXPECT_EQ(entrance->mBrand(), "");
        // makeServer derives slot 0's id only from its index, so a fresh server gives the value
        // this channel started with.
        EXPECT_EQ(entrance->mUMSID(), wp::test::makeServer(1)->channelAt(0)->mUMSID());
        EXPECT_EQ(entrance->mnPort(), 0);
    }

    delegate.clear();
    // The same record sent whole, still close-delimited, is applied in full and reported.
    const auto entrance = passWith({{"body", "text"}, {"text", record}, {"close_delimited", true}});
    EXPECT_TRUE(delegate.reportTexts().contains("0:notifyIsSettingAbleChanged"));
    EXPECT_EQ(entrance->mBrand(), "Other");
    EXPECT_EQ(entrance->mUMSID(), "UMS9");
    EXPECT_EQ(entrance->mIPAddress(), "192.0.2.99");
    EXPECT_EQ(entrance->mnPort(), 8080);
    EXPECT_EQ(entrance->mUserName(), "operator");
}

TEST_F(OperationsSimTest, CapabilitiesRetryTheirTimeOutsThreeTimes)
{
    // The first three attempts stall and the fourth is answered, so the operation succeeds after
    // three retries.
    sim.addFault({{"path", "/cgi-bin/kcapabilities.cgi"}, {"stall", true}, {"times", 3}});
    auto patient = std::make_shared<KLCapabilitiesOperation>(server);
    run(patient, QStringLiteral("group=Camera"));
    EXPECT_TRUE(patient->mError().isNull());
    EXPECT_EQ(patient->nRetry(), 3);
    EXPECT_TRUE(server->channelAt(0)->mCapability()->ptz());

    sim.clearFaults();
    // With no "times" every attempt stalls, so the operation uses up its retries and fails with a
    // timeout.
    sim.addFault({{"path", "/cgi-bin/kcapabilities.cgi"}, {"stall", true}});
    auto givingUp = std::make_shared<KLCapabilitiesOperation>(server);
    run(givingUp, QStringLiteral("group=Camera"));
    EXPECT_EQ(givingUp->mError().domain, KLHttpRequestErrorDomain);
    EXPECT_EQ(givingUp->mError().code, int(wp::HttpFailureKind::TimedOut));
    // Eight is four attempts per operation: the first made three stalled attempts and one
    // answered, and the second made one attempt plus three retries.
    EXPECT_EQ(requestsTo("kcapabilities.cgi").size(), 8U);
}

TEST_F(OperationsSimTest, EventLogOfTheLastWindow)
{
    // No params are set, so the operation sends its own default query.
    auto query = std::make_shared<KLGetLogOperation>(server);
    run(query);
    const auto batches = delegate.logBatches();
    ASSERT_EQ(batches.size(), 1U);
    ASSERT_EQ(batches[0].size(), 3);
    EXPECT_EQ(batches[0][1]->eventId(), 7);
    EXPECT_EQ(batches[0][1]->cameraNum(), 2);
    // The disk-space message reads as a disk event.
    EXPECT_EQ(batches[0][1]->isDiskEvent(), 1);
    // The event's time is derived from its age_s of 60 seconds; 5 s of tolerance covers the run
    // time.
    const qint64 age = batches[0][1]->date_time().secsTo(QDateTime::currentDateTimeUtc());
    EXPECT_NEAR(double(age), 60.0, 5.0);
    // The simulated server counts as the newer family until its version is read.
    ASSERT_EQ(requestsTo("watchpost/apis/orvo_nvrlog_xml.cgi").size(), 1U);
}

// The server answers the events of the last whole seconds before its own
// now: an event just after the last query, asked for 1.2 s later, is still
// in the window.
TEST_F(OperationsSimTest, AnEventJustAfterTheLastQueryComesWithTheNext)
{
    // The window starts now, so only events added after this line can fall inside it.
    server->setMLastQueryLogTime(QDateTime::currentDateTimeUtc());
    // Adds an event at the simulator's current time, just after the last query time.
    sim.control("/sim/events", {{"event_id", 3}, {"camera", 2}, {"msg", "Just after the last query"}});
    // Waiting 1.2 s puts at least one whole second between the event and the server's now.
    ASSERT_TRUE(wp::test::spinUntilTimersDue(1200ms));
    run(std::make_shared<KLGetLogOperation>(server));
    const auto batches = delegate.logBatches();
    ASSERT_EQ(batches.size(), 1U);
    ASSERT_EQ(batches[0].size(), 1);
    EXPECT_EQ(batches[0][0]->message(), QStringLiteral("Just after the last query"));
}

} // namespace
