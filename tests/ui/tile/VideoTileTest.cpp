/*
 * Tests for the live and playback video tile built by KLVideoViewController over a fake server
 * with a given number of channels. Each test makes a tile from a frame, a channel index, the
 * server, a live flag and tileService(). It then drives the tile through its liveController() or
 * its own methods and reads the result back from its views. The anonymous-namespace helpers make a
 * solid test picture, an ImageInfo that matches that picture's size, and a server whose first
 * channel is in one of three conditions. The tests cover the status texts, hidden tiles and stream
 * information, font fitting, audio gating, channel names, alarm frames, layout and teardown.
 */
#include "EventLoop.h"
#include "TileFixtures.h"
#include "ui/common/ChannelRecordChanges.h"
#include "ui/common/QtCoordinates.h"
#include "ui/common/UiImageLibrary.h"
#include "ui/tile/KLCameraStatusView.h"
#include "ui/tile/KLPictureView.h"
#include "ui/tile/KLTileView.h"
#include "ui/tile/KLLiveTileController.h"
#include "ui/tile/KLVideoViewController.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

using namespace wp::ui;
using namespace std::chrono_literals;
using wp::test::serverWithChannels;
using wp::test::tileService;

namespace {

// The default 176x144 matches the width and height that info() reports, so a picture and its
// stream information agree.
QImage picture(int w = 176, int h = 144, QColor colour = Qt::darkCyan)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

ImageInfo info()
{
    ImageInfo i;
    // The codec table at the end of the second test maps this value to "H.264", which is how
    // streamInfoText reads "H.264 / 176x144\n25.000 FPS".
    i.codec = 0x40000;
    i.dwWidth = 176;
    i.dwHeight = 144;
    i.FPS = QStringLiteral("25.000");
    return i;
}

// A channel in one of the three conditions the status texts depend on.
enum Condition { Ready, NoPermission, NotSetUp };

// Builds two channels and, unless the condition is NotSetUp, sets up channel 0 only. setUp's
// second argument is true for Ready and false for NoPermission. Every tile made from this server
// uses channel 0.
std::shared_ptr<KLNVRServer> serverWith(Condition condition)
{
    auto server = serverWithChannels(2);
    if (condition != NotSetUp)
        wp::test::setUp(*server->channelAt(0), condition == Ready);
    return server;
}

} // namespace

TEST(VideoTile, StatusTextsFollowTheChannelAndTheStream)
{
    const QString connecting = QStringLiteral("Connecting"), noPermission = QStringLiteral("No Permission"),
                  noSettings = QStringLiteral("No Settings"), disconnected = QStringLiteral("Disconnected");
    // Each field is the status text expected after the step checked with it: atCreation after
    // construction and onConnectionStatus after updateConnectionStatus(). status2, status4 and
    // status0 follow FirstDataReceived, StreamError and Stopped, and afterPicture follows a
    // decoded picture.
    struct Case {
        Condition condition;
        QString atCreation, onConnectionStatus, status2, status0, status4, afterPicture;
        bool status2ClearsPicture;
    } cases[] = {
        {Ready, connecting, connecting, QString(), disconnected, connecting, QString(), false},
        // The stream's reports never hide that the right is gone.
        {NoPermission, noPermission, noPermission, noPermission, noPermission, noPermission, QString(), true},
        {NotSetUp, noSettings, noSettings, noSettings, noSettings, noSettings, QString(), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.condition));
        // Passing true makes a live tile with a liveController(); the playback tile further down
        // passes false and gets none.
        KLVideoViewController tile({0, 0, 400, 300}, 0, serverWith(c.condition), true, tileService());
        // Kept hidden: the connection-status rule does not start a stream here.
        tile.view()->hide();
        EXPECT_EQ(tile.statusText(), c.atCreation);
        tile.updateConnectionStatus();
        EXPECT_EQ(tile.statusText(), c.onConnectionStatus);
        EXPECT_FALSE(tile.isStarted());

        tile.view()->show();
        // In all three conditions a decoded picture empties the status text. For NoPermission and
        // NotSetUp, the FirstDataReceived report that follows brings their text back.
        tile.liveController()->decodedFrameImage(picture(), info());
        EXPECT_EQ(tile.statusText(), c.afterPicture);
        tile.liveController()->requestConnectStatusChanged(StreamConnectStatus::FirstDataReceived);
        EXPECT_EQ(tile.statusText(), c.status2);
        // Only the two conditions without a usable channel drop the shown picture when
        // FirstDataReceived arrives.
        EXPECT_EQ(tile.video_view()->image().isNull(), c.status2ClearsPicture);
        tile.liveController()->requestConnectStatusChanged(StreamConnectStatus::StreamError);
        EXPECT_EQ(tile.statusText(), c.status4);
        // A fresh picture is given before Stopped, so the null image checked next comes from
        // Stopped itself and not from an earlier report.
        tile.liveController()->decodedFrameImage(picture(), info());
        tile.liveController()->requestConnectStatusChanged(StreamConnectStatus::Stopped);
        EXPECT_EQ(tile.statusText(), c.status0);
        EXPECT_TRUE(tile.video_view()->image().isNull()) << "status 0 clears the picture";
    }

    // The playback tile's status text is never set by these rules: it has
    // no live stream whose reports could set it.
    KLVideoViewController playback({0, 0, 400, 300}, 0, serverWith(Ready), false, tileService());
    playback.updateConnectionStatus();
    EXPECT_EQ(playback.liveController(), nullptr);
    EXPECT_EQ(playback.statusText(), QString());
}

