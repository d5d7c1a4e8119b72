// A window made the moment the login succeeds, as the program makes it:
// what its tiles start with before the channels' capabilities are known
// catches up with the server.
#include "MainWindowSimSupport.h"
#include "MainWindowTestSupport.h"
#include "ui/tile/KLVideoViewController.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace wp::test;

TEST(WindowAtLoginSim, TilesShownAtLoginGetSoundOnceTheirChannelCanGiveIt)
{
    const QuickTimings quick;
    auto scenario = nlohmann::json::parse(gridScenario(2));
    scenario["channels"][0]["camera"]["audio"] = {{"codec", "G711"}, {"sample_rate", 8000}, {"channels", 1}};
    NvrSim sim(scenario.dump());
    StreamCounts streams(sim);
    // The capabilities come late: the recorder holds their reply until both
    // tiles stream, however long the window takes to open them.
    sim.addFault({{"path", "/cgi-bin/kcapabilities.cgi"}, {"hold", true}, {"times", 1}});
    WindowAtLogin w(sim, QStringLiteral("admin"), QStringLiteral("admin-pass"));
    ASSERT_TRUE(w.waitForWindow());
    w->switchToLayout(4);
    ASSERT_TRUE(streams.waitForOpen({0, 1}));
    ASSERT_TRUE(spinUntilAsking([&] { return sim.controlGet("/sim/faults/held").at("held") == 1; }, 20s, 100ms));
    sim.control("/sim/faults/release");
    std::string firstQuery;
    for (const auto &record : sim.requests())
        if (firstQuery.empty() && record.value("path", "") == "/cgi-bin/getstream.cgi" &&
            record.value("query", "").rfind("ch=0&", 0) == 0)
            firstQuery = record.value("query", "");
    ASSERT_NE(firstQuery.find("audio=0"), std::string::npos) << "opened before the capabilities: " << firstQuery;

    // The channel that can give audio gets a stream with it; the other keeps its own.
    EXPECT_TRUE(spinUntilAsking([&] { return streams.open(0) == 1 && streams.withAudio(0) == 1; }, 20s,
                                100ms));
    EXPECT_EQ(streams.withAudio(1), 0);
    EXPECT_EQ(streams.open(1), 1);

    // Switched on in the selected tile, its sound reaches the audio output.
    KLVideoViewController *tile = w->tileOfChannel(0);
    ASSERT_TRUE(tile->bIsAudioSupported());
    ASSERT_TRUE(tile->bIsSelectedWindow());
    tile->changeAudioEnableStatus();
    EXPECT_TRUE(spinUntil([&] { return w.window->audio->log->playedCount() >= 3; }, 20s));
}
