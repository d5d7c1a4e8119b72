// What tests steer at run time for the live grid: the stream connections
// each channel has open, and the users' rights.
#include "NvrSim.h"
#include "RawConnection.h"
#include "SimRequests.h"

#include <gtest/gtest.h>

#include <thread>

using namespace std::chrono_literals;

namespace wp::test {
namespace {

int openStreams(const NvrSim &sim, int channel)
{
    // Counts are keyed by the channel number as a string, and a channel missing from the map
    // counts as 0.
    return sim.controlGet("/sim/live/connections").at("open").value(std::to_string(channel), 0);
}

int streamsWithAudio(const NvrSim &sim, int channel)
{
    return sim.controlGet("/sim/live/connections").at("with_audio").value(std::to_string(channel), 0);
}

// A live stream of the channel being read, asked with or without audio.
std::unique_ptr<RawConnection> openStream(const NvrSim &sim, int channel, bool audio = false)
{
    auto connection = std::make_unique<RawConnection>(sim.httpPort());
    connection->send(request("/cgi-bin/getstream.cgi?ch=" + std::to_string(channel) + "&stream_id=1&audio="
                             + (audio ? "1" : "0")));
    // Waits for the start of the reply before returning, so the stream is already running. The
    // connection stays open until the returned pointer is reset or destroyed.
    connection->read(replyLimit, 1000);
    return connection;
}

bool waitFor(const std::function<bool()> &done)
{
    const auto deadline = std::chrono::steady_clock::now() + replyLimit;
    // Polls every 20 ms until done returns true or replyLimit has passed, since the counters
    // change some time after the connections do.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

} // namespace

TEST(SimLiveControl, CountsTheOpenStreamsOfEachChannel)
{
    NvrSim sim;
    // Channel 0's camera has audio, channel 2's has none.
    auto first = openStream(sim, 0, true);
    auto second = openStream(sim, 0);
    auto other = openStream(sim, 1);
    // Asks for audio from a camera that has none, which must not count as a stream with audio.
    auto silent = openStream(sim, 2, true);
    ASSERT_TRUE(waitFor([&] { return openStreams(sim, 0) == 2 && openStreams(sim, 1) == 1 && openStreams(sim, 2) == 1; }));
    EXPECT_EQ(streamsWithAudio(sim, 0), 1);
    EXPECT_EQ(streamsWithAudio(sim, 2), 0);

    first.reset();
    ASSERT_TRUE(waitFor([&] { return openStreams(sim, 0) == 1; }));
    // The audio stream has closed, and the stream left on channel 0 was opened without audio.
    EXPECT_EQ(streamsWithAudio(sim, 0), 0);
    silent.reset();
    const auto counts = sim.controlGet("/sim/live/connections");
    // opened counts every stream opened so far, the closed ones included.
    EXPECT_EQ(counts.at("opened").at("0"), 2);
    EXPECT_EQ(counts.at("opened").at("1"), 1);

    // Clearing resets the opened totals only.
    sim.control("/sim/live/connections/clear");
    const auto cleared = sim.controlGet("/sim/live/connections");
    EXPECT_EQ(cleared.at("opened").at("0"), 0);
    EXPECT_EQ(cleared.at("open").at("0"), 1) << "open streams stay counted";
}

TEST(SimLiveControl, RightsChangeAtRunTimeAndAreAnnounced)
{
    NvrSim sim;
    RawConnection poll(sim.httpPort());
    poll.send("GET /cgi-bin/notify.cgi HTTP/1.0\r\nHost: 127.0.0.1\r\n" + adminAuth + "\r\n");
    // Waits until the notify long poll is registered, so the later rights change has a listener.
    ASSERT_TRUE(waitFor([&] { return sim.controlGet("/sim/notify").at("open") == 1; }));

    // Monitor rights on channels 1 and 3 read as "0101" in k_status, one digit per channel
    // starting from 0. A null playback right reads as all zeros.
    sim.control("/sim/rights", {{"user", "admin"}, {"monitor", {1, 3}}, {"playback", nullptr}});
    EXPECT_EQ(status(sim, "/cgi-bin/getstream.cgi?ch=0&stream_id=1&audio=0"), 403);
    EXPECT_NE(body(sim, "/cgi-bin/k_status.cgi?user=admin").find("0101\n"), std::string::npos);
    EXPECT_EQ(body(sim, "/cgi-bin/get_pb_auth.cgi?user=admin"), "0000\n");
    std::string announced;
    // Reads the poll connection in 50 ms slices until a '1' shows up after the end of the reply
    // headers.
    EXPECT_TRUE(waitFor([&] {
        announced += poll.read(50ms);
        const auto bodyStart = announced.find("\r\n\r\n");
        return bodyStart != std::string::npos && announced.find('1', bodyStart) != std::string::npos;
    })) << announced;

    sim.control("/sim/rights", {{"user", "admin"}, {"monitor", "all"}});
    EXPECT_NE(body(sim, "/cgi-bin/k_status.cgi?user=admin").find("1111\n"), std::string::npos);

    // An unknown user and an unknown rights value each make the control call throw.
    EXPECT_THROW(sim.control("/sim/rights", {{"user", "nobody"}, {"monitor", "all"}}), std::exception);
    EXPECT_THROW(sim.control("/sim/rights", {{"user", "admin"}, {"monitor", "some"}}), std::exception);
}

} // namespace wp::test