TEST(VideoTile, PicturesOfAHiddenTileAreDroppedAndTheStreamInformationIsShownOnRequest)
{
    KLVideoViewController tile({0, 0, 400, 300}, 0, serverWith(Ready), true, tileService());
    // While the view is hidden, a decoded picture sets no frame, leaves the image null and keeps
    // "Connecting".
    tile.view()->hide();
    tile.liveController()->decodedFrameImage(picture(), info());
    EXPECT_FALSE(tile.getFrame());
    EXPECT_TRUE(tile.video_view()->image().isNull());
    EXPECT_EQ(tile.statusText(), QStringLiteral("Connecting"));

    tile.view()->show();
    // Stream information is switched on before the picture arrives, so the text is built from
    // info(): codec name, width x height, then the FPS string on a second line.
    tile.setBShowStreamInfo(true);
    tile.liveController()->decodedFrameImage(picture(), info());
    EXPECT_TRUE(tile.getFrame());
    EXPECT_EQ(tile.tileView()->streamInfoText(), QStringLiteral("H.264 / 176x144\n25.000 FPS"));
    tile.setBShowStreamInfo(false);
    EXPECT_EQ(tile.tileView()->streamInfoText(), QString());

    // Each codec value must map to exactly this name; the last entry, which matches none of the
    // others, expects "Others".
    const std::pair<CodecID, const char *> names[] = {
        {0x10000, "Motion JPEG"}, {0x20000, "MP4"}, {0x40000, "H.264"}, {0x100000, "MXPG"}, {0x2000, "Others"}};
    for (const auto &[codec, name] : names)
        EXPECT_EQ(KLTileView::codecName(codec), QString::fromLatin1(name));
}

