// The replies of the endpoints a login reads, checked byte by byte against
// the default scenario with a plain HTTP client.
#include "NvrSim.h"
#include "SimRequests.h"

#include <gtest/gtest.h>

#include <memory>

namespace wp::test {
namespace {

// Checks, byte for byte, what the default simulator scenario serves on the CGI endpoints a login
// reads: server parameters and init information, channel connections and user permissions, status
// lines, stream lists, camera capabilities and PTZ. The SimReplies tests share one NvrSim built
// once per suite, so they may only read from it. The PTZ test clears the request log first so that
// its count covers only its own requests. The SimChanges test builds its own simulator because
// deleting a camera and starting manual recording change what every later reply serves. xmlHead is
// the declaration each XML reply must begin with.
const std::string xmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// One simulator for the tests that only read.
class SimReplies : public ::testing::Test {
protected:
    // Created before the suite's first test and dropped after its last, so every SimReplies test
    // sees the same simulator; a test that changed it would alter the bytes the others expect.
    static void SetUpTestSuite() { sim = std::make_unique<NvrSim>(); }
    static void TearDownTestSuite() { sim.reset(); }
    static std::unique_ptr<NvrSim> sim;
};
std::unique_ptr<NvrSim> SimReplies::sim;

TEST_F(SimReplies, ServerParametersAndInitInformation)
{
    // The reply keeps the simulator's own key order, not the query's: channel_no, asked second,
    // comes after build_number. The unnamed fourth slot still gets an empty ch3.name line and a
    // '-' in channel_setting.
    EXPECT_EQ(get(*sim, "/cgi-bin/getparam.cgi?server_name=&channel_no=&model_name=&build_number="
                        "&system_version=&channel_setting=&channel_names="),
              "server_name=Test NVR\nmodel_name=SIM-4\nsystem_version=5.2.0\nbuild_number=20261201\n"
              "channel_no=4\nch0.name=Entrance\nch1.name=Yard\nch2.name=Garage\nch3.name=\n"
              "channel_setting=111-\n");
    const std::string init = get(*sim, "/cgi-bin/get_init_info.cgi?standard=1");
    // The init reply is a plain header followed by a block between two marker lines; only the
    // header is compared exactly.
    const auto block = init.find("//----------\n");
    // Fatal here, because without the opening marker the header slice and the later search from
    // block would mean nothing.
    ASSERT_NE(block, std::string::npos) << init;
    EXPECT_EQ(init.substr(0, block),
              "server name=Test NVR\nmodel=SIM-4\nversion=5.2.0\nbuild=20261201\nchannel number=4\n");
    // Searching from block requires the closing marker to come after the opening one.
    EXPECT_NE(init.find("\n----------//\n", block), std::string::npos) << init;
}

TEST_F(SimReplies, ParamChannelConnectionsAndPermissions)
{
    // Each case pairs a query with the elements expected inside the common param envelope. Slot 3
    // is empty and answers -10031. Ids outside 0..3, a missing channel_id, an unknown user and the
    // modify action all answer -1. The percent-encoded username must be decoded before the lookup,
    // since it gets the admin rights.
    const struct {
        const char *query;
        std::string elements;
    } cases[] = {
        {"action=list&group=Channel.Connection&channel_id=0",
         "<return>0</return><channel_id>0</channel_id><brand>SimCam</brand><model>SC-410 PTZ</model>"
         "<umsid>0001A2B3C4D5E601</umsid><ipaddress>127.0.0.11</ipaddress><port>80</port>"
         "<wan_ipaddress></wan_ipaddress><wan_port>0</wan_port><user_name>cam</user_name>"
         "<password>cam-pass</password>"},
        {"action=list&group=Channel.Connection&channel_id=3", "<return>-10031</return>"},
        {"action=list&group=Channel.Connection&channel_id=4", "<return>-1</return>"},
        {"action=list&group=Channel.Connection&channel_id=-1", "<return>-1</return>"},
        {"action=list&group=Channel.Connection", "<return>-1</return>"},
        {"action=list&group=User.Authentication&username=viewer",
         "<return>0</return><monitor_auth>1111</monitor_auth><playback_auth>1000</playback_auth>"
         "<ptz_auth>0000</ptz_auth><audio_auth>0000</audio_auth>"},
        {"action=list&group=User.Authentication&username=adm%69n",
         "<return>0</return><monitor_auth>1111</monitor_auth><playback_auth>1111</playback_auth>"
         "<ptz_auth>1111</ptz_auth><audio_auth>1111</audio_auth>"},
        {"action=list&group=User.Authentication&username=nobody", "<return>-1</return>"},
        {"action=modify&group=Channel.Connection&channel_id=0", "<return>-1</return>"},
    };
    // The query is streamed into the failure message so that a mismatch names its case.
    for (const auto &c : cases) {
        EXPECT_EQ(get(*sim, std::string("/cgi-bin/param.cgi?") + c.query),
                  xmlHead + "<param>" + c.elements + "</param>\n")
            << c.query;
    }
}

// Only the last block depends on the user: an unknown one gets the same status blocks but no live
// permission. get_pb_auth answers 0000 for an unknown name, which here is sent with an escaped
// space.
TEST_F(SimReplies, StatusLinesAndPlaybackPermissions)
{
    // Blocks: recording, manual recording (1 = by hand, without the offer), event trigger, unused,
    // live permission.
    EXPECT_EQ(get(*sim, "/cgi-bin/k_status.cgi?user=viewer"), "0-37-1863\n004" "1100" "0100" "1000" "0000" "1111\n");
    EXPECT_EQ(get(*sim, "/cgi-bin/k_status.cgi?user=nobody"), "0-37-1863\n004" "1100" "0100" "1000" "0000" "0000\n");
    EXPECT_EQ(get(*sim, "/cgi-bin/get_pb_auth.cgi?user=viewer"), "1000\n");
    EXPECT_EQ(get(*sim, "/cgi-bin/get_pb_auth.cgi?user=admin"), "1111\n");
    EXPECT_EQ(get(*sim, "/cgi-bin/get_pb_auth.cgi?user=no%20body"), "0000\n");

    const std::string ex = get(*sim, "/cgi-bin/kstatusex.cgi?group=Channel");
    // Builds one channel element with its flags in the order undefined, manual, connection. Slot 3
    // is the only one with an undefined camera and no connection.
    const auto channel = [](int i, int undefined, int manual, int connection) {
        const std::string tag = "ch" + std::to_string(i);
        return "<" + tag + "><umsid_undefined>" + std::to_string(undefined)
               + "</umsid_undefined><manual_rec_enabled>" + std::to_string(manual)
               + "</manual_rec_enabled><connection_status>" + std::to_string(connection)
               + "</connection_status></" + tag + ">";
    };
    // manual_rec_enabled is the offer, which none of them makes.
    EXPECT_EQ(ex, xmlHead + "<kstatusex><return>0</return>" + channel(0, 0, 0, 1) + channel(1, 0, 0, 1)
                      + channel(2, 0, 0, 1) + channel(3, 1, 0, 0) + "</kstatusex>\n");
    // Any group other than Channel is refused with -1 in the body.
    EXPECT_NE(get(*sim, "/cgi-bin/kstatusex.cgi?group=Other").find("<return>-1</return>"),
              std::string::npos);
}

TEST_F(SimReplies, StreamListsAndCapabilities)
{
    // Channel 0 lists two streams and channels 1 and 2 one each, while the empty slot 3 gives a
    // zero stream count and no stream elements.
    EXPECT_EQ(get(*sim, "/cgi-bin/getmultistreaminfo.cgi"),
              xmlHead
                  + "<multistreaminfo><return>0</return>"
                    "<ch0><stream_no>2</stream_no>"
                    "<stream1><id>1</id><fcc>k264</fcc><resolution>4</resolution></stream1>"
                    "<stream2><id>2</id><fcc>kIVG</fcc><resolution>3</resolution></stream2></ch0>"
                    "<ch1><stream_no>1</stream_no>"
                    "<stream1><id>1</id><fcc>kMP4</fcc><resolution>4</resolution></stream1></ch1>"
                    "<ch2><stream_no>1</stream_no>"
                    "<stream1><id>1</id><fcc>kIVG</fcc><resolution>3</resolution></stream1></ch2>"
                    "<ch3><stream_no>0</stream_no></ch3></multistreaminfo>\n");

    const std::string capabilities = get(*sim, "/cgi-bin/kcapabilities.cgi?group=Camera");
    // Only channel 0's element is compared whole; the others are checked by their opening fields,
    // which pins the channel order and which channels have audio.
    EXPECT_NE(capabilities.find("<ch0><motion_dection>1</motion_dection><audio>1</audio>"
                                "<audio_out>0</audio_out><audio_out_type>0</audio_out_type>"
                                "<motion_detection_setting_supported>1</motion_detection_setting_supported>"
                                "<video_setting_supported>1</video_setting_supported><ptz>1</ptz>"
                                "<fisheye_type>0</fisheye_type><alarm_1>0</alarm_1></ch0>"),
              std::string::npos)
        << capabilities;
    EXPECT_NE(capabilities.find("<ch1><motion_dection>1</motion_dection><audio>1</audio>"), std::string::npos);
    EXPECT_NE(capabilities.find("<ch2><motion_dection>1</motion_dection><audio>0</audio>"), std::string::npos);
    // Channel 0 has PTZ, so this match must come from a later channel.
    EXPECT_NE(capabilities.find("<ptz>0</ptz>"), std::string::npos);
    EXPECT_EQ(capabilities.find("<ch3>"), std::string::npos) << "an empty slot has no capabilities";
    EXPECT_NE(get(*sim, "/cgi-bin/kcapabilities.cgi?group=Other").find("<return>-1</return>"),
              std::string::npos);
}

TEST_F(SimReplies, PtzPresetListCapabilitiesAndMoves)
{
    // After this the log holds only this test's requests: all ten below, refused ones included,
    // which puts the two moves at indices 4 and 5.
    sim->clearLog();
    // Count, then per preset its UTF-8 byte length in two digits and the bytes in hex.
    EXPECT_EQ(get(*sim, "/cgi-bin/ptz.cgi?ch=0&command=15"), "002" "04" "47617465" "07" "456e7472c3a965\n");
    // Channel 2 answers the preset list with a zero count, yet it refuses a move.
    EXPECT_EQ(get(*sim, "/cgi-bin/ptz.cgi?ch=2&command=15"), "000\n");
    EXPECT_EQ(get(*sim, "/cgi-bin/ptz.cgi?ch=0&command=16"), "575\n");   // 0x23f
    EXPECT_EQ(get(*sim, "/cgi-bin/ptz.cgi?ch=2&command=16"), "0\n");
    EXPECT_EQ(get(*sim, "/cgi-bin/ptz.cgi?ch=0&command=0&arg=23"), "OK\n");
    EXPECT_EQ(get(*sim, "/cgi-bin/ptz.cgi?ch=0&command=14&arg=320%20240"), "OK\n");
    // The same move as above, sent with viewer credentials, is refused; that user's ptz_auth is
    // 0000.
    EXPECT_EQ(get(*sim, "/cgi-bin/ptz.cgi?ch=0&command=0&arg=23", "viewer", "viewer-pass"), "ERROR\n");
    EXPECT_EQ(get(*sim, "/cgi-bin/ptz.cgi?ch=2&command=0"), "ERROR\n") << "no PTZ on that camera";
    EXPECT_EQ(get(*sim, "/cgi-bin/ptz.cgi?ch=3&command=15"), "ERROR\n") << "empty slot";
    EXPECT_EQ(get(*sim, "/cgi-bin/ptz.cgi?ch=9&command=15"), "ERROR\n");

    const auto log = sim->requests();
    ASSERT_EQ(log.size(), 10u);
    EXPECT_EQ(log[4]["query"], "ch=0&command=0&arg=23");
    // The query is logged as sent, still percent-encoded.
    EXPECT_EQ(log[5]["query"], "ch=0&command=14&arg=320%20240");
}

TEST(SimChanges, CameraRemovalAndManualRecordingChangeWhatIsServed)
{
    // Has its own simulator, since the steps below change channel 1 and manual recording for every
    // later reply.
    NvrSim sim;
    const std::string removal = "/cgi-bin/param.cgi?action=delete&group=Channel.Connection&channel_id=";
    EXPECT_EQ(get(sim, removal + "1"), xmlHead + "<param><return>0</return></param>\n");
    // A second delete finds the slot empty and answers -10031; an id outside the four slots
    // answers -1.
    EXPECT_EQ(get(sim, removal + "1"), xmlHead + "<param><return>-10031</return></param>\n");
    EXPECT_EQ(get(sim, removal + "7"), xmlHead + "<param><return>-1</return></param>\n");
    // The removal shows in channel_setting, where slot 1 now has '-'.
    EXPECT_NE(get(sim, "/cgi-bin/getparam.cgi").find("channel_setting=1-1-\n"), std::string::npos);
    EXPECT_NE(get(sim, "/cgi-bin/param.cgi?action=list&group=Channel.Connection&channel_id=1")
                  .find("<return>-10031</return>"),
              std::string::npos);
    EXPECT_NE(get(sim, "/cgi-bin/getmultistreaminfo.cgi").find("<ch1><stream_no>0</stream_no></ch1>"),
              std::string::npos);

    EXPECT_EQ(get(sim, "/cgi-bin/mrec.cgi?ch=0&act=1"), "OK\n");
    EXPECT_EQ(get(sim, "/cgi-bin/mrec.cgi?ch=1&act=1"), "ERROR\n") << "no camera any more";
    // act=7 is refused; only 0 and 1 switch manual recording.
    EXPECT_EQ(get(sim, "/cgi-bin/mrec.cgi?ch=0&act=7"), "ERROR\n");
    // Channel 1 lost its camera: it stopped recording, by hand too.
    EXPECT_EQ(get(sim, "/cgi-bin/k_status.cgi?user=admin"), "0-37-1863\n004" "1000" "1000" "1000" "0000" "1111\n");
    EXPECT_EQ(get(sim, "/cgi-bin/mrec.cgi?ch=0&act=0"), "OK\n");
    // Switching off brings the manual block back to 0000, while the recording block stays 1000.
    EXPECT_NE(get(sim, "/cgi-bin/k_status.cgi?user=admin").find("\n004" "1000" "0000"), std::string::npos);
}

} // namespace
} // namespace wp::test
