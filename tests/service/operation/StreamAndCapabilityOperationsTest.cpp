/*
 * Drives three reply parsers through handleReply against servers built by the shared test support.
 * It then checks what each parser stores on the channel records and which change reports reach a
 * RecordingDelegate. Multi-stream and capability replies are XML with a return element and one chN
 * block per channel, while PTZ replies are plain text whose first line is a bit field. Most tests
 * repeat an equal reply and expect no second report, so a report marks a real change only. Cancel
 * is expected when the reply is empty or the target channel is unusable.
 */
#include "service/operation/KLCapabilitiesOperation.h"
#include "service/operation/KLGetMultiStreamInfoOperation.h"
#include "service/operation/KLGetPTZCapabilitiesOperation.h"
#include "service/records/KLNVRChannelCapability.h"
#include "service/records/KLStreamInformation.h"

#include "OperationTestSupport.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using wp::test::makeServer;
using wp::test::RecordingDelegate;

// "id/codec index/resolution" per stream.
QStringList streamsOf(const KLNVRChannel &channel)
{
    QStringList out;
    // The strings keep the stored order of the list, so comparing them also checks block order,
    // which the reordered-reply case depends on.
    for (const auto &stream : channel.mArrayStreamInfo())
        out << QStringLiteral("%1/%2/%3").arg(stream->mStreamId()).arg(stream->mFCC()).arg(stream->mResolution());
    return out;
}

QByteArray streamReply(const QByteArray &blocks, int code = 0)
{
    // Wraps channel blocks in the reply root after a return element; the tests use 0 as the
    // success code and -1 as a failure.
    return "<r><return>" + QByteArray::number(code) + "</return>" + blocks + "</r>";
}

// Two streams on channel 0; the codec indexes are looked up through getFourcCodeUsingCodecName in
// the test rather than written as numbers.
const QByteArray kTwoStreams = "<ch0><stream_no>2</stream_no>"
                               "<stream1><id>1</id><fcc>jpeg</fcc><resolution>4</resolution></stream1>"
                               "<stream2><id>2</id><fcc>h265</fcc><resolution>2</resolution></stream2></ch0>";

class StreamInfoTest : public ::testing::Test {
protected:
    // The flag list goes to the support helper; channel 2, created with false, is the one expected
    // to end with an empty list in the dropped-stream test.
    std::shared_ptr<KLNVRServer> server = makeServer({true, true, false});
    RecordingDelegate delegate;
    // The lambda reads server and delegate, so they must stay declared above this member: members
    // initialise in declaration order, and moving them below would hand the operation an empty
    // pointer.
    std::shared_ptr<KLGetMultiStreamInfoOperation> operation = [this] {
        auto op = std::make_shared<KLGetMultiStreamInfoOperation>(server);
        op->setDelegate(&delegate);
        return op;
    }();

    // Clears earlier reports first, so the result holds only what this one reply caused; every
    // reply passed here must also finish rather than cancel.
    QStringList reportsAfter(const QByteArray &reply)
    {
        delegate.clear();
        EXPECT_EQ(operation->handleReply(reply), KLReplyOutcome::Finish);
        return delegate.reportTexts();
    }
};

// Expects one report for the first fill, none for the same reply again, one when only the block
// order changes, one when the list empties, and none for a second empty list.
TEST_F(StreamInfoTest, ReplacesAChangedListOnceAndKeepsAnEqualOne)
{
    const QStringList one = {"0:notifyMultiStreamInformationChanged"};
    EXPECT_EQ(reportsAfter(streamReply(kTwoStreams)), one);
    const int unknownCodec = KLStreamInformation::getFourcCodeUsingCodecName(QStringLiteral("h265"));
    EXPECT_EQ(streamsOf(*server->channelAt(0)),
              QStringList({QStringLiteral("1/%1/4").arg(KLStreamInformation::getFourcCodeUsingCodecName("jpeg")),
                           QStringLiteral("2/%1/2").arg(unknownCodec)}));
    EXPECT_TRUE(reportsAfter(streamReply(kTwoStreams)).isEmpty());

    QByteArray reordered = "<ch0><stream_no>2</stream_no>"
                           "<stream2><id>2</id><fcc>h265</fcc><resolution>2</resolution></stream2>"
                           "<stream1><id>1</id><fcc>jpeg</fcc><resolution>4</resolution></stream1></ch0>";
    // The same two streams in swapped order still count as a change and are reported once.
    EXPECT_EQ(reportsAfter(streamReply(reordered)), one);

    // A stream_no of 0 with no stream blocks is a change that empties the stored list.
    EXPECT_EQ(reportsAfter(streamReply("<ch0><stream_no>0</stream_no></ch0>")), one);
    EXPECT_TRUE(streamsOf(*server->channelAt(0)).isEmpty());
    EXPECT_TRUE(reportsAfter(streamReply("<ch0><stream_no>0</stream_no></ch0>")).isEmpty());
}