// fittedFontSize(measure, width) tries sizes from 24 down in steps of 2 and returns the first
// whose measured width is at most the given width. For perPoint(10) and 200, the sizes 24 (240)
// and 22 (220) are too wide and 20 (200) fits. For 219.9, size 22 still fails.
TEST(VideoTile, StatusFontShrinksInEvenStepsUntilTheTextFits)
{
    // Width = 10 points per font point: fits 200 at 20.
    const auto perPoint = [](double k) { return [k](int size) { return k * size; }; };
    EXPECT_EQ(KLTileView::fittedFontSize(perPoint(1), 200), 24);  // fits at once
    EXPECT_EQ(KLTileView::fittedFontSize(perPoint(10), 200), 20);
    EXPECT_EQ(KLTileView::fittedFontSize(perPoint(10), 219.9), 20);
    EXPECT_EQ(KLTileView::fittedFontSize(perPoint(10), 220), 22); // equal width fits
    // At 150 per point even size 2 measures 300, so no size fits and 0 is returned.
    EXPECT_EQ(KLTileView::fittedFontSize(perPoint(150), 200), 0); // not even at 2: standard size
    EXPECT_EQ(KLTileView::fittedFontSize([](int) { return 1e9; }, 200), 0);

    // In the tile, with an injected measurer: the label is W * 0.5 wide.
    KLVideoViewController tile({0, 0, 400, 300}, 0, serverWith(NotSetUp), true, tileService());
    // With this measurer the width is characters × pixel size. "No Settings" is 264, 242 and 220
    // at 24, 22 and 20, all over the 200 of a 400-wide tile, so 18 is the first size that fits.
    tile.tileView()->setTextMeasurer(
        [](const QString &text, const QFont &font) { return text.size() * font.pixelSize(); });
    tile.view()->show();
    tile.updateFontSize(); // "No Settings", 11 characters: 11 * s <= 200 at 18
    EXPECT_EQ(tile.tileView()->statusFont().pixelSize(), 18);

    // A resize that moves the label's width (W * 0.5) by less than 2 points
    // keeps the font; one of 2 points or more re-fits it.
    tile.tileView()->setTextMeasurer([](const QString &, const QFont &font) { return 1000.0 / font.pixelSize(); });
    tile.view()->resize(403, 300); // 200 -> 201.5
    EXPECT_EQ(tile.tileView()->statusFont().pixelSize(), 18);
    tile.view()->resize(407, 300); // 201.5 -> 203.5
    EXPECT_EQ(tile.tileView()->statusFont().pixelSize(), 24);
}

// A live tile hands its audio to the delegate only when the channel supports audio, audio is
// enabled and the tile is the selected window.
TEST(VideoTile, LiveAudioReachesTheWindowOnlyFromTheSelectedTileWithAudioOn)
{
    // Counts how many audio frames reach the window-side delegate.
    struct Ear : KLViewControllerDelegate {
        int frames = 0;
        void didReceiveEncodedFrameAudio(const QByteArray &, const AudioInfo &) override { ++frames; }
    };
    // The three bits of mask give all eight combinations: bit 0 is channel support, bit 1 is the
    // audio switch and bit 2 is selection. Only mask 7 should deliver a frame.
    for (int mask = 0; mask < 8; ++mask) {
        const bool supported = mask & 1, enabled = mask & 2, selected = mask & 4;
        auto server = serverWithChannels(1);
        // The third argument of setUp sets the channel's audio capability, which
        // bIsAudioSupported() is checked against below.
        wp::test::setUp(*server->channelAt(0), true, supported);
        KLVideoViewController tile({0, 0, 200, 150}, 0, server, true, tileService());
        Ear ear;
        tile.setViewControllerDelegate(&ear);
        tile.setBAudioEnable(enabled);
        tile.setSelectedWindow(selected);
        EXPECT_EQ(tile.bIsAudioSupported(), supported);
        tile.liveController()->decodedFrameAudio(QByteArray(320, '\0'), AudioInfo{});
        EXPECT_EQ(ear.frames, supported && enabled && selected ? 1 : 0) << "mask " << mask;
    }
}

// A channel with an empty name takes "Camera" and its index plus one: index 2 becomes "Camera 3"
// and index 3 becomes "Camera 4".
TEST(VideoTile, AnUnnamedChannelIsNamedAfterItsSortOrder)
{
    auto server = serverWithChannels(4);
    server->channelAt(2)->setMChannelName(QString());
    KLVideoViewController tile({0, 0, 200, 150}, 2, server, true, tileService());
    EXPECT_EQ(server->channelAt(2)->mChannelName(), QStringLiteral("Camera 3"));

    server->channelAt(3)->setMChannelName(QString());
    // Naming another channel fills in that channel's name, but this live tile stays on channel 2.
    tile.changeChannelName(3);
    EXPECT_EQ(server->channelAt(3)->mChannelName(), QStringLiteral("Camera 4"));
    EXPECT_EQ(tile.channelIndex(), 2);
}

