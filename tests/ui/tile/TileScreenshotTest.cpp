/*
 * Renders tiles and toolbar buttons into widgets, grabs them as images and saves each through
 * saveTileScreenshot, checking a few texts, pixels and button images along the way. The first test
 * lays out four live tiles of one three-channel server in a 960 by 600 grid, feeds a decoded scene
 * to two of them and puts the alarm frame on one. The second draws each button strip in six
 * states, one strip per row, and labels the rows on the grabbed image.
 */
#include "TileFixtures.h"
#include "TileScreenshotSupport.h"
#include "ui/common/QtCoordinates.h"
#include "ui/common/UiImageLibrary.h"
#include "ui/tile/KLLiveTileController.h"
#include "ui/tile/KLVideoViewController.h"
#include "ui/widgets/KLCustomizedButton.h"

#include <QCoreApplication>
#include <QPainter>

#include <gtest/gtest.h>

using namespace wp::ui;
using wp::test::tileService;

TEST(TileScreenshot, LiveTilesWithPictureIconsAndAlarmFrame)
{
    // Channel 0 is fully set up, channel 1 only by setUp and channel 2 not at all, so each tile
    // has something different to show.
    auto server = wp::test::serverWithChannels(3);
    auto live = server->channelAt(0);
    wp::test::setUp(*live, true, true);
    live->mCapability()->setPtz(true);
    PTZCapbility ptz;
    ptz.continuousMove = true;
    live->setMPTZCapbility(ptz);
    live->setMEventTriggerStatus(0x3);
    live->setMRecordingStatus(0x5);
    wp::test::setUp(*server->channelAt(1), true);

    QWidget grid;
    grid.resize(960, 600);
    QPalette palette = grid.palette();
    palette.setColor(QPalette::Window, QColor(0x1e2226));
    grid.setPalette(palette);
    grid.setAutoFillBackground(true);
    // Rectangles count y up from the grid's bottom, so the two picture tiles (y 300) fill the top
    // half of the grab and the channel 1 and 2 tiles fill the bottom half.
    KLVideoViewController picture({0, 300, 480, 300}, 0, server, true, tileService(), &grid);
    KLVideoViewController alarmed({480, 300, 480, 300}, 0, server, true, tileService(), &grid);
    KLVideoViewController connecting({0, 0, 480, 300}, 1, server, true, tileService(), &grid);
    KLVideoViewController empty({480, 0, 480, 300}, 2, server, true, tileService(), &grid);
    picture.changeBackgroundColor(QColor(0x2d8cf0)); // the selected tile
    ImageInfo info;
    info.codec = 0x40000;
    info.dwWidth = 1280;
    info.dwHeight = 720;
    info.FPS = QStringLiteral("25.000");
    grid.show();
    QCoreApplication::processEvents();
    // Both picture tiles get the same 1280 by 720 scene through their live controllers; only the
    // selected one shows stream information.
    for (KLVideoViewController *tile : {&picture, &alarmed}) {
        tile->setBShowStreamInfo(tile == &picture);
        tile->liveController()->decodedFrameImage(wp::test::houseScene(1280, 720), info);
    }
    alarmed.showAlarmRedFrame();
    QCoreApplication::processEvents();

    // The channel 2 tile, which setUp never touched, reads "No Settings"; the channel 1 tile's
    // text is not checked.
    EXPECT_EQ(picture.statusText(), QString());
    EXPECT_EQ(empty.statusText(), QStringLiteral("No Settings"));
    const QImage shot = grid.grab().toImage();
    wp::test::saveTileScreenshot(shot, QStringLiteral("live-tiles.png"));
    // The alarm frame is red at the picture's edge, the picture inside it.
    EXPECT_EQ(shot.pixel(480 + 6, 150) & 0xffffffu, 0xff0000u);
}

TEST(TileScreenshot, ToolbarButtonsInEveryState)
{
    struct Strip {
        const char *name;
        int frames, width, height;
    } strips[] = {
        {"monitor", 4, 49, 44},   {"playback", 4, 49, 44},     {"FullScreen", 3, 40, 38},
        {"1ch", 4, 40, 38},       {"4ch", 4, 40, 38},          {"6ch", 4, 40, 38},
        {"8ch", 4, 40, 38},       {"9ch", 4, 40, 38},          {"10ch", 4, 40, 38},
        {"12ch", 4, 40, 38},      {"16ch", 4, 40, 38},         {"Sequential", 6, 26, 38},
        {"SequentialSelect", 6, 14, 38}, {"Options", 4, 40, 38}, {"Notification", 3, 38, 38},
        {"about", 4, 40, 38},     {"logout", 4, 40, 38},       {"ManualRecord", 3, 48, 48},
        {"Audio", 3, 48, 48},     {"SnapShot", 3, 48, 48},     {"Digital Zoom", 3, 48, 48},
        {"ClearDGZ", 3, 48, 48},  {"UndoDGZ", 3, 48, 48},      {"RedoDGZ", 3, 48, 48},
        {"Instant Playback", 3, 48, 48}, {"Camera Config", 3, 48, 48}, {"Camera Info", 3, 48, 48},
        {"PTZ", 3, 48, 48},       {"Preset", 3, 48, 48},
    };
    const int rowHeight = 54, columnWidth = 56, left = 130;
    QWidget panel;
    panel.resize(left + 6 * columnWidth, int(std::size(strips)) * rowHeight);
    QPalette palette = panel.palette();
    palette.setColor(QPalette::Window, QColor(0x2a2f35));
    panel.setPalette(palette);
    panel.setAutoFillBackground(true);
    std::vector<std::unique_ptr<KLCustomizedButton>> buttons;
    for (std::size_t i = 0; i < std::size(strips); ++i) {
        const Strip &s = strips[i];
        // Button rectangles count y up while the labels below are drawn top down, so row i is
        // placed from the bottom. With 29 rows the panel is 1566 high; "monitor" (i 0, 44 high)
        // gets y = 1566 - 54 + 5 = 1517, which is 5 to 49 from the top, beside its label.
        const double y = panel.height() - double(i + 1) * rowHeight + (rowHeight - s.height) / 2.0;
        // All six states are shown even for strips with three or four frames, and each must still
        // give a non-null current image.
        for (int state = 0; state < 6; ++state) {
            auto button = std::make_unique<KLCustomizedButton>(
                Rect{double(left + state * columnWidth), y, double(s.width), double(s.height)},
                QString::fromLatin1(s.name), s.frames, 2, &panel);
            button->changeButtonStateTo(state);
            EXPECT_FALSE(button->currentImage().isNull()) << s.name;
            buttons.push_back(std::move(button));
        }
    }
    QImage shot = panel.grab().toImage();
    // Labels are painted on the grabbed image, not in the panel, and the painter ends before the
    // image is saved.
    QPainter painter(&shot);
    painter.setPen(QColor(0xe6e9ed));
    for (std::size_t i = 0; i < std::size(strips); ++i)
        painter.drawText(QRect(6, int(i) * rowHeight, left - 10, rowHeight), Qt::AlignVCenter,
                         QString::fromLatin1(strips[i].name));
    painter.end();
    wp::test::saveTileScreenshot(shot, QStringLiteral("toolbar-buttons.png"));
}