TEST_F(StreamInfoTest, RepliesThatChangeNothing)
{
    reportsAfter(streamReply(kTwoStreams));
    // No block, a failure code, no return code: the list stays.
    EXPECT_TRUE(reportsAfter(streamReply("")).isEmpty());
    // A changed id under a return code of -1 is ignored, so the list keeps id 1.
    EXPECT_TRUE(reportsAfter(streamReply(QByteArray(kTwoStreams).replace("id>1<", "id>7<"), -1)).isEmpty());
    // Without a return element the block is not applied, even though it is well formed.
    EXPECT_TRUE(reportsAfter("<r>" + kTwoStreams + "</r>").isEmpty());
    EXPECT_EQ(streamsOf(*server->channelAt(0)).size(), 2);
    // An empty reply is the only case here that cancels instead of finishing.
    EXPECT_EQ(operation->handleReply(QByteArray()), KLReplyOutcome::Cancel);
}

TEST_F(StreamInfoTest, StreamsWithoutIdAreDroppedAndUnsetChannelsLoseTheirList)
{
    // Channel 1 declares three streams, but stream2 has no id and is dropped, leaving two; stream3
    // carries only an id and is stored with codec and resolution 0.
    const QByteArray blocks = "<ch1><stream_no>3</stream_no>"
                              "<stream1><fcc>jpeg</fcc><id>5</id><resolution>1</resolution></stream1>"
                              "<stream2><fcc>jpeg</fcc></stream2>"
                              "<stream3><id>6</id></stream3></ch1>"
                              "<ch2><stream_no>1</stream_no><stream1><id>1</id></stream1></ch2>";
    // Seeding channel 2 with one stream gives its emptying a change to report.
    server->channelAt(2)->replaceStreamInfo({std::make_shared<KLStreamInformation>(9)});
    EXPECT_EQ(reportsAfter(streamReply(blocks)),
              QStringList({"1:notifyMultiStreamInformationChanged", "2:notifyMultiStreamInformationChanged"}));
    // Two entries survive out of three declared, each with 0 for every field it lacks; the first
    // is stored with codec 0 although its block names jpeg before its id.
    EXPECT_EQ(streamsOf(*server->channelAt(1)), QStringList({"5/0/1", "6/0/0"}));
    EXPECT_TRUE(streamsOf(*server->channelAt(2)).isEmpty());
}

TEST_F(StreamInfoTest, AResolutionBeyondItsFieldIsClampedNotWrapped)
{
    // 2^32 + 1 would wrap round to 1, the smallest resolution.
    reportsAfter(streamReply("<ch0><stream_no>1</stream_no>"
                             "<stream1><id>1</id><fcc>k264</fcc><resolution>4294967297</resolution></stream1></ch0>"));
    // The codec k264 gives index 4, and the resolution 4294967297 is stored as INT_MAX.
    EXPECT_EQ(streamsOf(*server->channelAt(0)), QStringList({QStringLiteral("1/4/%1").arg(INT_MAX)}));
}

// One parameter row: name becomes the test suffix, block is placed inside ch0, and reported says
// whether exactly one channel report is expected.
struct CapabilityCase {
    const char *name;
    const char *block;
    bool reported;
    const char *event; // null: reported without a name
};

class CapabilityReplyTest : public ::testing::TestWithParam<CapabilityCase> {};

