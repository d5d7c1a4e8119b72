// The grid against the simulator: only the shown page streams, counted at
// the server, a permission change on the server reaches the filter and the
// streams through the long poll, and one made while the window is being built
// is not lost.
#include "MainWindowSimSupport.h"
#include "MainWindowTestSupport.h"
#include "media/stream/KLLiveStreamManager.h"
#include "ui/tile/KLTileToolbar.h"
#include "ui/tile/KLTileToolbarPlan.h"
#include "ui/tile/KLVideoViewController.h"
#include "ui/widgets/KLCustomizedButton.h"

#include <QComboBox>
#include <QEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

using namespace std::chrono_literals;
using namespace wp::test;

namespace {

std::vector<int> range(int from, int to)
{
    std::vector<int> out;
    for (int i = from; i < to; ++i)
        out.push_back(i);
    return out;
}

// Runs `action` once, the first time a child is added to the widget named
// `parentName` anywhere in the application.
class OnFirstChildOf : public QObject {
public:
    OnFirstChildOf(QString parentName, std::function<void()> action)
        : parentName_(std::move(parentName)), action_(std::move(action))
    {
        qApp->installEventFilter(this);
    }
    ~OnFirstChildOf() override { qApp->removeEventFilter(this); }

    bool ran() const { return ran_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!ran_ && event->type() == QEvent::ChildAdded && watched->objectName() == parentName_) {
            ran_ = true;
            action_();
        }
        return false;
    }

private:
    const QString parentName_;
    const std::function<void()> action_;
    bool ran_ = false;
};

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

// The recorder's manual recording, switched on its side, reaches the tile of
// that channel through the window's status changes, both ways; the other
// tiles keep what they show.
TEST(MainWindowSim, ATilesManualRecordingFollowsTheRecorder)
{
    const QuickTimings quick;
    auto scenario = nlohmann::json::parse(gridScenario(4));
    for (auto &channel : scenario.at("channels"))
        channel["status"] = {{"manual_recording_enabled", true}, {"manual_recording", false}};
    NvrSim sim(scenario.dump());
    SimLogin login(sim, QStringLiteral("admin"), QStringLiteral("admin-pass"));
    ASSERT_TRUE(login.ready);
    WindowFixture w(login.server);
    ASSERT_TRUE(spinUntil([&] { return w->tileOfChannel(2)->nManualRecordingState() == 2; }, 30s));

    for (const bool recording : {true, false}) {
        SCOPED_TRACE(recording ? "switched on" : "switched off");
        sim.control("/sim/channels/2", {{"status", {{"manual_recording", recording}}}});
        ASSERT_TRUE(spinUntil([&] { return w->tileOfChannel(2)->nManualRecordingState() == (recording ? 3 : 2); },
                              30s));
        const KLCustomizedButton *button =
            w->tileOfChannel(2)->toolbar()->existingButton(wp::ui::tiletoolbar::ManualRecord);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->buttonState(), recording ? 3 : 0);
        for (const int other : {0, 1, 3})
            EXPECT_EQ(w->tileOfChannel(other)->nManualRecordingState(), 2) << other;
    }
}

// A press on a tile's manual-recording button shows the state it asks for at
// once; the status read after the command then shows what the recorder took,
// also when it took nothing and no digit changed. The button is pressed as a
// user's mouse presses it, so it takes the click itself.
TEST(MainWindowSim, TheManualRecordingButtonShowsWhatTheRecorderTookAfterAPress)
{
    const QuickTimings quick;
    auto timings = wp::KLTimings::current();
    timings.mrecStatusDelay = 0.2;
    wp::KLTimings::setCurrent(timings);
    auto scenario = nlohmann::json::parse(gridScenario(2));
    for (auto &channel : scenario.at("channels"))
        channel["status"] = {{"manual_recording_enabled", true}};
    NvrSim sim(scenario.dump());
    SimLogin login(sim, QStringLiteral("admin"), QStringLiteral("admin-pass"));
    ASSERT_TRUE(login.ready);
    WindowFixture w(login.server);
    KLVideoViewController *tile = w->tileOfChannel(0);
    ASSERT_TRUE(spinUntil([&] { return tile->nManualRecordingState() == 2; }, 30s));
    const auto button = [&] { return tile->toolbar()->existingButton(wp::ui::tiletoolbar::ManualRecord); };
    ASSERT_NE(button(), nullptr);
    ASSERT_EQ(button()->buttonState(), 0);

    // The manual-recording queries, and whether the status was asked for after the last.
    const auto commands = [&] {
        std::vector<std::string> queries;
        for (const auto &request : sim.requests())
            if (request.at("path") == "/cgi-bin/mrec.cgi")
                queries.push_back(request.at("query").get<std::string>());
        return queries;
    };
    const auto statusReadAfterTheLastCommand = [&] {
        bool read = false;
        for (const auto &request : sim.requests()) {
            if (request.at("path") == "/cgi-bin/mrec.cgi")
                read = false;
            else if (request.at("path") == "/cgi-bin/k_status.cgi")
                read = true;
        }
        return read;
    };

    const struct {
        const char *what;
        bool recorderIgnores;
        int shownAtOnce;
        int recorderState;
        int shownAfterTheRead;
    } presses[] = {
        {"the recorder takes nothing", true, 3, 2, 0},
        {"it starts", false, 3, 3, 3},
        {"it stops", false, 0, 2, 0},
    };
    for (const auto &press : presses) {
        SCOPED_TRACE(press.what);
        if (press.recorderIgnores)
            sim.addFault({{"path", "/cgi-bin/mrec.cgi"}, {"ignore", true}, {"body", "text"}, {"text", "OK\n"},
                          {"times", 1}});
        const std::size_t sent = commands().size();
        tile->mouseEntered();
        tile->toolbar()->finishAnimation();
        QWidget *window = button()->window();
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                          button()->mapTo(window, button()->rect().center()));
        EXPECT_EQ(button()->buttonState(), press.shownAtOnce);
        ASSERT_TRUE(spinUntilAsking([&] { return commands().size() == sent + 1 && statusReadAfterTheLastCommand(); }));
        ASSERT_TRUE(spinUntil([&] {
            return tile->nManualRecordingState() == press.recorderState &&
                   button()->buttonState() == press.shownAfterTheRead;
        })) << tile->nManualRecordingState() << " " << button()->buttonState();
    }
    EXPECT_EQ(commands(), (std::vector<std::string>{"ch=0&act=1", "ch=0&act=1", "ch=0&act=0"}));
}