// Each name holds markup, an image tag or an entity; the label must show it as plain text.
TEST(VideoTile, ChannelNamesAreShownAsTheyAreNeverAsMarkup)
{
    for (const QString &name : {QStringLiteral("<b>Gate</b>"), QStringLiteral("<img src=\"file:///etc/hostname\">"),
                               QStringLiteral("Yard &amp; <a href=\"https://example.invalid\">Gate</a>")}) {
        SCOPED_TRACE(name.toStdString());
        auto server = serverWithChannels(1);
        server->channelAt(0)->setMChannelName(name);
        KLVideoViewController tile({0, 0, 400, 300}, 0, server, true, tileService());
        const QLabel *shown = nullptr;
        // The last label whose text equals the raw name is kept. None matches if the tile altered
        // or escaped the name, and the assertion below then stops the case.
        for (const QLabel *label : tile.view()->findChildren<QLabel *>())
            shown = label->text() == name ? label : shown;
        ASSERT_NE(shown, nullptr);
        // Markup would be drawn as its rendering, narrower than the text itself.
        EXPECT_GE(shown->sizeHint().width(), shown->fontMetrics().horizontalAdvance(name));
    }
}

// An alarm shows a red frame for a set time, and a second alarm during that time extends it to the
// second alarm's own full duration.
TEST(VideoTile, TwoAlarmsKeepTheFrameUntilTheLastOneHasRunItsTime)
{
    // Times scaled: 400 ms stands for 2.0 s, the second alarm comes 300 ms after the first.
    KLVideoViewController tile({0, 0, 400, 300}, 0, serverWith(Ready), true, tileService());
    tile.tileView()->setAlarmFrameDuration(400ms);
    tile.view()->show();
    // Letting the event loop run once applies the layout before the frame is measured.
    QCoreApplication::processEvents();
    EXPECT_EQ(frameOf(tile.video_view()), (Rect{2, 2, 396, 273}));

    tile.showAlarmRedFrame();
    EXPECT_TRUE(tile.isAlarmFrameShown());
    // The alarm insets the video view by 10 more on each side: 2 + 10 = 12, 396 − 20 = 376 and 273
    // − 20 = 253.
    EXPECT_EQ(frameOf(tile.video_view()), (Rect{12, 12, 376, 253}));
    // Timers fire in the order they fall due, however slow the machine: the
    // look at 550 ms comes after the first alarm's time is over and before
    // the second one's.
    QElapsedTimer sinceSecond;
    QObject timers; // ends them with the test
    // Fires at 300 ms, while the first alarm still runs, and starts the stopwatch the final check
    // reads.
    QTimer::singleShot(300ms, Qt::PreciseTimer, &timers, [&] {
        tile.showAlarmRedFrame();
        sinceSecond.start();
    });
    std::optional<bool> shownBetween;
    // At 550 ms the first alarm's 400 ms are over but the second one's end at 700 ms is not, so
    // the frame must still be shown.
    QTimer::singleShot(550ms, Qt::PreciseTimer, &timers, [&] { shownBetween = tile.isAlarmFrameShown(); });
    ASSERT_TRUE(wp::test::spinUntil([&] { return shownBetween.has_value(); }));
    EXPECT_TRUE(*shownBetween);
    // Waits up to 3 s for the frame to go, which only the second alarm's timer can do.
    ASSERT_TRUE(wp::test::spinUntil([&] { return !tile.isAlarmFrameShown(); }, 3s));
    // Qt's coarse timers may fire up to 5% early; the first alarm alone would
    // have ended 100 ms after the second.
    EXPECT_GE(sinceSecond.elapsed(), 360);
    EXPECT_EQ(frameOf(tile.video_view()), (Rect{2, 2, 396, 273}));
}

