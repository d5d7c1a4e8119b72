/*
 * Feeds hand-built replies to the status, extended status and playback authorization operations of
 * a fresh server. It checks the per-channel fields they store, the disk figures, the outcome, and
 * the notifications RecordingDelegate collects as '<channel>:<call>' texts. Parameterized suites
 * run one reply per case and use the case name as the test name. Refused replies must leave each
 * channel as makeServer built it.
 */
#include "service/operation/KLGetPlaybackAuthOperation.h"
#include "service/operation/KLGetStatusEXOperation.h"
#include "service/operation/KLGetStatusOperation.h"

#include "OperationTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using wp::test::makeServer;
using wp::test::RecordingDelegate;

// The four per-channel fields a status reply sets. The defaulted == lets EXPECT_EQ compare vectors
// of them.
struct ChannelStatus {
    int recording;
    int manual;
    int trigger;
    bool monitor;
    bool operator==(const ChannelStatus &) const = default;
};

// In the order of the server's channel list.
std::vector<ChannelStatus> statusOf(const KLNVRServer &server)
{
    std::vector<ChannelStatus> out;
    for (const auto &channel : server.mArrayChannels())
        out.push_back({channel->mRecordingStatus(), channel->mManualRecordingStatus(),
                       channel->mEventTriggerStatus(), channel->mMonitorPermission()});
    return out;
}

// One reply per case, with the server's channel count and the expected outcome, channel fields,
// disk usage and delegate reports.
struct StatusCase {
    const char *name;
    int channels;
    const char *reply;
    KLReplyOutcome outcome;
    std::vector<ChannelStatus> expected;
    qint64 diskUsage;
    QStringList reports;
};

class StatusReplyTest : public ::testing::TestWithParam<StatusCase> {};

TEST_P(StatusReplyTest, StoresWhatChangedAndReportsIt)
{
    const StatusCase &c = GetParam();
    auto server = makeServer(c.channels);
    RecordingDelegate delegate;
    auto operation = std::make_shared<KLGetStatusOperation>(server);
    operation->setDelegate(&delegate);

    EXPECT_EQ(operation->handleReply(QByteArray(c.reply)), c.outcome);
    EXPECT_EQ(statusOf(*server), c.expected);
    EXPECT_EQ(server->mDiskUsage(), c.diskUsage);
    EXPECT_EQ(delegate.reportTexts(), c.reports);
}

// What a channel from makeServer holds before any reply. Refused cases expect it on every channel.
const ChannelStatus kUnchanged{0, 0, 0, false};

// The second dash-separated field of the first line is the disk usage, 37 here. Cancelled replies
// store nothing, disk usage included: a count other than the server's eight channels, CR LF line
// ends, short blocks, a non-hex digit or an empty body. A fourth disk field still reads the
// channels but leaves the usage 0, and 'a' reads as 10. A permission digit other than 1 grants
// nothing. A manual-recording change gives one status report even alongside a recording change. A
// lone line finishes with no change.
INSTANTIATE_TEST_SUITE_P(
    Replies, StatusReplyTest,
    ::testing::Values(
        // Blocks 10, 00, 31, 00, 11.
        StatusCase{"TwoChannels", 2, "0-37-1863\n0021000310011\n", KLReplyOutcome::Finish,
                   {{1, 0, 3, true}, {0, 0, 1, true}}, 37,
                   {"0:notifyMonitorPermissionChanged", "0:notifyChannelStatusChanged",
                    "1:notifyMonitorPermissionChanged", "1:notifyChannelStatusChanged"}},
        StatusCase{"CountDiffersFromChannelList", 8, "0-37-1863\n016" "1111111111111111" "0000000000000000"
                   "0000000000000000" "0000000000000000" "1111111111111111",
                   KLReplyOutcome::Cancel, std::vector<ChannelStatus>(8, kUnchanged), 0, {}},
        StatusCase{"FourDiskFieldsStillReadsChannels", 1, "0-37-1863-9\n00110a01", KLReplyOutcome::Finish,
                   {{1, 0, 10, true}}, 0,
                   {"0:notifyMonitorPermissionChanged", "0:notifyChannelStatusChanged"}},
        StatusCase{"ManualRecordingAloneIsAStatusChange", 1, "0-37-1863\n00102000", KLReplyOutcome::Finish,
                   {{0, 2, 0, false}}, 37, {"0:notifyChannelStatusChanged"}},
        StatusCase{"ManualRecordingWithTheRecordingIsOneStatusChange", 1, "0-37-1863\n00112000",
                   KLReplyOutcome::Finish, {{1, 2, 0, false}}, 37, {"0:notifyChannelStatusChanged"}},
        StatusCase{"PermissionIsDigitOneOnly", 1, "0-37-1863\n00100002", KLReplyOutcome::Finish, {kUnchanged}, 37,
                   {}},
        StatusCase{"OneLineChangesNothing", 1, "0-37-1863\n\n", KLReplyOutcome::Finish, {kUnchanged}, 0, {}},
        StatusCase{"CrLfLineEndsRefused", 2, "0-37-1863\r\n0021000310011\r\n", KLReplyOutcome::Cancel,
                   {kUnchanged, kUnchanged}, 0, {}},
        StatusCase{"ShortBlocksRefused", 2, "0-37-1863\n00210003100", KLReplyOutcome::Cancel,
                   {kUnchanged, kUnchanged}, 0, {}},
        StatusCase{"NonHexDigitRefused", 1, "0-37-1863\n0011000g", KLReplyOutcome::Cancel, {kUnchanged}, 0, {}},
        StatusCase{"EmptyBodyCancels", 1, "", KLReplyOutcome::Cancel, {kUnchanged}, 0, {}}),
    [](const auto &param) { return std::string(param.param.name); });