// Every case also puts an audio flag in ch1, which the helper creates without a camera, and then
// checks that this flag is never stored.
TEST_P(CapabilityReplyTest, ReportsOnlyTheChangesThatMatter)
{
    const CapabilityCase &c = GetParam();
    auto server = makeServer({true, false});
    RecordingDelegate delegate;
    auto operation = std::make_shared<KLCapabilitiesOperation>(server);
    operation->setDelegate(&delegate);

    // The ch1 block sets audio to 1, so the check at the end only passes if that channel is
    // skipped.
    const QByteArray reply = QByteArray("<r><return>0</return><ch0>") + c.block + "</ch0><ch1><audio>1</audio></ch1></r>";
    ASSERT_EQ(operation->handleReply(reply), KLReplyOutcome::Finish);
    const auto reports = delegate.channelReports();
    ASSERT_EQ(reports.size(), c.reported ? 1U : 0U);
    if (c.reported) {
        EXPECT_EQ(reports[0].channelId, 0);
        EXPECT_EQ(reports[0].className, QStringLiteral("KLCapabilitiesOperation"));
        // A null expected event means the report must carry a null event name, not an empty one.
        EXPECT_EQ(reports[0].event.isNull(), c.event == nullptr);
        if (c.event) {
            EXPECT_EQ(reports[0].event, QString::fromLatin1(c.event));
        }
    }
    // A channel without a camera is not read.
    EXPECT_FALSE(server->channelAt(1)->mCapability()->audio());
}

// When both audio and ptz change, the event name follows the later field in the block, yet a
// fisheye change after ptz keeps the PTZ name. Fisheye -1 equals the default and is silent.
// SilentFields changes values without any report, and "no" reads as an unchanged false ptz.
INSTANTIATE_TEST_SUITE_P(
    Blocks, CapabilityReplyTest,
    ::testing::Values(
        CapabilityCase{"FisheyeOnly", "<fisheye_type>2</fisheye_type>", true, nullptr},
        CapabilityCase{"FisheyeUnchanged", "<fisheye_type>-1</fisheye_type>", false, nullptr},
        CapabilityCase{"SilentFields",
                       "<motion_dection>1</motion_dection><audio_out>1</audio_out><audio_out_type>3</audio_out_type>"
                       "<motion_detection_setting_supported>1</motion_detection_setting_supported>"
                       "<video_setting_supported>true</video_setting_supported><alarm_1>1</alarm_1>",
                       false, nullptr},
        CapabilityCase{"Audio", "<audio>1</audio>", true, "notifyCapabilityAudioChanged"},
        CapabilityCase{"AudioThenPtz", "<audio>1</audio><ptz>1</ptz>", true, "notifyCapabilityPTZChanged"},
        CapabilityCase{"PtzThenAudio", "<ptz>1</ptz><audio>1</audio>", true, "notifyCapabilityAudioChanged"},
        CapabilityCase{"PtzThenFisheye", "<ptz>1</ptz><fisheye_type>0</fisheye_type>", true,
                       "notifyCapabilityPTZChanged"},
        CapabilityCase{"UnchangedValues", "<audio>0</audio><ptz>no</ptz>", false, nullptr}),
    [](const auto &param) { return std::string(param.param.name); });

// Stores every field of a full block; "Y" reads as true for video_setting_supported.
TEST(CapabilityReply, StoresEveryFieldAndAlarmInputsFromOne)
{
    auto server = makeServer(1);
    auto operation = std::make_shared<KLCapabilitiesOperation>(server);
    const QByteArray reply = "<r><return>0</return><ch0><motion_dection>1</motion_dection><audio>1</audio>"
                             "<audio_out>1</audio_out><audio_out_type>3</audio_out_type>"
                             "<motion_detection_setting_supported>1</motion_detection_setting_supported>"
                             "<video_setting_supported>Y</video_setting_supported><ptz>1</ptz>"
                             "<fisheye_type>2</fisheye_type><alarm_0>1</alarm_0><alarm_1>1</alarm_1>"
                             "<alarm_2>0</alarm_2><alarm_x>1</alarm_x></ch0></r>";
    ASSERT_EQ(operation->handleReply(reply), KLReplyOutcome::Finish);
    const auto capability = server->channelAt(0)->mCapability();
    EXPECT_TRUE(capability->motion_dection());
    EXPECT_TRUE(capability->audio());
    EXPECT_TRUE(capability->audio_out());
    EXPECT_EQ(capability->audio_out_type(), 3);
    EXPECT_TRUE(capability->motion_detection_setting_supported());
    EXPECT_TRUE(capability->video_setting_supported());
    EXPECT_TRUE(capability->ptz());
    EXPECT_EQ(capability->mFisheyeType(), 2);
    // Alarm inputs start at alarm_1, so alarm_0 and alarm_x are skipped and alarm_1, alarm_2 land
    // as entries 0 and 1.
    EXPECT_EQ(capability->alarm(), QList<bool>({true, false}));
}

