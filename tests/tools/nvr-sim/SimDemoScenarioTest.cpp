// The demo scenario loads and offers every kind of channel.
#include "NvrSim.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>
#include <sstream>

namespace wp::test {
namespace {

TEST(SimDemoScenario, ServesSixteenChannelsOfEveryKind)
{
    // WP_DEMO_SCENARIO is a path supplied at build time. An unreadable file leaves the text empty,
    // which fails the assertion before any simulator is started.
    std::ifstream file(WP_DEMO_SCENARIO);
    std::stringstream text;
    text << file.rdbuf();
    ASSERT_FALSE(text.str().empty());
    NvrSim sim(text.str());

    httplib::Client client("127.0.0.1", sim.httpPort());
    client.set_basic_auth("admin", "admin-demo");
    // A failed request gives an empty body, so the find checks below fail instead of crashing.
    const auto body = [&](const char *target) {
        const auto result = client.Get(target);
        return result ? result->body : std::string();
    };
    const std::string param = body("/cgi-bin/getparam.cgi");
    EXPECT_NE(param.find("channel_no=16\n"), std::string::npos) << param;
    EXPECT_NE(param.find("channel_setting=11111111-111-1-1\n"), std::string::npos) << param;

    const std::string streams = body("/cgi-bin/getmultistreaminfo.cgi");
    // Each of the four codecs must appear at least once in the stream list.
    for (const char *codec : {"k264", "kMP4", "kIVG", "kXPG"})
        EXPECT_NE(streams.find(std::string("<fcc>") + codec + "</fcc>"), std::string::npos) << codec;
    EXPECT_NE(streams.find("<resolution>5</resolution>"), std::string::npos) << "one 1920x1080 stream";

    // "Entrée" among the presets of the PTZ camera on channel 1.
    EXPECT_NE(body("/cgi-bin/ptz.cgi?ch=1&command=15").find("07456e7472c3a965"), std::string::npos);
    // An unset preset slot before "Café corner" on channel 5.
    EXPECT_NE(body("/cgi-bin/ptz.cgi?ch=5&command=15").find("--12436166c3a920636f726e6572\n"),
              std::string::npos);
    const std::string capabilities = body("/cgi-bin/kcapabilities.cgi?group=Camera");
    // Channel 1 reports no audio, and channel 0 reports audio.
    EXPECT_NE(capabilities.find("<ch1><motion_dection>1</motion_dection><audio>0</audio>"), std::string::npos);
    EXPECT_NE(capabilities.find("<ch0><motion_dection>1</motion_dection><audio>1</audio>"), std::string::npos);
    EXPECT_NE(body("/cgi-bin/nvrlog_xml.cgi?sec=800000000").find("<num>4</num>"), std::string::npos);

    // Garage offers manual recording, off: a start turns it on, a stop off.
    const auto garageManualDigit = [&] {
        const std::string status = body("/cgi-bin/k_status.cgi?user=admin");
        // Skips the first line of the k_status reply and three more characters, then 16 + 3 more,
        // and takes one character. The test expects that character to read 2 while manual
        // recording is off and 3 while it runs.
        const std::size_t blocks = status.find('\n') + 1 + 3;
        return status.substr(blocks + 16 + 3, 1);
    };
    EXPECT_EQ(garageManualDigit(), "2");
    EXPECT_NE(body("/cgi-bin/kstatusex.cgi?group=Channel")
                  .find("<ch3><umsid_undefined>0</umsid_undefined><manual_rec_enabled>1<"),
              std::string::npos);
    // act=1 starts manual recording on channel 3 and act=0 stops it; both answer "OK\n".
    EXPECT_EQ(body("/cgi-bin/mrec.cgi?ch=3&act=1"), "OK\n");
    EXPECT_EQ(garageManualDigit(), "3");
    EXPECT_EQ(body("/cgi-bin/mrec.cgi?ch=3&act=0"), "OK\n");
    EXPECT_EQ(garageManualDigit(), "2");
}

} // namespace
} // namespace wp::test