TEST(StatusReply, DiskFieldsKeepTheSizeTextAsWritten)
{
    auto server = makeServer(1);
    auto operation = std::make_shared<KLGetStatusOperation>(server);
    // Leading spaces go before the status 2 and usage 81, while the size keeps its trailing space.
    ASSERT_EQ(operation->handleReply("  2-81-1.8 TB \n00100000\n"), KLReplyOutcome::Finish);
    EXPECT_EQ(server->mDiskStatus(), 2);
    EXPECT_EQ(server->mDiskUsage(), 81);
    EXPECT_EQ(server->mDiskSize(), QStringLiteral("1.8 TB "));
}

QByteArray statusEx(const char *channelBlocks, int code = 0)
{
    // Wraps the channel blocks after a return code, which is 0 unless given.
    return QByteArray("<r><return>") + QByteArray::number(code) + "</return>" + channelBlocks + "</r>";
}

// Each change of the bit is reported as the channel's status change, once.
TEST(StatusExReply, ManualRecordingBitFollowsTheServer)
{
    auto server = makeServer(2);
    const auto channel = server->channelAt(1);
    // From 1, a flag of 1 makes the status 3 and a flag of 0 then makes it 0. Each change is
    // reported once, and a repeat is not reported at all.
    channel->setMManualRecordingStatus(1);
    RecordingDelegate delegate;
    auto operation = std::make_shared<KLGetStatusEXOperation>(server);
    operation->setDelegate(&delegate);

    struct Step {
        const char *value;
        int expected;
        QStringList reports;
    };
    const QStringList changed{"1:notifyChannelStatusChanged"};
    for (const Step &step : {Step{"1", 3, changed}, Step{"1", 3, {}}, Step{"0", 0, changed}, Step{"0", 0, {}}}) {
        SCOPED_TRACE(step.value);
        delegate.clear();
        const QByteArray block = QByteArray("<ch1><manual_rec_enabled>") + step.value + "</manual_rec_enabled></ch1>";
        ASSERT_EQ(operation->handleReply(statusEx(block.constData())), KLReplyOutcome::Finish);
        EXPECT_EQ(channel->mManualRecordingStatus(), step.expected);
        EXPECT_EQ(delegate.reportTexts(), step.reports);
    }

    // A clear bit and a value other than 1 leave the other bits alone.
    delegate.clear();
    // Reset to 1 with no set flag in between; now a clear flag keeps the 1.
    channel->setMManualRecordingStatus(1);
    operation->handleReply(statusEx("<ch1><manual_rec_enabled>0</manual_rec_enabled></ch1>"));
    EXPECT_EQ(channel->mManualRecordingStatus(), 1);
    EXPECT_TRUE(delegate.reportTexts().isEmpty());
    // The driver and connection fields change no status the window shows.
    operation->handleReply(statusEx("<ch1><umsid_undefined>1</umsid_undefined>"
                                    "<connection_status>3</connection_status></ch1>"));
    // umsid_undefined 1 marks the channel as having no driver, yet no report follows.
    EXPECT_TRUE(channel->mIsNoDriver());
    EXPECT_TRUE(delegate.reportTexts().isEmpty());
}