struct PtzBitsCase {
    qint64 bits;
    PTZCapbility expected;
};

// Bit 0 is pan and bit 7 is tracking; setPose and continuousMove come out true even for 0. Bits 6
// and 8 set nothing, and 1023, with the low ten bits set, turns on every flag.
TEST(PTZCapabilities, BitFieldToFlags)
{
    // pan, tilt, zoom, focus, preset, home, setPose, tracking, continuousMove, continuousMoveX
    const PtzBitsCase cases[] = {
        {0, {false, false, false, false, false, false, true, false, true, false}},
        {1, {true, false, false, false, false, false, true, false, true, false}},
        {0x80, {false, false, false, false, false, false, true, true, true, false}},
        {0x140, {false, false, false, false, false, false, true, false, true, false}}, // bits 6 and 8 unused
        {1023, {true, true, true, true, true, true, true, true, true, true}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(KLGetPTZCapabilitiesOperation::capbilityFromBits(c.bits), c.expected) << c.bits;
}

TEST(PTZCapabilities, StoresAndReportsChangedFlagsOfAPtzChannel)
{
    auto server = makeServer(2);
    server->channelAt(1)->mCapability()->setPtz(true);
    RecordingDelegate delegate;
    auto operation = std::make_shared<KLGetPTZCapabilitiesOperation>(server, 1);
    operation->setDelegate(&delegate);
    // The query names the channel and command 16.
    EXPECT_EQ(operation->cgiParams(), QStringLiteral("ch=1&command=16"));

    // Only the first line is read: "1\n1023\n" stores the flags for 1, which differ from the
    // defaults and so are reported.
    ASSERT_EQ(operation->handleReply("1\n1023\n"), KLReplyOutcome::Finish);
    EXPECT_EQ(server->channelAt(1)->mPTZCapbility(), KLGetPTZCapabilitiesOperation::capbilityFromBits(1));
    // A second reply of 1 stores the same flags and reports nothing.
    ASSERT_EQ(operation->handleReply("1\n"), KLReplyOutcome::Finish);
    // 129 is 0x81, so pan stays as it was and only tracking turns on, giving the second and last
    // report.
    ASSERT_EQ(operation->handleReply("129"), KLReplyOutcome::Finish); // tracking alone
    EXPECT_TRUE(server->channelAt(1)->mPTZCapbility().tracking);
    EXPECT_EQ(delegate.reportTexts(),
              QStringList({"1:notifyPTZCapbilitiesChanged", "1:notifyPTZCapbilitiesChanged"}));
    EXPECT_EQ(delegate.channelReports()[0].className, QStringLiteral("KLGetPTZCapabilitiesOperation"));
}

// The operation cancels for a channel without the ptz capability, or for a channel id outside the
// server's two channels, and leaves the stored flags alone.
TEST(PTZCapabilities, NonPtzOrMissingChannelChangesNothing)
{
    auto server = makeServer(2);
    RecordingDelegate delegate;
    auto noPtz = std::make_shared<KLGetPTZCapabilitiesOperation>(server, 0);
    noPtz->setDelegate(&delegate);
    EXPECT_EQ(noPtz->handleReply("1023"), KLReplyOutcome::Cancel);
    EXPECT_EQ(server->channelAt(0)->mPTZCapbility(), PTZCapbility{});

    for (qint64 outside : {qint64(-1), qint64(2)}) {
        auto operation = std::make_shared<KLGetPTZCapabilitiesOperation>(server, outside);
        // Ids -1 and 2 are both stored as -1, which leaves the query parameters empty.
        EXPECT_EQ(operation->mChannelId(), -1);
        EXPECT_TRUE(operation->cgiParams().isEmpty());
        EXPECT_EQ(operation->handleReply("1023"), KLReplyOutcome::Cancel);
    }
    EXPECT_TRUE(delegate.reportTexts().isEmpty());
}

} // namespace
