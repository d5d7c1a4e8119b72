// The login chain against the simulator, end to end.
#include "DataServiceFixture.h"

#include "service/eventlog/KLNVRLogEventManager.h"
#include "service/http/TlsTrustStore.h"
#include "service/records/KLNVRChannel.h"

#include <functional>

namespace wp::test {
namespace {

// Scans forward and returns the index of the earliest text beginning with prefix, or -1 when none
// does, including on an empty list.
qsizetype firstIndex(const QStringList &texts, const QString &prefix)
{
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (texts[i].startsWith(prefix))
            return i;
    }
    return -1;
}

// Scans backward, so the first match found is the latest one; returns -1 when nothing matches.
qsizetype lastIndex(const QStringList &texts, const QString &prefix)
{
    for (qsizetype i = texts.size() - 1; i >= 0; --i) {
        if (texts[i].startsWith(prefix))
            return i;
    }
    return -1;
}

// Returns a pointer into log to the first record whose path equals path exactly, or nullptr. The
// pointer is valid only as long as log is. The path is compared without its query string, and at()
// throws if a record has no path key.
const nlohmann::json *findRequest(const nlohmann::json &log, const std::string &path)
{
    for (const auto &record : log) {
        if (record.at("path") == path)
            return &record;
    }
    return nullptr;
}

// Returns the port of a simulator that is already destroyed when the function returns; the "server
// down" case logs in to that port.
int deadPort()
{
    NvrSim gone;
    return gone.httpPort();
}

// Checks one full login from three sides: the order of requests the simulator logged, how the
// init-information request was sent, and which reports reached the listener.
TEST_F(DataServiceTest, GoodLoginRunsTheWholeChainInOrder)
{
    NvrSim sim;
    const auto server = newServer(sim.httpPort());
    ASSERT_TRUE(login(server));
    // Waiting for the preset report, then for quiet and an open long poll, means the chain has
    // gone as far as it will before the log is read.
    ASSERT_TRUE(spinUntil([&] { return mListener->heard(QStringLiteral("notifyPresetArrayChanged 0")); }));
    ASSERT_TRUE(waitQuiet());
    ASSERT_TRUE(waitForOpenPolls(sim, 1));

    const QStringList log = requests(sim);
    const QString connection = QStringLiteral("param.cgi?action=list&group=Channel.Connection&channel_id=");
    QStringList passOrder;
    // Collects the channel_id suffix of each connection query in log order; "0", "1", "2", "3"
    // means four slots were each asked once, in ascending order.
    for (const QString &text : log) {
        if (text.startsWith(connection))
            passOrder << text.mid(connection.size());
    }
    EXPECT_EQ(passOrder, QStringList({"0", "1", "2", "3"}));
    // Index of the last slot query: each follow-up checked below must come after it, that is,
    // after the whole pass.
    const qsizetype passEnd = lastIndex(log, connection);
    // The server description (getparam.cgi with its empty fields) must be asked before the first
    // slot query.
    EXPECT_LT(firstIndex(log, QStringLiteral("getparam.cgi?server_name=&channel_no=&model_name=&build_number="
                                             "&system_version=&channel_setting=&channel_names=")),
              firstIndex(log, connection));
    EXPECT_EQ(log.count(QStringLiteral("get_init_info.cgi?standard=1")), 1);
    EXPECT_EQ(log.count(QStringLiteral("param.cgi?action=list&group=User.Authentication&username=admin")), 1);
    // Each follow-up query is asked exactly once, and only after the channel pass has ended.
    for (const QString &followUp :
         {QStringLiteral("kstatusex.cgi?group=Channel"), QStringLiteral("k_status.cgi?user=admin"),
          QStringLiteral("get_pb_auth.cgi?user=admin"), QStringLiteral("getmultistreaminfo.cgi"),
          QStringLiteral("watchpost/apis/orvo_nvrlog_xml.cgi?sec="), QStringLiteral("kcapabilities.cgi?group=Camera")}) {
        SCOPED_TRACE(followUp.toStdString());
        EXPECT_EQ(countStartingWith(log, followUp), 1);
        EXPECT_GT(firstIndex(log, followUp), passEnd);
    }
    // Only the PTZ camera on channel 0 is asked for its PTZ functions, then its presets.
    EXPECT_EQ(countStartingWith(log, QStringLiteral("ptz.cgi?")), 2);
    // command=16 is the PTZ functions query and command=15 the presets query, so the order is
    // capabilities, then functions, then presets.
    EXPECT_LT(firstIndex(log, QStringLiteral("kcapabilities.cgi")), firstIndex(log, "ptz.cgi?ch=0&command=16"));
    EXPECT_LT(firstIndex(log, "ptz.cgi?ch=0&command=16"), firstIndex(log, "ptz.cgi?ch=0&command=15"));
    // Exactly one long poll (notify.cgi) is opened, and only after the user permission query.
    EXPECT_EQ(log.count(QStringLiteral("notify.cgi")), 1);
    EXPECT_GT(firstIndex(log, "notify.cgi"), firstIndex(log, "param.cgi?action=list&group=User.Authentication"));

    // The init-information query speaks as the server expects: Basic up
    // front (no challenge round), user agent "Master", no compression, HTTP/1.0.
    const nlohmann::json raw = sim.requests();
    // Matched on the bare path, because the raw log keeps the query string apart from path.
    const nlohmann::json *initInfo = findRequest(raw, "/cgi-bin/get_init_info.cgi");
    ASSERT_NE(initInfo, nullptr);
    EXPECT_EQ(initInfo->at("auth"), "basic");
    EXPECT_EQ(initInfo->at("status"), 200);
    EXPECT_EQ(initInfo->at("version"), "HTTP/1.0");
    EXPECT_EQ(initInfo->at("headers").value("User-Agent", ""), "Master");
    // find gives npos when gzip appears nowhere, which includes a missing header, since value()
    // then returns the empty default.
    EXPECT_EQ(initInfo->at("headers").value("Accept-Encoding", "").find("gzip"), std::string::npos);
    EXPECT_EQ(findRequest(raw, "/cgi-bin/getparam.cgi")->at("version"), "HTTP/1.0");

    // Every report must arrive on the main thread, and the login success must be the first one.
    const QStringList calls = mListener->calls();
    EXPECT_TRUE(mListener->allOnMainThread());
    ASSERT_FALSE(calls.isEmpty());
    EXPECT_EQ(calls.first(), "notifyLoginSuccess");
    // Slots 0 to 2 report as settable; slot 3 reports a channel authentication change instead.
    for (const QString &call : QStringList{"notifyIsSettingAbleChanged 0", "notifyIsSettingAbleChanged 1",
                                "notifyIsSettingAbleChanged 2", "notifyChannelAuthenChanged 3",
                                "notifyNVRInformationChanged", "notifyPTZCapbilitiesChanged 0"}) {
        EXPECT_TRUE(calls.contains(call)) << call.toStdString();
    }
    // Slot 3 must never be reported as settable.
    EXPECT_FALSE(calls.contains("notifyIsSettingAbleChanged 3"));
    // The report without an index is heard exactly once, and only after the report for slot 2.
    EXPECT_EQ(calls.count("notifyIsSettingAbleChanged"), 1);
    EXPECT_GT(calls.indexOf("notifyIsSettingAbleChanged"), calls.indexOf("notifyIsSettingAbleChanged 2"));
    EXPECT_LT(calls.indexOf("notifyPTZCapbilitiesChanged 0"), calls.indexOf("notifyPresetArrayChanged 0"));

    // Channel 0 holds the presets in the order the server listed them, with the accented name
    // intact.
    EXPECT_EQ(server->channelAt(0)->mArrayPreset(), QStringList({"Gate", QStringLiteral("Entr\u00e9e")}));
    // After a successful login the login time is valid, the notify-alive flag is set, and the
    // server can be found by address and port.
    EXPECT_TRUE(server->mLoginTime().isValid());
    EXPECT_TRUE(server->mNotifyalive());
    EXPECT_EQ(service().getNVRWithIP(QStringLiteral("127.0.0.1"), sim.httpPort()), server);
}

// Each failure must produce exactly one notifyLoginFail in KLOperationErrorDomain with the listed
// code, leave no record in the table, and send no param.cgi query.
TEST_F(DataServiceTest, LoginFailuresReachTheListenersWithTheirCode)
{
    struct Case {
        const char *name;
        std::function<int(NvrSim &)> prepare; // returns the port to log in to
        QString password;
        int code;
    };
    // Expected codes: 3 for a wrong password; 6 for a server that is down or a body that changes
    // nothing; 7 for an empty body or an error status.
    const std::vector<Case> cases{
        {"wrong password", [](NvrSim &sim) { return sim.httpPort(); }, QStringLiteral("wrong"), 3},
        {"server down", [](NvrSim &) { return deadPort(); }, QStringLiteral("admin-pass"), 6},
        {"empty reply",
         [](NvrSim &sim) {
             sim.addFault({{"path", "/cgi-bin/getparam.cgi"}, {"body", "empty"}});
             return sim.httpPort();
         },
         QStringLiteral("admin-pass"), 7},
        {"reply that changes nothing",
         [](NvrSim &sim) {
             sim.addFault({{"path", "/cgi-bin/getparam.cgi"}, {"body", "garbage"}});
             return sim.httpPort();
         },
         QStringLiteral("admin-pass"), 6},
        // Whatever its body says: here the server's own description.
        {"reply with an error status",
         [](NvrSim &sim) {
             sim.addFault({{"path", "/cgi-bin/getparam.cgi"}, {"status", 500}});
             return sim.httpPort();
         },
         QStringLiteral("admin-pass"), 7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh simulator, so one case's faults and request log never reach the
        // next.
        NvrSim sim;
        mListener->clear();
        // prepare runs before the login, so any fault it adds is already in place for the first
        // getparam.cgi request.
        const int port = c.prepare(sim);
        EXPECT_FALSE(login(newServer(port, QStringLiteral("admin"), c.password)));
        EXPECT_EQ(mListener->calls(), QStringList{QStringLiteral("notifyLoginFail KLOperationErrorDomain %1").arg(c.code)});
        EXPECT_TRUE(mListener->allOnMainThread());
        EXPECT_EQ(service().getNVRWithIP(QStringLiteral("127.0.0.1"), port), nullptr);
        EXPECT_TRUE(waitQuiet());
        EXPECT_EQ(countStartingWith(requests(sim), QStringLiteral("param.cgi")), 0);
        // Gone from the table, the same address and port may log in again.
        EXPECT_TRUE(service().addServer(newServer(port)));
        // The listener is added again afterwards, so the next case's failure still reaches it.
        service().logoutAndUnregister(nullptr);
        service().addListener(mListener);
        EXPECT_TRUE(waitQuiet());
    }
}

// Over HTTPS, a login with no pin or a wrong pin is refused with the listed code, and the refusal
// carries the simulator's real fingerprint; pinning that fingerprint then lets the login succeed.
TEST_F(DataServiceTest, CertificateRefusalsCarryTheFingerprintToTheListeners)
{
    NvrSim sim;
    const QString hostPort = QStringLiteral("127.0.0.1:%1").arg(sim.httpsPort());
    // Builds a fingerprint that differs from the real one only in its first two characters. "00"
    // becomes "11" and anything else becomes "00", so "AB…" turns into "00…" and never matches.
    QString otherFingerprint = sim.fingerprint();
    otherFingerprint.replace(0, 2, otherFingerprint.startsWith(QLatin1String("00")) ? QStringLiteral("11")
                                                                                  : QStringLiteral("00"));
    struct Case {
        const char *name;
        QString pin;
        int code;
    };
    const Case cases[] = {
        {"nothing pinned", QString(), KLOperationErrorUntrustedCertificate},
        {"another certificate pinned", otherFingerprint, KLOperationErrorCertificateMismatch},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        mListener->clear();
        // An empty pin removes the host:port entry from the shared store instead of pinning it.
        if (c.pin.isEmpty())
            TlsTrustStore::shared().unpin(hostPort);
        else
            TlsTrustStore::shared().pin(hostPort, c.pin);
        // Built with true and the HTTPS port, where the plain logins use false and the HTTP port.
        auto server = std::make_shared<KLNVRServer>(QStringLiteral("127.0.0.1"), sim.httpsPort(), true);
        server->setUserName(QStringLiteral("admin"), QStringLiteral("admin-pass"));
        EXPECT_FALSE(login(server));
        const KLError error = mListener->loginError();
        EXPECT_EQ(error.domain, NSOperationRequestErrorDomain);
        EXPECT_EQ(error.code, c.code);
        // Both refusals carry the fingerprint the server actually presented; the last step pins
        // that same value.
        EXPECT_EQ(error.certificateFingerprint, sim.fingerprint());
        EXPECT_FALSE(error.description.isEmpty());
        EXPECT_TRUE(waitQuiet());
    }

    // Pinning the fingerprint the refusal carried lets the login through.
    mListener->clear();
    TlsTrustStore::shared().pin(hostPort, sim.fingerprint());
    auto server = std::make_shared<KLNVRServer>(QStringLiteral("127.0.0.1"), sim.httpsPort(), true);
    server->setUserName(QStringLiteral("admin"), QStringLiteral("admin-pass"));
    EXPECT_TRUE(login(server));
    // The store is shared, so the pin is removed here to keep it out of later tests.
    TlsTrustStore::shared().unpin(hostPort);
}

// addServer must refuse a second record for the same address and port, a null pointer, and an
// empty address, yet accept another port.
TEST_F(DataServiceTest, AddServerRefusesDuplicatesAndServersWithoutAddress)
{
    NvrSim sim;
    NvrSim other;
    const auto first = newServer(sim.httpPort());
    EXPECT_TRUE(service().addServer(first));
    EXPECT_FALSE(service().addServer(newServer(sim.httpPort())));
    EXPECT_FALSE(service().addServer(nullptr));
    EXPECT_FALSE(service().addServer(std::make_shared<KLNVRServer>(QString(), sim.httpPort(), false)));
    EXPECT_TRUE(service().addServer(newServer(other.httpPort())));
    // The table still maps the address and port to the first record, not to the refused duplicate.
    EXPECT_EQ(service().getNVRWithIP(QStringLiteral("127.0.0.1"), sim.httpPort()), first);
    // Both logins end while their simulators still answer.
    service().logoutAndUnregister(nullptr);
    EXPECT_TRUE(waitIdle());
}

// logoutAndWaitBeforeExit must finish within 20 s while the login and a 24-hour recording query
// are in flight. It must leave the service idle, the server removed, and the long poll closed.
TEST_F(DataServiceTest, BeforeExitItLogsOutAndLeavesNoQueueWorking)
{
    NvrSim sim;
    const auto server = newServer(sim.httpPort());
    ASSERT_TRUE(login(server));
    ASSERT_TRUE(waitForOpenPolls(sim, 1));
    // A day's recording lists are on their way too.
    service().qurey24hourRecFilesOfChannelIdx(1, server, false);
    EXPECT_TRUE(KLDataService::logoutAndWaitBeforeExit(std::chrono::seconds(20)));
    EXPECT_TRUE(service().isIdle());
    EXPECT_EQ(service().getNVRWithIP(QStringLiteral("127.0.0.1"), sim.httpPort()), nullptr);
    // The simulator notices the closed poll on its own time, so the test waits for it instead of
    // reading the count once.
    EXPECT_TRUE(waitForOpenPolls(sim, 0));
}

// A garbage answer to param.cgi must let the permission query be asked only once, open no long
// poll, and set off no status query or information report.
TEST_F(DataServiceTest, FailedPermissionQueryStartsNoLongPoll)
{
    NvrSim sim;
    // No times field, so every param.cgi request gets garbage, including the channel pass's slot
    // queries.
    sim.addFault({{"path", "/cgi-bin/param.cgi"}, {"body", "garbage"}});
    ASSERT_TRUE(login(newServer(sim.httpPort())));
    ASSERT_TRUE(waitQuiet());
    ASSERT_TRUE(spinUntilQueuedWorkRan());
    const QStringList log = requests(sim);
    EXPECT_EQ(countStartingWith(log, QStringLiteral("param.cgi?action=list&group=User.Authentication")), 1);
    EXPECT_EQ(log.count(QStringLiteral("notify.cgi")), 0);
    EXPECT_EQ(openPolls(sim), 0);
    // A pass that changed nothing queried nothing further either.
    EXPECT_EQ(countStartingWith(log, QStringLiteral("k_status.cgi")), 0);
    EXPECT_FALSE(mListener->heard(QStringLiteral("notifyNVRInformationChanged")));
}

// A busy page in place of the PTZ functions is no answer: the camera keeps
// the functions it had (none known yet), and no preset list is asked for.
TEST_F(DataServiceTest, APtzFunctionsReplyThatIsNoAnswerAsksForNoPresets)
{
    // The fault has times 1, so only the first ptz.cgi request, the functions query, gets the busy
    // page.
    NvrSim sim;
    sim.addFault({{"path", "/cgi-bin/ptz.cgi"}, {"body", "text"}, {"text", "<html>Busy</html>\n"}, {"times", 1}});
    const auto server = newServer(sim.httpPort());
    ASSERT_TRUE(login(server));
    ASSERT_TRUE(waitForOpenPolls(sim, 1));
    ASSERT_TRUE(waitQuiet());

    const QStringList log = requests(sim);
    EXPECT_EQ(log.count(QStringLiteral("ptz.cgi?ch=0&command=16")), 1);
    EXPECT_EQ(countStartingWith(log, QStringLiteral("ptz.cgi?ch=0&command=15")), 0);
    // PTZCapbility{} is the empty value: nothing was known before, and nothing was learned from
    // the busy page.
    EXPECT_EQ(server->channelAt(0)->mPTZCapbility(), PTZCapbility{});
    EXPECT_TRUE(server->channelAt(0)->mArrayPreset().isEmpty());
    EXPECT_FALSE(mListener->heard(QStringLiteral("notifyPTZCapbilitiesChanged 0")));
}

TEST_F(DataServiceTest, LogoutWhileOperationsAreQueuedStopsTheChain)
{
    NvrSim sim;
    // Every slot's question is held unanswered; the simulator logs it as it
    // arrives. A cancel reaches only an operation that has started (one still
    // waiting in its queue runs later as usual), so the logout comes once the
    // pass is seen asking, however late a loaded machine starts it.
    sim.addFault({{"path", "/cgi-bin/param.cgi"}, {"stall", true}});
    const auto server = newServer(sim.httpPort());
    ASSERT_TRUE(login(server));
    ASSERT_TRUE(waitForRequests(sim, [](const QStringList &log) {
        return countStartingWith(log, QStringLiteral("param.cgi?action=list&group=Channel.Connection")) >= 1;
    }));
    // The listener's calls so far are kept, to show that nothing more reaches it once the logout
    // is made.
    EXPECT_TRUE(service().logoutAndUnregister(mListener));
    const QStringList heardBeforeLogout = mListener->calls();
    ASSERT_TRUE(waitQuiet());
    ASSERT_TRUE(spinUntilQueuedWorkRan());

    const QStringList log = requests(sim);
    for (const QString &followUp : QStringList{"kstatusex.cgi", "k_status.cgi", "get_pb_auth.cgi", "getmultistreaminfo.cgi",
                                    "kcapabilities.cgi", "ptz.cgi", "notify.cgi"})
        EXPECT_EQ(countStartingWith(log, followUp), 0) << followUp.toStdString();
    // The pass stops at the slot it was asking about.
    EXPECT_LT(countStartingWith(log, QStringLiteral("param.cgi?action=list&group=Channel.Connection")), 4);
    EXPECT_EQ(mListener->calls(), heardBeforeLogout);
    EXPECT_EQ(service().getNVRWithIP(QStringLiteral("127.0.0.1"), sim.httpPort()), nullptr);
    // No event-log records are stored for the server, because its log query was never sent.
    EXPECT_EQ(service().logEventManager().getLogEventsOfNVR(server).size(), 0);
}

// A login, a logout and a second login against one simulator must leave exactly one open long
// poll, with two notify.cgi requests in all, one per login.
TEST_F(DataServiceTest, ReloginAfterLogoutGetsExactlyOneLongPoll)
{
    NvrSim sim;
    ASSERT_TRUE(login(newServer(sim.httpPort())));
    ASSERT_TRUE(waitForOpenPolls(sim, 1));
    // The listener is cleared and added again before the second login, so its calls there start
    // from empty.
    service().logoutAndUnregister(mListener);
    ASSERT_TRUE(waitQuiet());
    // The simulator notices a hung-up poll on its own time: the first poll
    // is seen gone before the second login, so the count below is the
    // second login's alone.
    ASSERT_TRUE(waitForOpenPolls(sim, 0)) << "the logout closed the long poll";

    mListener->clear();
    service().addListener(mListener);
    ASSERT_TRUE(login(newServer(sim.httpPort())));
    // The log holds both logins' requests, so the second login's poll is the second notify.cgi.
    ASSERT_TRUE(waitForRequests(sim, [](const QStringList &log) { return log.count(QStringLiteral("notify.cgi")) == 2; }));
    ASSERT_TRUE(waitForOpenPolls(sim, 1));
    ASSERT_TRUE(waitQuiet());
    ASSERT_TRUE(spinUntilQueuedWorkRan());
    // Checked again after queued work has run, so a late extra poll from the second login would
    // raise the count.
    EXPECT_EQ(openPolls(sim), 1);
    EXPECT_EQ(requests(sim).count(QStringLiteral("notify.cgi")), 2);
}

} // namespace
} // namespace wp::test
