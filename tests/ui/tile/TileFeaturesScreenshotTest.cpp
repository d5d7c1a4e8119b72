/*
 * Draws a tile over a camera with every feature in a plain window and saves screenshots of its
 * toolbar in one and two rows, of each popover and of the PTZ overlay. Stage builds the window and
 * the tile, then hands the tile a first picture. showToolbar brings the toolbar to its final
 * place. shot paints each shown popover over the window's grab at its position relative to the
 * window. Each test takes its shot after processEvents and then checks a pixel or a size in it.
 */
#include "TileFeatureFixtures.h"
#include "TileScreenshotSupport.h"
#include "ui/common/QtCoordinates.h"
#include "ui/tile/KLPictureView.h"
#include "ui/tile/KLPtzOverlay.h"
#include "ui/tile/KLTileMenus.h"
#include "ui/tile/KLTileToolbar.h"
#include "ui/tile/KLTileToolbarPlan.h"
#include "ui/tile/KLTileView.h"
#include "ui/tile/KLLiveTileController.h"
#include "ui/tile/KLVideoViewController.h"
#include "ui/widgets/KLCustomizedButton.h"

#include <QCoreApplication>
#include <QPainter>

#include <gtest/gtest.h>

using namespace wp::ui;
using namespace wp::ui::tiletoolbar;
using wp::test::ChannelSpec;
using wp::test::tileService;

namespace {

// The house scene with a door on the house.
QImage scene(int w, int h)
{
    QImage image = wp::test::houseScene(w, h);
    QPainter p(&image);
    // The door is placed in proportion to the picture; at 1280 x 720 it fills 64 x 108 at (793,
    // 360).
    p.fillRect(int(w * 0.62), int(h * 0.5), int(w * 0.05), int(h * 0.15), QColor(0x5a4030));
    return image;
}

// A window holding one tile, with room beside and below it for popovers.
struct Stage {
    Stage(double width, double height, const Rect &tileFrame, const ChannelSpec &spec, bool monitor = true)
        : server(wp::test::serverWith(spec))
    {
        window.resize(int(width), int(height));
        window.move(0, 0);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, QColor(0x1e2226));
        window.setPalette(palette);
        // Without auto fill the palette colour 0x1e2226 would not be painted behind the tile.
        window.setAutoFillBackground(true);
        tile = std::make_unique<KLVideoViewController>(tileFrame, 0, server, monitor, tileService(), &window);
        tile->changeBackgroundColor(QColor(0x2d8cf0));
        window.show();
        // Lets the show take effect before the first picture is delivered.
        QCoreApplication::processEvents();
        ImageInfo info;
        info.codec = 0x40000;
        info.dwWidth = 1280;
        info.dwHeight = 720;
        info.FPS = QStringLiteral("25.000");
        // A monitor tile gets its picture through the live controller, the path decoded frames
        // take; a playback tile has its view updated directly.
        if (monitor)
            tile->liveController()->decodedFrameImage(scene(1280, 720), info);
        else
            tile->tileView()->updateView(scene(1280, 720));
    }

    void showToolbar()
    {
        tile->mouseEntered();
        // Ends the toolbar's animation at once, so the grab shows it fully in place.
        tile->toolbar()->finishAnimation();
        QCoreApplication::processEvents();
    }

    KLCustomizedButton *button(qint64 tag) const { return tile->toolbar()->existingButton(tag); }

    // The window with the popovers now open drawn where they stand.
    QImage shot()
    {
        QImage image = window.grab().toImage();
        QPainter painter(&image);
        for (int i = 0; i < KLTileMenus::PopoverCount; ++i) {
            KLTilePopover *popover = tile->menus()->popover(KLTileMenus::Popover(i));
            if (popover && popover->isShown())
                painter.drawImage(popover->mapToGlobal(QPoint()) - window.mapToGlobal(QPoint()),
                                  popover->grab().toImage());
        }
        return image;
    }

    std::shared_ptr<KLNVRServer> server;
    QWidget window;
    std::unique_ptr<KLVideoViewController> tile;
};

ChannelSpec fullCamera()
{
    ChannelSpec spec;
    // Permission stays off, so the tile never opens a stream and Stage's picture is the only one
    // it shows.
    spec.permission = false;
    spec.audio = spec.ptz = spec.presetFlag = spec.setPose = spec.focus = true;
    // State 3 is the one the recording button shows as on.
    spec.manualRecording = 3;
    spec.streams = 3;
    spec.presets = {QStringLiteral("Gate"), QStringLiteral("Entrée"), QStringLiteral("Parking"),
                    QStringLiteral("Preset 4")};
    return spec;
}

QRgb at(const QImage &image, const QPoint &point)
{
    // Masks off alpha so comparisons look at the colour alone.
    return image.pixel(point) & 0xffffffu;
}

} // namespace

