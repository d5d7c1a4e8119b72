// The grid against the simulator: only the shown page streams, counted at
// the server, and a permission change on the server reaches the filter and
// the streams through the long poll.
#include "MainWindowSimSupport.h"
#include "MainWindowTestSupport.h"
#include "stream/KLLiveStreamManager.h"
#include "tile/KLVideoViewController.h"

#include <gtest/gtest.h>

using namespace wp::test;

namespace {

std::vector<int> range(int from, int to)
{
    std::vector<int> out;
    for (int i = from; i < to; ++i)
        out.push_back(i);
    return out;
}

} // namespace

TEST(MainWindowSim, OnlyTheShownPageStreams)
{
    const QuickTimings quick;
    NvrSim sim(gridScenario(20));
    SimLogin login(sim, QStringLiteral("admin"), QStringLiteral("admin-pass"));
    ASSERT_TRUE(login.ready);
    StreamCounts streams(sim);
    WindowFixture w(login.server);
    ASSERT_TRUE(streams.waitForOpen({0})) << "layout 1 streams its one tile";

    w->switchToLayout(16);
    ASSERT_TRUE(streams.waitForOpen(range(0, 16)));
    EXPECT_EQ(streams.opened(0), 1) << "the tile that was running kept its connection";

    streams.clearOpened();
    w->changeMonitorViewContentToPage(1, 0);
    ASSERT_TRUE(streams.waitForOpen(range(16, 20)));

    // The same page again, and a layout button for the layout shown: no reconnection.
    std::vector<const KLLiveStreamManager *> managers;
    for (int channel : range(16, 20))
        managers.push_back(w->tileOfChannel(channel)->m_manager());
    streams.clearOpened();
    w->changeMonitorViewContentToPage(1, 2);
    w->switchToLayout(16);
    ASSERT_TRUE(spinUntilQueuedWorkRan());
    for (int channel : range(16, 20)) {
        const KLVideoViewController *tile = w->tileOfChannel(channel);
        EXPECT_EQ(tile->m_manager(), managers[std::size_t(channel - 16)]) << channel;
        EXPECT_TRUE(tile->m_manager() && tile->m_manager()->isStarted()) << channel;
    }
    EXPECT_EQ(streams.totalOpened(), 0);
    EXPECT_EQ(streams.openChannels(), range(16, 20));
}

TEST(MainWindowSim, PermissionLossAndRegainThroughTheLongPoll)
{
    const QuickTimings quick;
    NvrSim sim(gridScenario(6));
    SimLogin login(sim, QStringLiteral("admin"), QStringLiteral("admin-pass"));
    ASSERT_TRUE(login.ready);
    StreamCounts streams(sim);
    WindowFixture w(login.server, {{QStringLiteral("show_channel_without_permission"), false}});
    w->switchToLayout(4);
    ASSERT_TRUE(streams.waitForOpen({0, 1, 2, 3}));

    sim.control("/sim/rights", {{"user", "admin"}, {"monitor", {0, 2, 3, 4, 5}}});
    ASSERT_TRUE(streams.waitForOpen({0, 2, 3, 4}));
    EXPECT_EQ(w->tileOfChannel(1)->filteredIndex(), -1);
    EXPECT_TRUE(w->tileOfChannel(1)->view()->isHidden());
    EXPECT_EQ(w->tileOfChannel(4)->filteredIndex(), 3) << "the tiles after it moved up";
    EXPECT_EQ(w->tileOfChannel(5)->filteredChannelIndex(), 4);

    sim.control("/sim/rights", {{"user", "admin"}, {"monitor", "all"}});
    ASSERT_TRUE(streams.waitForOpen({0, 1, 2, 3}));
    EXPECT_EQ(w->tileOfChannel(1)->filteredIndex(), 1) << "back in its earlier place";
    EXPECT_FALSE(w->tileOfChannel(1)->view()->isHidden());
    EXPECT_EQ(w->tileOfChannel(4)->filteredIndex(), 4);
}