TEST(StatusExReply, ReadsEachChannelsOwnBlockOnly)
{
    auto server = makeServer(3);
    auto operation = std::make_shared<KLGetStatusEXOperation>(server);
    RecordingDelegate delegate;
    operation->setDelegate(&delegate);

    // Channel 1's block is missing; "<ch1>" must not match inside "<ch10>".
    const char *blocks = "<ch0><umsid_undefined>1</umsid_undefined><connection_status>4</connection_status></ch0>"
                         "<ch10><connection_status>9</connection_status></ch10>"
                         "<ch2><umsid_undefined>2</umsid_undefined><connection_status>\n7\n</connection_status></ch2>";
    // Channel 1 stays 0 despite the <ch10> block. Channel 2's value 2 does not mark it driverless,
    // and the newlines around its 7 are accepted.
    ASSERT_EQ(operation->handleReply(statusEx(blocks)), KLReplyOutcome::Finish);
    EXPECT_TRUE(server->channelAt(0)->mIsNoDriver());
    EXPECT_EQ(server->channelAt(0)->mConnectionStatus(), 4);
    EXPECT_EQ(server->channelAt(1)->mConnectionStatus(), 0);
    EXPECT_FALSE(server->channelAt(2)->mIsNoDriver());
    EXPECT_EQ(server->channelAt(2)->mConnectionStatus(), 7);
    EXPECT_TRUE(delegate.reportTexts().isEmpty());

    // A failure code changes nothing.
    ASSERT_EQ(operation->handleReply(statusEx("<ch0><connection_status>1</connection_status></ch0>", -1)),
              KLReplyOutcome::Finish);
    // The reply with return code -1 still finishes, but channel 0 keeps its 4.
    EXPECT_EQ(server->channelAt(0)->mConnectionStatus(), 4);
    EXPECT_EQ(operation->handleReply(QByteArray()), KLReplyOutcome::Cancel);

    // A number beyond the field is clamped, not wrapped round to a small one.
    ASSERT_EQ(operation->handleReply(statusEx("<ch0><connection_status>4294967297</connection_status></ch0>"
                                              "<ch2><connection_status>-4294967295</connection_status></ch2>")),
              KLReplyOutcome::Finish);
    // 4294967297 becomes the largest int instead of wrapping to 1, and -4294967295 becomes the
    // smallest int.
    EXPECT_EQ(server->channelAt(0)->mConnectionStatus(), std::numeric_limits<int>::max());
    EXPECT_EQ(server->channelAt(2)->mConnectionStatus(), std::numeric_limits<int>::min());
}

struct PlaybackCase {
    const char *name;
    const char *reply;
    KLReplyOutcome outcome;
    // Expected playback authorization of each of the four channels.
    std::vector<bool> expected;
};

class PlaybackAuthReplyTest : public ::testing::TestWithParam<PlaybackCase> {};

TEST_P(PlaybackAuthReplyTest, ReadsTheFirstLineWithDigits)
{
    const PlaybackCase &c = GetParam();
    auto server = makeServer(4);
    RecordingDelegate delegate;
    auto operation = std::make_shared<KLGetPlaybackAuthOperation>(server);
    operation->setDelegate(&delegate);

    EXPECT_EQ(operation->handleReply(QByteArray(c.reply)), c.outcome);
    std::vector<bool> granted;
    QStringList expectedReports;
    for (qint64 i = 0; i < 4; ++i) {
        granted.push_back(server->channelAt(i)->mPlaybackAuthorization());
        // One report per granted channel, in channel order, and none for the rest.
        if (c.expected[std::size_t(i)])
            expectedReports << QStringLiteral("%1:notifyPlaybackPermissionChanged").arg(i);
    }
    EXPECT_EQ(granted, c.expected);
    EXPECT_EQ(delegate.reportTexts(), expectedReports);
}

// Only the first line with a digit is read, one character per channel. 'header' is skipped, but
// 'version 1.0' is taken and, at the wrong length, cancels like '11'. '1', 'Y' and 't' grant,
// while '0' and 'n' do not. CR LF line ends are accepted. A body with no digit line finishes
// granting nothing, while an empty body cancels.
INSTANTIATE_TEST_SUITE_P(
    Replies, PlaybackAuthReplyTest,
    ::testing::Values(PlaybackCase{"HeaderWithoutDigitsSkipped", "header\n1101\n0000\n", KLReplyOutcome::Finish,
                                   {true, true, false, true}},
                      PlaybackCase{"TruthLetters", "Yt0n", KLReplyOutcome::Finish, {true, true, false, false}},
                      PlaybackCase{"CrLfLineEnds", "\r\n1001\r\n", KLReplyOutcome::Finish, {true, false, false, true}},
                      PlaybackCase{"WrongLength", "11\n1111\n", KLReplyOutcome::Cancel, {false, false, false, false}},
                      PlaybackCase{"HeaderWithADigitIsTaken", "version 1.0\n1111\n", KLReplyOutcome::Cancel,
                                   {false, false, false, false}},
                      PlaybackCase{"NoDigitLine", "none\nhere\n", KLReplyOutcome::Finish, {false, false, false, false}},
                      PlaybackCase{"EmptyBody", "", KLReplyOutcome::Cancel, {false, false, false, false}}),
    [](const auto &param) { return std::string(param.param.name); });

} // namespace