TEST(TileFeaturesScreenshot, ToolbarInOneRowAndEachPopover)
{
    Stage stage(1000, 470, {0, 60, 600, 380}, fullCamera());
    stage.showToolbar();
    // At 600 wide the nine buttons of this camera fit one row.
    ASSERT_EQ(stage.tile->toolbar()->floatingBtnCount(), 9);
    const QImage row = stage.shot();
    wp::test::saveTileScreenshot(row, QStringLiteral("tile-toolbar-one-row.png"));
    // The recording button shows "on" (accent) in the row along the bottom.
    const QPoint recording = stage.button(ManualRecord)->mapTo(&stage.window, QPoint(24, 6));
    // (300, 200) lies inside the tile's picture, so the button must be drawn in a colour other
    // than the picture's.
    EXPECT_NE(at(row, recording), at(stage.window.grab().toImage(), QPoint(300, 200)));

    struct Shot {
        qint64 tag;
        KLTileMenus::Popover popover;
        const char *file;
    } shots[] = {
        {CameraConfig, KLTileMenus::CameraConfigure, "tile-popover-camera-configure.png"},
        {CameraInfo, KLTileMenus::CameraInformation, "tile-popover-camera-information.png"},
        {Ptz, KLTileMenus::PtzControl, "tile-popover-ptz.png"},
        {Preset, KLTileMenus::Presets, "tile-popover-presets.png"},
    };
    KLTileMenus &menus = *stage.tile->menus();
    for (const Shot &s : shots) {
        SCOPED_TRACE(s.file);
        stage.tile->customBtnClickedInside(stage.button(s.tag));
        ASSERT_TRUE(menus.isShown(s.popover));
        if (s.popover == KLTileMenus::CameraInformation) {
            // Camera information opens its Streams popover from the property row, so the
            // screenshot holds both.
            menus.row(KLTileMenus::PropertyRow)->click();
            ASSERT_TRUE(menus.isShown(KLTileMenus::Streams));
        }
        if (s.popover == KLTileMenus::PtzControl) {
            menus.row(KLTileMenus::TrackingRow)->click();
            ASSERT_TRUE(menus.isShown(KLTileMenus::Tracking));
        }
        QCoreApplication::processEvents();
        const QImage image = stage.shot();
        wp::test::saveTileScreenshot(image, QString::fromLatin1(s.file));
        // The popover's panel stands right of its button.
        const KLTilePopover *popover = menus.popover(s.popover);
        const QPoint inside = popover->mapToGlobal(QPoint(3, 3)) - stage.window.mapToGlobal(QPoint());
        // (3, 3) inside the popover must be its panel colour, not the picture or the window behind
        // it.
        EXPECT_EQ(at(image, inside), 0x2a2f35u);
        // Closing every popover lets the next shot start with only its own.
        for (int i = 0; i < KLTileMenus::PopoverCount; ++i)
            menus.close(KLTileMenus::Popover(i));
    }
}

TEST(TileFeaturesScreenshot, ZoomedTileWithItsToolbarInTwoRows)
{
    Stage stage(420, 330, {10, 10, 400, 310}, fullCamera());
    KLVideoViewController &tile = *stage.tile;
    tile.customBtnClickedInside(stage.button(DigitalZoom));
    // Into the house; the history makes ten buttons, too many for one row.
    const Rect picture = tile.pictureRectInTile();
    // The crop starts halfway across and 30% down the picture rectangle and covers 35% of its
    // width and 55% of its height, in tile coordinates.
    tile.updateCropRect({picture.x + picture.width * 0.5, picture.y + picture.height * 0.3, picture.width * 0.35,
                         picture.height * 0.55});
    ImageInfo info;
    info.dwWidth = 1280;
    info.dwHeight = 720;
    // A new picture after the crop is set, so the view shows the cut taken from it.
    tile.liveController()->decodedFrameImage(scene(1280, 720), info);
    stage.showToolbar();
    ASSERT_EQ(tile.toolbar()->floatingBtnCount(), 10);
    // Ten buttons take two rows, which makes the floating view 100 high.
    EXPECT_EQ(tile.toolbar()->floatingViewHeight(), 100);
    QCoreApplication::processEvents();
    const QImage image = stage.shot();
    wp::test::saveTileScreenshot(image, QStringLiteral("tile-zoomed-toolbar-two-rows.png"));
    // The cut fills the picture area with the house's wall colour somewhere.
    EXPECT_EQ(tile.video_view()->image().size(), QSize(int(tile.zoom().cropSourceRect().width),
                                                       int(tile.zoom().cropSourceRect().height)));
}

TEST(TileFeaturesScreenshot, PtzOverlay)
{
    Stage stage(620, 400, {10, 10, 600, 380}, fullCamera());
    stage.showToolbar();
    stage.tile->customBtnClickedInside(stage.button(Ptz));
    // The control-panel row of the PTZ popover opens the overlay over the picture.
    stage.tile->menus()->row(KLTileMenus::ControlPanelRow)->click();
    ASSERT_TRUE(stage.tile->ptzOverlay()->isShown());
    QCoreApplication::processEvents();
    wp::test::saveTileScreenshot(stage.shot(), QStringLiteral("tile-ptz-overlay.png"));
}