// With unauthorized channels hidden, a live permission the server gives
// later adds a page: the page selector lists it and the user can choose it;
// withdrawn again, the page goes from the selector too.
TEST(MainWindowSim, ALivePermissionGivenLaterAddsAPageThePageSelectorLists)
{
    const QuickTimings quick;
    NvrSim sim(gridScenario(5));
    sim.control("/sim/rights", {{"user", "admin"}, {"monitor", {0, 1, 2, 3}}});
    SimLogin login(sim, QStringLiteral("admin"), QStringLiteral("admin-pass"));
    ASSERT_TRUE(login.ready);
    StreamCounts streams(sim);
    WindowFixture w(login.server, {{QStringLiteral("show_channel_without_permission"), false}});
    QComboBox *selector = w->views().pageSelectCombo;
    w->switchToLayout(4);
    ASSERT_TRUE(streams.waitForOpen({0, 1, 2, 3}));
    ASSERT_EQ(selector->count(), 1);

    sim.control("/sim/rights", {{"user", "admin"}, {"monitor", "all"}});
    ASSERT_TRUE(spinUntil([&] { return w->model().numberOfPages() == 2; })) << "the permission reached the grid";
    EXPECT_EQ(selector->count(), 2);
    EXPECT_EQ(selector->currentIndex(), 0);
    QTest::keyClick(selector, Qt::Key_Down);
    EXPECT_EQ(selector->currentText(), QStringLiteral("2"));
    EXPECT_TRUE(streams.waitForOpen({4})) << "the new page shows channel 5's tile";

    sim.control("/sim/rights", {{"user", "admin"}, {"monitor", {0, 1, 2, 3}}});
    ASSERT_TRUE(spinUntil([&] { return w->model().numberOfPages() == 1; }));
    EXPECT_EQ(selector->count(), 1);
    EXPECT_EQ(selector->currentIndex(), 0);
    EXPECT_TRUE(streams.waitForOpen({0, 1, 2, 3}));
}

// The window reads the channels while it is built. A change that an operation
// reports after that read, while the building goes on, must still reach it:
// here the monitor permission arrives once the first page is laid out (found
// not permitted, so not started) and before the window is finished (when its
// playback tile is made).
TEST(MainWindowSim, APermissionThatArrivesWhileTheWindowIsBuiltStartsTheStream)
{
    const QuickTimings quick;
    NvrSim sim(gridScenario(1));
    SimLogin login(sim, QStringLiteral("admin"), QStringLiteral("admin-pass"));
    ASSERT_TRUE(login.ready);
    StreamCounts streams(sim);
    const auto channel = login.server->channelAt(0);
    channel->setMMonitorPermission(false);
    const OnFirstChildOf whenBuilding(QStringLiteral("playbackContainer"), [&] {
        // As the status operation reports it: from another thread.
        std::thread([&] {
            channel->setMMonitorPermission(true);
            SimLogin::service().ChannelInformationChanged(QStringLiteral("KLGetStatusOperation"), login.server, 0,
                                                          QStringLiteral("notifyMonitorPermissionChanged"));
        }).join();
    });
    WindowFixture w(login.server);
    ASSERT_TRUE(whenBuilding.ran());
    EXPECT_TRUE(streams.waitForOpen({0}));
    EXPECT_TRUE(w->tileOfChannel(0)->isStarted());
}
