/*
 * Checks the record types on their own, with no reply parsing: server defaults, credentials and
 * version checks, how channels are placed by sort order, and the per-channel flag string. It also
 * covers channel defaults and reset, alarm numbering in the capability record, and the codec and
 * resolution lookup tables. Channels are built with a server pointer and must be added to it with
 * addChannel, which places each one by its sort order. The last test fixes how an edge recording
 * span turns Unix seconds into a start time.
 */
#include "service/records/KLEdgeRecordingTimeData.h"
#include "service/records/KLNVRChannel.h"
#include "service/records/KLNVRChannelCapability.h"
#include "service/records/KLNVRServer.h"
#include "service/records/KLStreamInformation.h"

#include <gtest/gtest.h>

namespace {

std::shared_ptr<KLNVRServer> makeServer()
{
    // A plain HTTP server on port 8080 with no channels.
    return std::make_shared<KLNVRServer>(QStringLiteral("127.0.0.1"), 8080, false);
}

// Adds channels named CH1, CH2, … with sort orders 0 to count-1, so each lands at the index equal
// to its sort order; returns the last one, or null when count is 0.
std::shared_ptr<KLNVRChannel> addChannels(const std::shared_ptr<KLNVRServer> &server, int count)
{
    std::shared_ptr<KLNVRChannel> last;
    for (int i = 0; i < count; ++i) {
        last = std::make_shared<KLNVRChannel>(QStringLiteral("CH%1").arg(i + 1), i, server);
        server->addChannel(last);
    }
    return last;
}

TEST(KLNVRServerTest, NewServerHasTheCreationValues)
{
    const auto server = std::make_shared<KLNVRServer>(QStringLiteral("10.1.2.3"), 443, true);
    EXPECT_EQ(server->mIPAdderss(), QStringLiteral("10.1.2.3"));
    EXPECT_EQ(server->mPort(), 443);
    EXPECT_TRUE(server->mSSL());
    // Status, disk and identity fields start as zero, "0", null strings or an invalid time, so
    // readers can tell an unfilled server apart.
    EXPECT_FALSE(server->mNotifyalive());
    EXPECT_EQ(server->mDiskStatus(), 0);
    EXPECT_EQ(server->mDiskUsage(), 0);
    EXPECT_EQ(server->mDiskSize(), QStringLiteral("0"));
    EXPECT_EQ(server->channelCount(), 0);
    EXPECT_TRUE(server->mServerName().isNull());
    EXPECT_TRUE(server->mSystemVersion().isNull());
    EXPECT_TRUE(server->mSid().isNull());
    EXPECT_TRUE(server->mUserName().isNull());
    EXPECT_FALSE(server->mLoginTime().isValid());
}

// Compares the leading number of the version, not its text: "10.0.0" passes and "4.10" does not. A
// missing or empty version counts as passing, a suffix after a number is ignored, and text with no
// number fails.
TEST(KLNVRServerTest, IsOrvoComparesVersionsAsNumbers)
{
    const struct {
        const char *version;
        bool orvo;
    } cases[] = {
        {nullptr, true},  {"", true},       {"5.0.0", true},  {"5.1", true},    {"6.0", true},
        {"10.0.0", true}, {"5", true},      {"5.0.0.1", true}, {"4.9", false},  {"4.9.9", false},
        {"4.10", false},  {"5.0.0b", true}, {"abc", false},
    };
    for (const auto &c : cases) {
        const auto server = makeServer();
        if (c.version)
            server->setMSystemVersion(QString::fromLatin1(c.version));
        EXPECT_EQ(server->isOrvo(), c.orvo) << (c.version ? c.version : "(null)");
    }
}

// A null or empty user name is refused and leaves both stored values untouched. A null password is
// stored as an empty string, so mPassword is not null after a successful call.
TEST(KLNVRServerTest, SetUserNameRefusesAnEmptyUserAndKeepsANullPasswordAsEmpty)
{
    const auto server = makeServer();
    EXPECT_FALSE(server->setUserName(QString(), QStringLiteral("pw")));
    EXPECT_FALSE(server->setUserName(QStringLiteral(""), QStringLiteral("pw")));
    EXPECT_TRUE(server->mUserName().isNull());
    EXPECT_TRUE(server->mPassword().isNull());

    EXPECT_TRUE(server->setUserName(QStringLiteral("admin"), QString()));
    EXPECT_EQ(server->mUserName(), QStringLiteral("admin"));
    EXPECT_FALSE(server->mPassword().isNull());
    EXPECT_TRUE(server->mPassword().isEmpty());

    // A later refusal leaves the stored credentials alone.
    EXPECT_FALSE(server->setUserName(QString(), QStringLiteral("other")));
    EXPECT_EQ(server->mUserName(), QStringLiteral("admin"));
    EXPECT_TRUE(server->mPassword().isEmpty());
}

// A channel whose sort order matches an existing index replaces that entry, keeping the count at
// 2.
TEST(KLNVRServerTest, AddChannelAppendsBeyondTheEndAndReplacesAtItsSortOrder)
{
    const auto server = makeServer();
    addChannels(server, 2);
    const auto replacement = std::make_shared<KLNVRChannel>(QStringLiteral("new"), 1, server);
    server->addChannel(replacement);
    EXPECT_EQ(server->channelCount(), 2);
    EXPECT_EQ(server->channelAt(1), replacement);

    // A gap in the sort orders appends at the end.
    const auto far = std::make_shared<KLNVRChannel>(QStringLiteral("far"), 7, server);
    // Sort order 7 leaves a gap, so the channel is appended at index 2 rather than placed at 7.
    server->addChannel(far);
    EXPECT_EQ(server->channelCount(), 3);
    EXPECT_EQ(server->channelAt(2), far);
    // Indexes past the end or below zero return null rather than failing.
    EXPECT_EQ(server->channelAt(3), nullptr);
    EXPECT_EQ(server->channelAt(-1), nullptr);
}

// Each character of the string maps to the channel at the same index; '-' sets no-driver and any
// other character clears it.
TEST(KLNVRServerTest, ChannelSettingsApplyOnlyWhenTheLengthMatches)
{
    const auto server = makeServer();
    addChannels(server, 3);
    auto noDriverFlags = [&] {
        QString flags;
        for (const auto &channel : server->mArrayChannels())
            flags += channel->mIsNoDriver() ? QLatin1Char('1') : QLatin1Char('0');
        return flags;
    };

    // "-x-" on three channels gives 1, 0, 1.
    server->setChannelSettings(QStringLiteral("-x-"));
    EXPECT_EQ(noDriverFlags(), QStringLiteral("101"));
    server->setChannelSettings(QStringLiteral("--"));  // one short
    // A string shorter, longer or null is ignored as a whole, leaving the flags as they were.
    server->setChannelSettings(QStringLiteral("----")); // one long
    server->setChannelSettings(QString());
    EXPECT_EQ(noDriverFlags(), QStringLiteral("101"));
    server->setChannelSettings(QStringLiteral("a-b"));
    EXPECT_EQ(noDriverFlags(), QStringLiteral("010"));
}

// Text fields start empty but not null, the capability record exists with fisheye type -1, and the
// PTZ flags equal a default-constructed value.
TEST(KLNVRChannelTest, NewChannelStartsEmptyAndRefersBackWithoutOwning)
{
    auto server = makeServer();
    const auto channel = std::make_shared<KLNVRChannel>(QStringLiteral("Door"), 4, server);
    EXPECT_EQ(channel->mChannelName(), QStringLiteral("Door"));
    EXPECT_EQ(channel->mSortOrder(), 4);
    for (const QString &text : {channel->mBrand(), channel->mUMSID(), channel->mIPAddress(),
                                channel->mWanIPAddress(), channel->mUserName(), channel->mPassword()}) {
        EXPECT_FALSE(text.isNull());
        EXPECT_TRUE(text.isEmpty());
    }
    ASSERT_NE(channel->mCapability(), nullptr);
    EXPECT_EQ(channel->mCapability()->mFisheyeType(), -1);
    EXPECT_EQ(channel->mPTZCapbility(), PTZCapbility{});
    EXPECT_EQ(channel->mServer(), server);

    // The channel does not keep the server alive: once the last owning pointer is released,
    // mServer returns null.
    server.reset();
    EXPECT_EQ(channel->mServer(), nullptr);
}

// Settable requires a non-empty UMSID that is not all zeros and a non-empty IP address; failing
// either condition is enough to refuse.
TEST(KLNVRChannelTest, IsSettingAbleNeedsACameraIdAndAnAddress)
{
    const struct {
        const char *umsid;
        const char *address;
        bool settable;
    } cases[] = {
        {"00D0ABCD12345678", "192.168.1.20", true},
        {"0000000000000000", "192.168.1.20", false},
        {"", "192.168.1.20", false},
        {"00D0ABCD12345678", "", false},
    };
    const auto server = makeServer();
    for (const auto &c : cases) {
        KLNVRChannel channel(QStringLiteral("c"), 0, server);
        channel.setMUMSID(QString::fromLatin1(c.umsid));
        channel.setMIPAddress(QString::fromLatin1(c.address));
        EXPECT_EQ(channel.isSettingAble(), c.settable) << c.umsid << " / " << c.address;
    }
}

// Reset clears identity, credentials, presets, multi-stream data and recording files, and swaps in
// a fresh capability record. Port, permissions, statuses, PTZ flags, alarm recording files and
// edge recording data survive the reset.
TEST(KLNVRChannelTest, ResetForgetsTheCameraButKeepsPermissionsStatusesAndAlarmIndex)
{
    const auto server = makeServer();
    KLNVRChannel channel(QStringLiteral("Lobby"), 0, server);
    channel.setMUMSID(QStringLiteral("00D0ABCD12345678"));
    channel.setMIPAddress(QStringLiteral("192.168.1.20"));
    channel.setMWanIPAddress(QStringLiteral("203.0.113.5"));
    channel.setMBrand(QStringLiteral("Brand"));
    channel.setMUserName(QStringLiteral("cam"));
    channel.setMPassword(QStringLiteral("cam-pass"));
    channel.setMnPort(80);
    channel.setMMonitorPermission(true);
    channel.setMPlaybackAuthorization(true);
    channel.setMRecordingStatus(5);
    channel.setMConnectionStatus(1);
    PTZCapbility ptz;
    ptz.zoom = true;
    channel.setMPTZCapbility(ptz);
    const auto oldCapability = channel.mCapability();
    oldCapability->setPtz(true);
    channel.replaceStreamInfo({std::make_shared<KLStreamInformation>(1), std::make_shared<KLStreamInformation>(2)});
    channel.setPresetArray({QStringLiteral("gate")});
    channel.setMDictionaryRecFiles({{QStringLiteral("20150301"), {QStringLiteral("a/b")}}});
    channel.setMDictionaryAlarmRecFiles({{QStringLiteral("20150301"), {QStringLiteral("c/d")}}});
    channel.setMArrayEdgeRecodingData({std::make_shared<KLEdgeRecordingTimeData>(0, 60)});
    ASSERT_TRUE(channel.isSettingAble());
    // Both checks hold before the reset, so their failing afterwards is caused by it.
    ASSERT_TRUE(channel.hasMultiStream());

    channel.resetChannelInfo();

    EXPECT_TRUE(channel.mChannelName().isEmpty());
    EXPECT_TRUE(channel.mUMSID().isEmpty());
    EXPECT_TRUE(channel.mIPAddress().isEmpty());
    EXPECT_TRUE(channel.mWanIPAddress().isEmpty());
    EXPECT_TRUE(channel.mBrand().isEmpty());
    EXPECT_TRUE(channel.mUserName().isEmpty());
    EXPECT_TRUE(channel.mPassword().isEmpty());
    EXPECT_FALSE(channel.isSettingAble());
    EXPECT_FALSE(channel.hasMultiStream());
    EXPECT_TRUE(channel.mArrayPreset().isEmpty());
    EXPECT_TRUE(channel.mDictionaryRecFiles().isEmpty());
    // The old capability object keeps its ptz flag; only the channel's pointer now refers to a
    // new, default record.
    EXPECT_NE(channel.mCapability(), oldCapability);
    EXPECT_FALSE(channel.mCapability()->ptz());

    EXPECT_EQ(channel.mnPort(), 80);
    EXPECT_TRUE(channel.mMonitorPermission());
    EXPECT_TRUE(channel.mPlaybackAuthorization());
    EXPECT_EQ(channel.mRecordingStatus(), 5);
    EXPECT_EQ(channel.mConnectionStatus(), 1);
    EXPECT_EQ(channel.mPTZCapbility(), ptz);
    EXPECT_EQ(channel.mDictionaryAlarmRecFiles().size(), 1);
    EXPECT_EQ(channel.mArrayEdgeRecodingData().size(), 1);
}

// Alarm numbers start at 1 and map to entry number-1. Reads outside the list return -1. A write in
// range replaces its entry, and any other write appends, whatever number it gives.
TEST(KLNVRChannelCapabilityTest, AlarmsReplaceInRangeAndAppendOtherwise)
{
    KLNVRChannelCapability capability;
    EXPECT_EQ(capability.mFisheyeType(), -1);
    EXPECT_EQ(capability.audio_out_type(), 0);
    EXPECT_EQ(capability.getAlarmWithNum(1), -1);

    // On an empty list, number 3 is out of range, so true is appended as entry 0, read back as
    // number 1.
    capability.setAlarmWithNum(3, true); // a gap: lands as entry 0
    EXPECT_EQ(capability.getAlarmWithNum(1), 1);
    EXPECT_EQ(capability.getAlarmWithNum(3), -1);

    capability.setAlarmWithNum(0, false); // out of range: appended
    capability.setAlarmWithNum(-2, true);
    // Numbers 0 and -2 are out of range, so they append: [true] becomes [true, false], then [true,
    // false, true].
    EXPECT_EQ(capability.alarm(), (QList<bool>{true, false, true}));

    capability.setAlarmWithNum(2, true); // in range: replaced
    capability.setAlarmWithNum(1, false);
    // Number 2 replaces entry 1, giving [true, true, true]; number 1 then replaces entry 0, giving
    // [false, true, true].
    EXPECT_EQ(capability.alarm(), (QList<bool>{false, true, true}));
    EXPECT_EQ(capability.getAlarmWithNum(0), -1);
    EXPECT_EQ(capability.getAlarmWithNum(-1), -1);
    EXPECT_EQ(capability.getAlarmWithNum(4), -1);
}

// Tag lookup gives 0 to 5 for the listed tags and 6 for anything else, including empty. The codec
// display names pair 0–1, 2–3 and 4, and any other index reads "Other". Resolutions 1 to 4 have
// names, and any other index displays as "Large".
TEST(KLStreamInformationTest, CodecAndResolutionTables)
{
    const struct {
        const char *tag;
        int index;
    } tags[] = {{"kIVG", 0}, {"JPEG", 1}, {"kmp4", 2}, {"mp4v", 3}, {"K264", 4},
                {"kV6K", 5}, {"Other", 6}, {"h264", 6}, {"", 6}};
    for (const auto &t : tags)
        EXPECT_EQ(KLStreamInformation::getFourcCodeUsingCodecName(QString::fromLatin1(t.tag)), t.index) << t.tag;

    const struct {
        int index;
        const char *name;
    } names[] = {{0, "Motion JPEG"}, {1, "Motion JPEG"}, {2, "MPEG4"}, {3, "MPEG4"}, {4, "H.264"},
                 {5, "Other"},       {6, "Other"},       {-1, "Other"}, {99, "Other"}};
    for (const auto &n : names)
        EXPECT_EQ(KLStreamInformation::fourcccodeName(n.index), QString::fromLatin1(n.name)) << n.index;

    const struct {
        int index;
        const char *name;
    } resolutions[] = {{1, "QSIF"}, {2, "SIF"}, {3, "VGA"}, {4, "4VGA"}, {0, "Large"}, {5, "Large"}, {-3, "Large"}};
    for (const auto &r : resolutions)
        EXPECT_EQ(KLStreamInformation::stringDisplayResolution(r.index), QString::fromLatin1(r.name)) << r.index;

    KLStreamInformation stream(7);
    stream.setFCC(QStringLiteral("K264"));
    EXPECT_EQ(stream.mStreamId(), 7);
    // setFCC stores the index from the tag lookup, not the tag text.
    EXPECT_EQ(stream.mFCC(), 4);
}

TEST(KLEdgeRecordingTimeDataTest, StartIsTheUnixInstant)
{
    // Start is the given Unix second count and the duration is kept as given.
    const KLEdgeRecordingTimeData span(1425215109, 300);
    EXPECT_EQ(span.startTime().toSecsSinceEpoch(), 1425215109);
    EXPECT_EQ(span.startTime().toUTC().toString(Qt::ISODate), QStringLiteral("2015-03-01T13:05:09Z"));
    EXPECT_EQ(span.timeDuration(), 300);
}

} // namespace
