// The instant-playback window over a channel that recorded nothing: the
// server refuses the open, and the window says so instead of looking as if
// it played.
#include "ChildWindowTestSupport.h"
#include "EventLoop.h"
#include "InstantPlaybackFixture.h"
#include "ui/instantplayback/KLInstantPlaybackWindowController.h"
#include "ui/instantplayback/KLShuttleLayer.h"
#include "service/records/KLNVRChannel.h"
#include "service/records/KLNVRServer.h"
#include "ui/scene/SpriteNode.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace wp::test {
namespace {

using namespace std::chrono_literals;

TEST(InstantPlaybackEmptyRange, ShowsThePlayButtonAndSaysNothingWasRecorded)
{
    auto scenario = nlohmann::json::parse(instantPlaybackScenario());
    scenario.erase("recordings");
    NvrSim sim(scenario.dump());
    auto server = std::make_shared<KLNVRServer>(QStringLiteral("127.0.0.1"), sim.httpPort(), false);
    server->setUserName(QStringLiteral("admin"), QStringLiteral("admin-pass"));
    auto channel = std::make_shared<KLNVRChannel>(QStringLiteral("Yard"), 0, server);
    QWidget parentWindow;
    const LogCapture log;
    KLInstantPlaybackWindowController window(server, channel, QDateTime::currentDateTimeUtc(), false, &parentWindow);
    window.window()->show();
    ASSERT_TRUE(spinUntil([&] { return log.has(QStringLiteral("[Window Controller] errorCode: 60")); }, 20s));

    const auto *pointer = window.shuttle()->childNodeWithName(KLShuttleLayer::kShuttle);
    const auto *button =
        dynamic_cast<const wp::ui::SpriteNode *>(pointer->childNodeWithName(KLShuttleLayer::kPlayButton));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->imageName(), QStringLiteral("PlayNormalR")) << "play, backwards as chosen";
    EXPECT_FALSE(window.shuttle()->isPlaying());
    const auto *placeholder = window.window()->findChild<QLabel *>(QStringLiteral("placeholderText"));
    ASSERT_NE(placeholder, nullptr);
    EXPECT_TRUE(placeholder->isVisible());
    EXPECT_EQ(placeholder->text(), QStringLiteral("No recorded file for this channel or date range."));
}

} // namespace
} // namespace wp::test
