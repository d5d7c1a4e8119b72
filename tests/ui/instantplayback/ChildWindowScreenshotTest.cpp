// Pictures of the instant-playback and snapshot windows for a person to look
// at (the camera home page's is taken with the browser's own suite).
#include "InstantPlaybackFixture.h"
#include "ui/snapshot/KLSnaphotWindowController.h"

namespace wp::test {
namespace {

TEST_F(InstantPlaybackTest, Screenshot)
{
    auto &window = open();
    ASSERT_TRUE(waitForFirstPicture());
    ASSERT_TRUE(waitFor([&] { return slider()->value() < 600; })) << "a few pictures in";
    EXPECT_TRUE(saveScreenshot(window.window(), "instant-playback-window"));
}

TEST(SnapshotWindow, Screenshot)
{
    QWidget parentWindow;
    KLSnaphotWindowController window(quarteredPicture(640, 360), &parentWindow);
    window.window()->show();
    EXPECT_TRUE(saveScreenshot(window.window(), "snapshot-window"));
}

} // namespace
} // namespace wp::test
