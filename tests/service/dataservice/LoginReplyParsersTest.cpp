// The replies of the login queries: parameters, init information, channel
// connections, permissions and camera removal.
#include "ServiceTestSupport.h"

#include "service/operation/KLGetInitInfoOperation.h"
#include "service/operation/KLGetParamOperation.h"
#include "service/operation/KLParamAllChannelConnectionOperation.h"
#include "service/operation/KLParamOperation.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using wp::test::ReportRecorder;
using wp::test::serverWithChannels;

// Joins each channel's sort order and name in list order, so one list comparison checks the count,
// the order and the names together; a channel with sort order 1 and name "Camera 2" gives
// "1=Camera 2".
QStringList channelNames(const KLNVRServer &server)
{
    QStringList names;
    for (const auto &channel : server.mArrayChannels())
        names << QStringLiteral("%1=%2").arg(channel->mSortOrder()).arg(channel->mChannelName());
    return names;
}

// One row of the parameter-reply table. The server comes from a factory so each row parses into a
// fresh record set, report is the single line the delegate must hear, and check, when set,
// inspects the server afterwards.
struct ParamCase {
    const char *name;
    std::function<std::shared_ptr<KLNVRServer>()> server;
    QByteArray reply;
    QString report;
    std::function<void(const KLNVRServer &)> check;
};

TEST(GetParamReply, DecidesTheLoginAndFillsTheRecords)
{
    const auto bare = [] {
        auto server = std::make_shared<KLNVRServer>(QStringLiteral("127.0.0.1"), 1, false);
        server->setUserName(QStringLiteral("admin"), QStringLiteral("pw"));
        return server;
    };
    const QString success = QStringLiteral("server KLGetParamOperation notifyLoginSuccess");
    // Each failing row expects code 6 for a reply that is not a parameter list and code 7 for an
    // empty one.
    const std::vector<ParamCase> cases{
        {"full reply", bare,
         "server_name=NVR-Test\nmodel_name=M-16\nsystem_version=5.1.0\nbuild_number=20150301\nchannel_no=4\n"
         "ch0.name=Front\nch1.name=\nch2.name=Yard\nch3.name=Back\nchannel_setting=-x-x\n",
         success,
         [](const KLNVRServer &server) {
             EXPECT_EQ(server.mServerName(), "NVR-Test");
             EXPECT_EQ(server.mModel(), "M-16");
             EXPECT_EQ(server.mSystemVersion(), "5.1.0");
             EXPECT_EQ(server.mBuildNumber(), "20150301");
             // Channel 1's empty name is read as the default name "Camera 2", which is its sort
             // order plus one.
             EXPECT_EQ(channelNames(server), QStringList({"0=Front", "1=Camera 2", "2=Yard", "3=Back"}));
             QList<bool> noDriver;
             for (const auto &channel : server.mArrayChannels())
                 noDriver << channel->mIsNoDriver();
             // channel_setting has one character per channel, and "-x-x" yields these flags
             // position by position: a '-' sets the no-driver flag and an 'x' leaves it clear.
             EXPECT_EQ(noDriver, QList<bool>({true, false, true, false}));
         }},
        {"CR LF line ends", bare, "server_name=A\r\nchannel_no=1\r\nch0.name=Only\r\n", success,
         [](const KLNVRServer &server) { EXPECT_EQ(channelNames(server), QStringList({"0=Only"})); }},
        {"an error page changes nothing", bare, "<html><body>Not here</body></html>",
         "server KLGetParamOperation notifyLoginFail code 6", nullptr},
        {"empty reply", bare, "", "server KLGetParamOperation notifyLoginFail code 7", nullptr},
        {"names before the channel count are ignored", bare, "ch0.name=Early\nchannel_no=1\n", success,
         [](const KLNVRServer &server) { EXPECT_EQ(server.channelCount(), 0); }},
        {"the name of channel 1 is not the name of channel 10",
         [] { return serverWithChannels(11); }, "channel_no=11\nch10.name=Ten\n", success,
         [](const KLNVRServer &server) {
             EXPECT_EQ(server.channelAt(1)->mChannelName(), "Camera 2");
             EXPECT_EQ(server.channelAt(10)->mChannelName(), "Ten");
         }},
        {"a channel setting one character too long changes no flag", [] { return serverWithChannels(2); },
         "channel_no=2\nchannel_setting=---\n", "server KLGetParamOperation notifyLoginFail code 6",
         [](const KLNVRServer &server) {
             EXPECT_FALSE(server.channelAt(0)->mIsNoDriver());
             EXPECT_FALSE(server.channelAt(1)->mIsNoDriver());
         }},
    };
    // Rows run in order, each with its own recorder and server, so a report from one row never
    // shows up in the next.
    for (const ParamCase &c : cases) {
        SCOPED_TRACE(c.name);
        ReportRecorder recorder;
        const auto server = c.server();
        const auto operation = std::make_shared<KLGetParamOperation>(server);
        operation->setDelegate(&recorder);
        // The expected outcome is taken from the report's ending. A row naming notifyLoginSuccess
        // must finish, and every other row must cancel with an error in the request error domain.
        const bool succeeds = c.report.endsWith(QLatin1String("notifyLoginSuccess"));
        EXPECT_EQ(operation->handleReply(c.reply), succeeds ? KLReplyOutcome::Finish : KLReplyOutcome::Cancel);
        EXPECT_EQ(recorder.reports(), QStringList{c.report});
        if (!succeeds) {
            EXPECT_EQ(operation->mError().domain, NSOperationRequestErrorDomain);
        }
        if (c.check)
            c.check(*server);
    }
}

