// What the long poll and the camera relays start once a server is logged in.
#include "DataServiceFixture.h"

#include "service/records/KLNVRChannel.h"

#include <QElapsedTimer>
#include <QRegularExpression>

namespace wp::test {
namespace {

class LoggedInTest : public LoggedInDataServiceTest {};

TEST_F(LoggedInTest, FullRefreshReadsNamesAndFollowUpsAgainAndReportsNoUnchangedChannel)
{
    mSim.control("/sim/notify", {{"lines", {"2"}}});
    ASSERT_TRUE(spinUntil([&] { return mListener->heard(QStringLiteral("notifyIsSettingAbleChanged")); }));
    ASSERT_TRUE(waitQuiet());
    const QStringList log = requests(mSim);
    EXPECT_EQ(countStartingWith(log, QStringLiteral("param.cgi?action=list&group=Channel.Connection")), 4);
    // A notice may announce what the assignment does not show.
    for (const QString &query : QStringList{"getparam.cgi?channel_no=&channel_names=", "kstatusex.cgi",
                                            "k_status.cgi", "get_pb_auth.cgi", "getmultistreaminfo.cgi",
                                            "kcapabilities.cgi"})
        EXPECT_EQ(countStartingWith(log, query), 1) << query.toStdString();
    EXPECT_EQ(countStartingWith(log, QStringLiteral("ptz.cgi")), 0);
    EXPECT_EQ(mListener->calls(), QStringList{QStringLiteral("notifyIsSettingAbleChanged")});
}

TEST_F(LoggedInTest, RenamedChannelsAreReportedWithTheirNewNames)
{
    // A rename alone; then a slot emptied, whose camera takes its name along,
    // gets the server's name back in the same pass.
    mSim.control("/sim/channels/1", {{"name", "Loading Bay"}});
    ASSERT_TRUE(spinUntil([&] { return mListener->heard(QStringLiteral("notifyChannelInformationChanged 1")); }));
    EXPECT_EQ(mServer->channelAt(1)->mChannelName(), "Loading Bay");
    EXPECT_FALSE(mListener->heard(QStringLiteral("notifyIsSettingAbleChanged 1")));

    ASSERT_TRUE(waitQuiet());
    const QString nameOfSlot0 = mServer->channelAt(0)->mChannelName();
    mListener->clear();
    mSim.control("/sim/channels/0", {{"camera", nullptr}});
    ASSERT_TRUE(spinUntil([&] { return mListener->heard(QStringLiteral("notifyIsSettingAbleChanged 0")); }));
    ASSERT_TRUE(waitQuiet());
    EXPECT_FALSE(mServer->channelAt(0)->isSettingAble());
    EXPECT_EQ(mServer->channelAt(0)->mChannelName(), nameOfSlot0);
    EXPECT_TRUE(mListener->heard(QStringLiteral("notifyChannelInformationChanged 0")));
    EXPECT_TRUE(mListener->allOnMainThread());
}

TEST_F(LoggedInTest, LongPollNewsTriggersTheirRefreshes)
{
    // A status change is announced as "1": the status is read again.
    mSim.control("/sim/channels/2", {{"status", {{"recording", 1}}}});
    ASSERT_TRUE(spinUntil([&] { return mListener->heard(QStringLiteral("notifyChannelStatusChanged 2")); }));
    ASSERT_TRUE(waitQuiet());
    QStringList log = requests(mSim);
    EXPECT_EQ(countStartingWith(log, QStringLiteral("k_status.cgi?user=admin")), 1);
    EXPECT_EQ(countStartingWith(log, QStringLiteral("param.cgi")), 0);

    // A new camera is announced as "2": the pass finds it and the follow-ups run.
    mSim.clearLog();
    mListener->clear();
    mSim.control("/sim/channels/2", {{"camera",
                                      {{"brand", "SimCam"}, {"model", "SC-200"}, {"umsid", "0001A2B3C4D5E6FF"},
                                       {"ip", "127.0.0.77"}, {"port", 80}, {"wan_ip", ""}, {"wan_port", 0},
                                       {"user", "cam"}, {"password", "cam-pass"}, {"audio", nullptr},
                                       {"streams", {{{"id", 1}, {"codec", "kIVG"}, {"width", 640},
                                                     {"height", 360}, {"fps", 10}}}}}}});
    ASSERT_TRUE(spinUntil([&] { return mListener->heard(QStringLiteral("notifyIsSettingAbleChanged")); }));
    ASSERT_TRUE(waitQuiet());
    log = requests(mSim);
    for (const QString &followUp : QStringList{"kstatusex.cgi?group=Channel", "k_status.cgi?user=admin",
                                    "get_pb_auth.cgi?user=admin", "getmultistreaminfo.cgi", "kcapabilities.cgi"})
        EXPECT_EQ(countStartingWith(log, followUp), 1) << followUp.toStdString();
    EXPECT_TRUE(mListener->heard(QStringLiteral("notifyIsSettingAbleChanged 2")));
    EXPECT_FALSE(mListener->heard(QStringLiteral("notifyIsSettingAbleChanged 1")));
    EXPECT_EQ(mServer->channelAt(2)->mIPAddress(), "127.0.0.77");
    EXPECT_TRUE(mListener->allOnMainThread());
}

// A camera for slot 3, empty in the default scenario.
nlohmann::json newCamera()
{
    return {{"brand", "SimCam"}, {"model", "SC-200"}, {"umsid", "0001A2B3C4D5E6FF"}, {"ip", "127.0.0.77"},
            {"port", 80}, {"wan_ip", ""}, {"wan_port", 0}, {"user", "cam"}, {"password", "cam-pass"},
            {"audio", nullptr},
            {"streams", {{{"id", 1}, {"codec", "kIVG"}, {"width", 640}, {"height", 360}, {"fps", 10}}}}};
}

TEST_F(LoggedInTest, ChangeNoticesThatFindTheQueueBusyBringOnePassOnceItDrains)
{
    struct Busy {
        const char *what;
        const char *path;
        std::function<void(KLDataService &, const std::shared_ptr<KLNVRServer> &)> start;
    };
    const Busy rows[] = {
        {"a slow preset command", "/cgi-bin/ptz.cgi",
         [](KLDataService &service, const std::shared_ptr<KLNVRServer> &server) {
             service.requestPtzControl(server, 0, 12, 0, -1);
         }},
        {"a slow status reply", "/cgi-bin/k_status.cgi",
         [](KLDataService &service, const std::shared_ptr<KLNVRServer> &server) { service.notifyStatus(server); }},
    };
    bool withCamera = false;
    for (const Busy &row : rows) {
        SCOPED_TRACE(row.what);
        withCamera = !withCamera;
        ASSERT_TRUE(waitForOpenPolls(mSim, 1)) << "the notices below have a poll to reach";
        // The recorder holds the reply until the notices below have been read.
        mSim.addFault({{"path", row.path}, {"hold", true}, {"times", 1}});
        row.start(service(), mServer);
        ASSERT_GT(service().pendingOperationCount(), 0);
        mSim.clearLog();
        // The change and three more notices, each its own chunk, all while the reply is awaited.
        mSim.control("/sim/channels/3", {{"camera", withCamera ? newCamera() : nlohmann::json()}});
        for (int i = 0; i < 3; ++i)
            mSim.control("/sim/notify", {{"lines", {"2"}}});
        // The poll ends after them: the client reads a poll to its end
        // before it asks for the next one, which then shows all were read.
        mSim.control("/sim/notify/close");
        ASSERT_TRUE(waitForRequests(mSim, [](const QStringList &log) {
            return countStartingWith(log, QStringLiteral("notify.cgi")) >= 1;
        }));
        ASSERT_TRUE(spinUntil([&] { return mSim.controlGet("/sim/faults/held").at("held") == 1; }));
        mSim.control("/sim/faults/release");

        ASSERT_TRUE(spinUntil([&] { return mServer->channelAt(3)->isSettingAble() == withCamera; },
                              std::chrono::seconds(15)));
        ASSERT_TRUE(waitQuiet());
        const QStringList log = requests(mSim);
        // One pass: each slot asked once.
        EXPECT_EQ(countStartingWith(log, QStringLiteral("param.cgi?action=list&group=Channel.Connection&channel_id=0")), 1);
        // After the slow reply, never beside it.
        const qsizetype slow = log.indexOf(QRegularExpression(QStringLiteral("(ptz|k_status)\\.cgi.*")));
        const qsizetype pass = log.indexOf(QRegularExpression(QStringLiteral("param\\.cgi.*")));
        EXPECT_GE(slow, 0);
        EXPECT_GT(pass, slow);
        mSim.clearFaults();
    }
}

// The recorder holds every param.cgi reply (the user's permissions, whose
// reply opens the long poll, and the channel pass, one slot after the
// other) until the test lets them go.
class LoginPassTest : public DataServiceTest {
protected:
    void SetUp() override
    {
        DataServiceTest::SetUp();
        mSim.addFault({{"path", "/cgi-bin/param.cgi"}, {"hold", true}});
    }