TEST(VideoTile, APlaybackTileMovedToAnotherChannelHearsThatChannelOnly)
{
    auto server = serverWithChannels(4);
    // Channel 0 is set up without audio and channel 3 with it, so the audio flag shows which
    // channel the tile reads.
    wp::test::setUp(*server->channelAt(0), true, false);
    wp::test::setUp(*server->channelAt(3), true, true);
    // A playback tile, given false for the live flag, follows record changes through the
    // ChannelRecordChanges object it is connected to below.
    KLVideoViewController tile({0, 0, 400, 300}, 0, server, false, tileService());
    ChannelRecordChanges changes;
    tile.followChanges(changes);
    EXPECT_FALSE(tile.bIsAudioSupported());

    tile.changeChannelName(3);
    EXPECT_EQ(tile.mainChannel(), server->channelAt(3));
    EXPECT_TRUE(tile.bIsAudioSupported()) << "capabilities re-read for the new channel";
    EXPECT_EQ(tile.cameraStatusView()->mainChannel(), server->channelAt(3));

    // The change is made on the channel only. The tile re-reads it after the record-change signal
    // for channel 3, and not after the signal for channel 0.
    server->channelAt(3)->mCapability()->setAudio(false);
    emit changes.recordChanged(0);
    EXPECT_TRUE(tile.bIsAudioSupported()) << "channel 0 is no longer heard";
    emit changes.recordChanged(3);
    EXPECT_FALSE(tile.bIsAudioSupported());
}

TEST(VideoTile, LaysOutItsViewsFromTheBottomLeft)
{
    QWidget grid;
    grid.resize(800, 600);
    // The frame's y counts from the grid's bottom: in a 600-high grid, a 300-high tile at y 0 has
    // its top at 600 − 0 − 300 = 300 in Qt coordinates.
    KLVideoViewController tile({400, 0, 400, 300}, 0, serverWith(Ready), true, tileService(), &grid);
    EXPECT_EQ(tile.view()->geometry(), QRect(400, 300, 400, 300));
    tile.view()->resize(400, 300);
    grid.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(frameOf(tile.video_view()), (Rect{2, 2, 396, 273}));
    // The status view is a 20-high strip at height − 20, and the video view keeps a 2-unit inset
    // and is 27 shorter than the tile: 300 gives 273 and 200 gives 173.
    EXPECT_EQ(frameOf(tile.cameraStatusView()), (Rect{0, 280, 400, 20}));
    tile.view()->resize(300, 200);
    EXPECT_EQ(frameOf(tile.video_view()), (Rect{2, 2, 296, 173}));
    EXPECT_EQ(frameOf(tile.cameraStatusView()), (Rect{0, 180, 300, 20}));
}

// Once its view has been destroyed with its parent, the tile ignores channel signals and its alarm
// timer.
TEST(VideoTile, ATileWhoseViewWentWithItsContainerHearsNothingMore)
{
    auto server = serverWith(Ready);
    auto grid = std::make_unique<QWidget>();
    KLVideoViewController tile({0, 0, 400, 300}, 0, server, true, tileService(), grid.get());
    ChannelRecordChanges changes;
    tile.followChanges(changes);
    tile.tileView()->setAlarmFrameDuration(50ms);
    tile.showAlarmRedFrame();
    // The grid owns the tile's view, so destroying it leaves the tile holding a null view, as the
    // next check shows.
    grid.reset(); // takes the tile's view along
    EXPECT_EQ(tile.view(), nullptr);
    emit changes.connectionChanged(0);
    emit changes.recordChanged(0);
    emit changes.statusChanged(0);
    // The 50 ms alarm timer would be due within 100 ms, so the wait covers the point where it
    // would have touched the destroyed view.
    ASSERT_TRUE(wp::test::spinUntilTimersDue(100ms)); // the alarm timer is gone too
    EXPECT_FALSE(tile.isStarted());
}