// The first reply fills the server's channels, and the same parameter reply on that already-filled
// server is then reported as a failure with code 6.
TEST(GetParamReply, TheSameReplyTwiceFailsTheSecondTime)
{
    ReportRecorder recorder;
    const auto server = serverWithChannels(0);
    const QByteArray reply = "server_name=A\nchannel_no=1\nch0.name=Cam\n";
    auto first = std::make_shared<KLGetParamOperation>(server);
    first->setDelegate(&recorder);
    EXPECT_EQ(first->handleReply(reply), KLReplyOutcome::Finish);
    auto second = std::make_shared<KLGetParamOperation>(server);
    second->setDelegate(&recorder);
    EXPECT_EQ(second->handleReply(reply), KLReplyOutcome::Cancel);
    EXPECT_EQ(recorder.reports().last(), "server KLGetParamOperation notifyLoginFail code 6");
}

TEST(GetInitInfoReply, ReadsKeysOutsideBlocksAndCreatesMissingChannels)
{
    struct Case {
        const char *name;
        QByteArray reply;
        QStringList channels;
        QString version;
    };
    // In the first case, keys outside the //---------- ... ----------// block are read and the
    // version inside it is not, so 5.1.0 stays. The count of 3 creates three channels with default
    // names. In the second case the count follows the block, so no channel is created and the
    // version stays empty.
    const std::vector<Case> cases{
        {"count before the block", "server name=NVR\nversion=5.1.0\nbuild=7\nchannel number=3\n//----------\n"
                                   "version=9.9.9\n----------//\n",
         {"0=Camera 1", "1=Camera 2", "2=Camera 3"}, "5.1.0"},
        {"block before the count", "//----------\n----------//\nchannel number=2\n", {}, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto server = serverWithChannels(0);
        const auto operation = std::make_shared<KLGetInitInfoOperation>(server);
        operation->handleReply(c.reply);
        EXPECT_EQ(channelNames(*server), c.channels);
        EXPECT_EQ(server->mSystemVersion(), c.version);
    }
}

// The parameter reply makes two channels and names channel 0. The init-information reply then
// reports the same count and leaves "Front" as it is, so it does not replace channels that already
// exist.
TEST(GetInitInfoReply, KeepsChannelsTheParameterQueryNamed)
{
    const auto server = serverWithChannels(0);
    auto param = std::make_shared<KLGetParamOperation>(server);
    ASSERT_EQ(param->handleReply("channel_no=2\nch0.name=Front\n"), KLReplyOutcome::Finish);
    std::make_shared<KLGetInitInfoOperation>(server)->handleReply("channel number=2\n//----------\n");
    EXPECT_EQ(channelNames(*server), QStringList({"0=Front", "1=Camera 2"}));
}

// The two replies treat an oversized count differently: init information caps it at
// kMaxChannelCount, while the parameter reply creates no channel at all.
TEST(ChannelCountReply, AHugeCountIsCappedInBothLoginReplies)
{
    const auto fromInitInfo = serverWithChannels(0);
    std::make_shared<KLGetInitInfoOperation>(fromInitInfo)->handleReply("channel number=1000000000\n//----------\n");
    EXPECT_EQ(fromInitInfo->channelCount(), KLNVRServer::kMaxChannelCount);

    const auto fromParam = serverWithChannels(0);
    std::make_shared<KLGetParamOperation>(fromParam)->handleReply("channel_no=1000000000\nch3000.name=Far\n");
    EXPECT_EQ(fromParam->channelCount(), 0);
}

TEST(ChannelConnectionReply, OnlyAnAssignmentChangeCounts)
{
    const QString setUpReply = QStringLiteral(
        "<response><return>0</return><brand>Axx</brand><umsid>UMS0</umsid><ipaddress>192.0.2.10</ipaddress>"
        "<port>80</port><wan_ipaddress></wan_ipaddress><wan_port>0</wan_port><user_name>admin</user_name>"
        "<password>pw</password></response>");
    // changed is what handleChannelReply must return. True means the slot's camera assignment
    // moved; other fields may still be updated while it returns false.
    struct Case {
        const char *name;
        bool setUp;
        QString reply;
        bool changed;
        std::function<void(const KLNVRChannel &)> check;
    };
    const std::vector<Case> cases{
        {"new address", true, QString(setUpReply).replace("192.0.2.10", " 192.0.2.99\n"), true,
         [](const KLNVRChannel &channel) { EXPECT_EQ(channel.mIPAddress(), "192.0.2.99"); }},
        {"new camera id", true, QString(setUpReply).replace("UMS0", "UMS9"), true, nullptr},
        {"brand, ports, WAN address and login only", true,
         QString(setUpReply).replace("<port>80", "<port>8080").replace("<wan_port>0", "<wan_port>18000")
             .replace("<wan_ipaddress>", "<wan_ipaddress>198.51.100.1"),
         false,
         [](const KLNVRChannel &channel) {
             // Brand, ports, WAN address and login are all stored even though the reply reports no
             // change.
             EXPECT_EQ(channel.mBrand(), "Axx");
             EXPECT_EQ(channel.mnPort(), 8080);
             EXPECT_EQ(channel.mnWanPort(), 18000);
             EXPECT_EQ(channel.mWanIPAddress(), "198.51.100.1");
             EXPECT_EQ(channel.mUserName(), "admin");
         }},
        {"empty slot on a set-up channel", true, "<response><return>-10031</return></response>", true,
         [](const KLNVRChannel &channel) {
             // Emptying the slot also clears the channel's name, not only its camera.
             EXPECT_FALSE(channel.isSettingAble());
             EXPECT_EQ(channel.mChannelName(), "");
         }},
        {"empty slot on an empty channel", false, "<response><return>-10031</return></response>", false, nullptr},
        {"other result code", true, "<response><return>-5</return><umsid>X</umsid></response>", false,
         [](const KLNVRChannel &channel) { EXPECT_EQ(channel.mUMSID(), "UMS0"); }},
        {"not XML", true, "<return>0</return><umsid>UMS9", false, nullptr},
        {"record cut short", true, QString(setUpReply).replace("UMS0", "UMS9").left(setUpReply.indexOf("<ipaddress>")),
         false,
         [](const KLNVRChannel &channel) {
             // The reply is cut just before <ipaddress>, so it is not complete XML. Nothing from
             // it is applied: the brand stays empty and the id stays UMS0.
             EXPECT_EQ(channel.mBrand(), "");
             EXPECT_EQ(channel.mUMSID(), "UMS0");
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // c.setUp decides whether slot 0 starts with a camera, which is what separates the two
        // empty-slot cases.
        const auto server = serverWithChannels(1, c.setUp);
        const auto channel = server->channelAt(0);
        const auto operation = std::make_shared<KLParamAllChannelConnectionOperation>(server);
        EXPECT_EQ(operation->handleChannelReply(*channel, c.reply), c.changed);
        if (c.check)
            c.check(*channel);
    }
}

TEST(ChannelNamesReply, ARefreshRenamesTheChannelsWhoseNameChanged)
{
    struct Case {
        const char *name;
        QString reply;
        QList<qint64> renamed;
        QStringList names;
    };
    // handleNamesReply returns the sort orders whose names actually changed. An empty name becomes
    // the default name, so channel 2 keeps "Camera 3" and is not reported.
    const Case cases[] = {
        {"one renamed", "channel_no=3\nch0.name=Camera 1\nch1.name=Gate\nch2.name=Camera 3\n", {1},
         {"0=Camera 1", "1=Gate", "2=Camera 3"}},
        {"an empty name is the channel's number", "channel_no=3\nch2.name=\nch0.name=Yard\n", {0},
         {"0=Yard", "1=Camera 2", "2=Camera 3"}},
        {"names before the count, beyond it and not in plain decimal are not read",
         "ch0.name=Early\nchannel_no=2\nch01.name=Zero\nch2.name=Beyond\nch1.name=Side\n", {1},
         {"0=Camera 1", "1=Side", "2=Camera 3"}},
        {"no channel is made", "channel_no=5\nch4.name=New\n", {}, {"0=Camera 1", "1=Camera 2", "2=Camera 3"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto server = serverWithChannels(3);
        const auto operation = std::make_shared<KLParamAllChannelConnectionOperation>(
            server, KLParamAllChannelConnectionOperation::Purpose::Refresh);
        EXPECT_EQ(operation->handleNamesReply(c.reply), c.renamed);
        EXPECT_EQ(channelNames(*server), c.names);
    }
}

TEST(ParamReply, PermissionListAppliesEachWellFormedElement)
{
    ReportRecorder recorder;
    const auto server = serverWithChannels(4);
    server->channelAt(0)->setMMonitorPermission(true);
    // Channel -1 means the query targets no single channel; the list of user permissions belongs
    // to the whole server.
    const auto operation = std::make_shared<KLParamOperation>(server, -1, KLParamOperation::kActionList,
                                                              KLParamOperation::kGroupUserAuthentication);
    operation->setDelegate(&recorder);
    // "monitor_auth" is one character short and is ignored; the others apply.
    const QByteArray reply = "<response><return>0</return><monitor_auth>010</monitor_auth>"
                             "<playback_auth>1000</playback_auth><ptz_auth>\n0001\n</ptz_auth>"
                             "<audio_auth>0000</audio_auth></response>";
    EXPECT_EQ(operation->handleReply(reply), KLReplyOutcome::Finish);
    EXPECT_TRUE(server->channelAt(0)->mMonitorPermission());
    EXPECT_TRUE(server->channelAt(0)->mPlaybackAuthorization());
    EXPECT_TRUE(server->channelAt(3)->mPTZAuthorization());
    // One report is expected for each channel whose rights changed, in channel order, followed by
    // one report for the server.
    EXPECT_EQ(recorder.reports(), QStringList({"channel KLParamOperation 0 notifyChannelAuthenChanged",
                                               "channel KLParamOperation 3 notifyChannelAuthenChanged",
                                               "server KLParamOperation -"}));
}

TEST(ParamReply, FailedRepliesCancelWithoutReport)
{
    // An empty reply, a nonzero return code and a non-XML page all cancel. None of them applies a
    // flag or sends a report.
    for (const QByteArray &reply : {QByteArray(), QByteArray("<return>-1</return><monitor_auth>1</monitor_auth>"),
                                    QByteArray("<html>no</html>")}) {
        SCOPED_TRACE(reply.constData());
        ReportRecorder recorder;
        const auto server = serverWithChannels(1);
        const auto operation = std::make_shared<KLParamOperation>(server, -1, KLParamOperation::kActionList,
                                                                  KLParamOperation::kGroupUserAuthentication);
        operation->setDelegate(&recorder);
        EXPECT_EQ(operation->handleReply(reply), KLReplyOutcome::Cancel);
        EXPECT_TRUE(recorder.reports().isEmpty());
        EXPECT_FALSE(server->channelAt(0)->mMonitorPermission());
    }
}

TEST(ParamReply, RemovalResetsOnlyThatChannel)
{
    // Sort order 2 lies inside the four channels and sort order 9 lies outside them, so both
    // branches of removal are exercised.
    for (const qint64 channel : {qint64(2), qint64(9)}) {
        SCOPED_TRACE(channel);
        ReportRecorder recorder;
        const auto server = serverWithChannels(4);
        server->channelAt(2)->setMMonitorPermission(true);
        const auto operation = std::make_shared<KLParamOperation>(server, channel, KLParamOperation::kActionDelete,
                                                                  KLParamOperation::kGroupChannelConnection);
        operation->setDelegate(&recorder);
        // The delete query names the channel by its sort order.
        EXPECT_EQ(operation->cgiParams(),
                  QStringLiteral("action=delete&group=Channel.Connection&channel_id=%1").arg(channel));
        EXPECT_EQ(operation->handleReply("<return>0</return>"), KLReplyOutcome::Finish);
        if (channel == 2) {
            EXPECT_EQ(recorder.reports(), QStringList{"channel KLParamOperation 2 notifyChannelRemove"});
            const auto removed = server->channelAt(2);
            EXPECT_EQ(removed->mChannelName(), "");
            EXPECT_EQ(removed->mUMSID(), "");
            EXPECT_EQ(removed->mIPAddress(), "");
            // The removal clears the camera's name, id and address but keeps the user's monitor
            // right on that slot.
            EXPECT_TRUE(removed->mMonitorPermission());
        } else {
            // A sort order outside the list resets nothing and reports nothing.
            EXPECT_TRUE(recorder.reports().isEmpty());
        }
        // In both cases the neighbouring channel stays set up, so a removal touches only the
        // channel it names.
        EXPECT_TRUE(server->channelAt(1)->isSettingAble());
    }
}

TEST(ParamOperation, QueryEncodesTheUserNameAndRefusesUnknownCombinations)
{
    auto server = serverWithChannels(1);
    server->setUserName(QStringLiteral("a&b c#"), QStringLiteral("pw"));
    const KLParamOperation permissions(server, -1, KLParamOperation::kActionList,
                                       KLParamOperation::kGroupUserAuthentication);
    // The user name is percent-encoded, so "&", space and "#" cannot split or end the query.
    EXPECT_EQ(permissions.cgiParams(), "action=list&group=User.Authentication&username=a%26b%20c%23");

    ReportRecorder recorder;
    // Listing Channel.Connection with this operation is a combination it does not know.
    const auto unknown = std::make_shared<KLParamOperation>(server, -1, KLParamOperation::kActionList,
                                                            KLParamOperation::kGroupChannelConnection);
    unknown->setDelegate(&recorder);
    // start ends the operation at once with error code 4, builds no URL and reports nothing to the
    // delegate.
    unknown->start();
    EXPECT_TRUE(unknown->isFinished());
    EXPECT_EQ(unknown->mError().code, 4);
    EXPECT_TRUE(unknown->mUrl().isEmpty());
    EXPECT_TRUE(recorder.reports().isEmpty());
}

} // namespace