    int held() const { return mSim.controlGet("/sim/faults/held").at("held").get<int>(); }
    // Lets the held replies go, round by round, until `done` holds while
    // one is held: the pass then waits at a slot after those `done` asked for.
    bool releaseUntil(const std::function<bool(const QStringList &)> &done) const
    {
        while (true) {
            if (!spinUntilAsking([&] { return held() > 0; }))
                return false;
            if (done(requests(mSim)))
                return true;
            mSim.control("/sim/faults/release");
        }
    }

    NvrSim mSim;
};

TEST_F(LoginPassTest, ACameraRemovedWhileTheLoginPassRunsIsFound)
{
    // The login's pass is held after slot 0, with the long poll open.
    const auto server = newServer(mSim.httpPort());
    ASSERT_TRUE(login(server));
    ASSERT_TRUE(releaseUntil([](const QStringList &log) {
        return countStartingWith(log, QStringLiteral("param.cgi?action=list&group=User.Authentication")) == 1 &&
               countStartingWith(log, QStringLiteral("param.cgi?action=list&group=Channel.Connection&channel_id=0")) == 1;
    }));
    ASSERT_TRUE(waitForOpenPolls(mSim, 1));
    ASSERT_GT(service().pendingOperationCount(), 0);
    // Slot 0 has been asked about: only the notice can tell of its change.
    mSim.control("/sim/channels/0", {{"camera", nullptr}});
    mSim.clearFaults();
    EXPECT_TRUE(spinUntil([&] { return !server->channelAt(0)->isSettingAble(); }, std::chrono::seconds(15)));
}

TEST_F(LoginPassTest, ACameraGivenBeforeTheLongPollOpensComesWithItsName)
{
    // The login's names are read, and slot 3 is filled and named before the
    // long poll is open to hear of it: the permissions that open it are held.
    const auto server = newServer(mSim.httpPort());
    ASSERT_TRUE(login(server));
    ASSERT_TRUE(spinUntilAsking([&] { return held() > 0; }));
    ASSERT_EQ(openPolls(mSim), 0);
    mSim.control("/sim/channels/3", {{"camera", newCamera()}, {"name", "Gate"}});
    mSim.clearFaults();
    ASSERT_TRUE(spinUntil([&] { return server->channelAt(3)->isSettingAble(); }, std::chrono::seconds(15)));
    ASSERT_TRUE(waitQuiet());
    EXPECT_EQ(server->channelAt(3)->mChannelName(), "Gate");
}

TEST_F(LoggedInTest, AStatusNoticeTooSoonAfterARefreshIsReadOnceTheIntervalIsOver)
{
    // Status refreshes at most every 2 s: a notice within that time waits.
    KLTimings timings = KLTimings::current();
    timings.notifyStatusInterval = 2.0;
    KLTimings::setCurrent(timings);
    // The event-log query (which times the refreshes) asks for a second at least.
    ASSERT_TRUE(spinUntilTimersDue(std::chrono::milliseconds(1100)));
    service().notifyStatus(mServer);
    ASSERT_TRUE(waitForRequests(mSim, [](const QStringList &log) {
        return log.filter(QStringLiteral("nvrlog_xml.cgi")).size() == 1;
    }));
    mSim.clearLog();
    // The right withdrawn at once: its notice comes too soon and must not be lost.
    mSim.control("/sim/rights", {{"user", "admin"}, {"monitor", {0, 1, 3}}});
    ASSERT_TRUE(spinUntil([&] { return !mServer->channelAt(2)->mMonitorPermission(); }, std::chrono::seconds(10)));
    // One refresh for the notice, not one per line or chunk.
    ASSERT_TRUE(waitQuiet());
    EXPECT_EQ(countStartingWith(requests(mSim), QStringLiteral("k_status.cgi")), 1);
}

// A refresh waiting for its time is work the service still owes: nothing
// runs meanwhile, yet the service is not quiet until it has been read.
TEST_F(LoggedInTest, AStatusRefreshWaitingForItsTimeKeepsTheServiceFromQuiet)
{
    service().notifyStatusLater(mServer, 1.0);
    EXPECT_EQ(service().pendingOperationCount(), 0);
    EXPECT_FALSE(service().isQuiet());
    ASSERT_TRUE(waitQuiet());
    EXPECT_EQ(countStartingWith(requests(mSim), QStringLiteral("k_status.cgi?user=admin")), 1);
}

TEST_F(LoggedInTest, MomentaryPtzMoveIsStoppedASecondLaterUnlessLoggedOut)
{
    for (const bool logout : {false, true}) {
        SCOPED_TRACE(logout ? "logout within the second" : "stays logged in");
        mSim.clearLog();
        QElapsedTimer clock;
        clock.start();
        service().requestPtzControl(mServer, 0, 23, -1, -1);
        if (logout) {
            service().logoutAndUnregister(nullptr);
            // Past the stop's time; a stop sent then has reached the server
            // once no operation is left.
            ASSERT_TRUE(spinUntilTimersDue(std::chrono::milliseconds(400)));
            ASSERT_TRUE(waitQuiet());
            const QStringList log = requests(mSim);
            EXPECT_EQ(countStartingWith(log, QStringLiteral("ptz.cgi?ch=0&command=24")), 0);
        } else {
            ASSERT_TRUE(waitForRequests(mSim, [](const QStringList &log) {
                return countStartingWith(log, QStringLiteral("ptz.cgi?ch=0&command=24")) == 1;
            }));
            EXPECT_GE(clock.elapsed(), 250); // the stop delay here is 0.3 s
            EXPECT_EQ(countStartingWith(requests(mSim), QStringLiteral("ptz.cgi?ch=0&command=23")), 1);
            // A stop without its channel sends nothing.
            service().requestStopPtzControl({mServer, std::nullopt});
            ASSERT_TRUE(waitQuiet());
            EXPECT_EQ(countStartingWith(requests(mSim), QStringLiteral("ptz.cgi?ch=0&command=24")), 1);
        }
    }
}

TEST_F(LoggedInTest, CameraRemovalReportsThatChannel)
{
    service().removeNVRCameraServer(1, mServer);
    ASSERT_TRUE(spinUntil([&] { return mListener->heard(QStringLiteral("notifyChannelRemove 1")); }));
    EXPECT_EQ(countStartingWith(requests(mSim), QStringLiteral("param.cgi?action=delete&group=Channel.Connection&channel_id=1")),
              1);
    EXPECT_FALSE(mServer->channelAt(1)->isSettingAble());
}

} // namespace
} // namespace wp::test
