/*
 * Tests digital zoom on a video tile controller: turning zoom on from the toolbar, measuring crop
 * selections against the letter-boxed picture, cutting the shown picture, walking the undo and
 * redo history, and how zoom interacts with click-and-go and a forced end. Each test builds a 404
 * x 427 tile whose picture view is 400 x 400 at (2, 2), so the `inTile` helpers can shift view
 * points into tile points. Pictures come in through `tileView()->updateView` or
 * `liveController()->decodedFrameImage`. Toolbar clicks then drive the tile, and the checks read
 * toolbar tags, `getMouseAction` codes and the shown image.
 */
#include "GeometryPrinting.h"
#include "TileFeatureFixtures.h"
#include "ui/common/QtCoordinates.h"
#include "ui/common/UiImageLibrary.h"
#include "ui/tile/KLCameraStatusView.h"
#include "ui/tile/KLCropFrame.h"
#include "ui/tile/KLPictureView.h"
#include "ui/tile/KLTileMenus.h"
#include "ui/tile/KLTileToolbar.h"
#include "ui/tile/KLTileToolbarPlan.h"
#include "ui/tile/KLTileView.h"
#include "ui/tile/KLLiveTileController.h"
#include "ui/tile/KLVideoViewController.h"
#include "ui/widgets/KLCustomizedButton.h"

#include <gtest/gtest.h>

using namespace wp::ui;
using namespace wp::ui::tiletoolbar;
using wp::test::ChannelSpec;
using wp::test::RecordingDelegate;
using wp::test::click;
using wp::test::serverWith;
using wp::test::tileService;

namespace {

// A tile whose picture view is 400 x 400 at (2, 2).
constexpr double kTileW = 404, kTileH = 427;

// Red rises with x and green with y, so nearly every pixel differs and a cut taken from the wrong
// offset fails the image comparison; `std::max(1, ...)` keeps a one-pixel side from dividing by
// zero.
QImage gradientPicture(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x * 255 / std::max(1, w - 1), y * 255 / std::max(1, h - 1), 90));
    return image;
}

// A point of the picture view in the tile.
Point inTile(double x, double y)
{
    // Adds the picture view's (2, 2) origin in the tile.
    return {x + 2, y + 2};
}

// Only the origin moves; the size stays the same.
Rect inTile(const Rect &r)
{
    return {r.x + 2, r.y + 2, r.width, r.height};
}

} // namespace

TEST(TileZoom, TheToolbarWalksAZoomHistoryOverThePlaybackPicture)
{
    RecordingDelegate delegate;
    KLVideoViewController tile({0, 0, kTileW, kTileH}, 0, serverWith({}), false, tileService());
    tile.setViewControllerDelegate(&delegate);
    tile.view()->show();
    // The offsets in `inTile` and every expected rectangle below depend on this frame.
    ASSERT_EQ(frameOf(tile.video_view()), (Rect{2, 2, 400, 400}));
    ASSERT_EQ(tile.toolbar()->tags(), (std::vector<qint64>{SnapShot, DigitalZoom}));
    tile.tileView()->updateView(gradientPicture(640, 480));

    EXPECT_EQ(tile.getMouseAction(inTile(200, 200)), 0);
    click(tile, DigitalZoom);
    EXPECT_TRUE(tile.bIsCropEnable());
    EXPECT_EQ(delegate.cropModeNotices, 1);
    EXPECT_EQ(tile.cameraStatusView()->bDigitalZoom(), 1);
    EXPECT_EQ(tile.getMouseAction(inTile(200, 200)), 2);
    EXPECT_EQ(tile.getMouseAction(inTile(200, 20)), 1) << "the letter-box band";
    // Worked example: 640 x 480 fitted into 400 x 400 scales by 400 / 640 = 0.625, giving 400 x
    // 300, centred with (400 - 300) / 2 = 50 above it, plus the 2-point view offset, so y = 52.
    EXPECT_EQ(tile.pictureRectInTile(), (Rect{2, 52, 400, 300}));

    // The selection is measured where the picture is drawn in the tile.
    tile.updateCropRect(inTile({100, 100, 200, 150}));
    // The view selection (100, 100, 200, 150) lies 50 below the picture's top, so it is (100, 50,
    // 200, 150) on the drawn picture; dividing by 0.625 gives (160, 80, 320, 240).
    EXPECT_EQ(tile.zoom().cropSourceRect(), (Rect{160, 80, 320, 240}));
    EXPECT_EQ(tile.toolbar()->tags(), (std::vector<qint64>{SnapShot, ClearZoom, UndoZoom}));
    // The playback picture is cut at once.
    EXPECT_EQ(tile.video_view()->image().size(), QSize(320, 240));
    // The expected copy starts at row 480 - 80 - 240 = 160, so the source rectangle's y of 80
    // counts up from the picture's bottom edge.
    EXPECT_EQ(tile.video_view()->image(), gradientPicture(640, 480).copy(160, 480 - 80 - 240, 320, 240));

    // This selection covers the whole drawn picture. The history now holds the whole picture at
    // index 0 plus two rectangles, and the newest one is shown.
    tile.updateCropRect(inTile({0, 50, 400, 300}));
    EXPECT_EQ(tile.zoom().currentCropIndex(), 2);
    click(tile, UndoZoom);
    click(tile, UndoZoom);
    EXPECT_EQ(tile.zoom().currentCropIndex(), 0);
    EXPECT_EQ(tile.toolbar()->tags(), (std::vector<qint64>{SnapShot, ClearZoom, RedoZoom}));
    // Index 0 is the whole picture, so the uncut 640 x 480 frame is shown again.
    EXPECT_EQ(tile.video_view()->image().size(), QSize(640, 480));
    click(tile, RedoZoom);
    // Index 1 of a three-entry history has steps both ways, so undo and redo are both offered.
    EXPECT_EQ(tile.toolbar()->tags(), (std::vector<qint64>{SnapShot, ClearZoom, UndoZoom, RedoZoom}));

    // Clear brings the switch back, zoom still on; a snapshot takes what is shown.
    click(tile, ClearZoom);
    // Clearing empties the history, which brings the zoom switch back in place of the history
    // buttons.
    EXPECT_EQ(tile.toolbar()->tags(), (std::vector<qint64>{SnapShot, DigitalZoom}));
    EXPECT_TRUE(tile.bIsCropEnable());
    EXPECT_EQ(tile.video_view()->image().size(), QSize(640, 480));

    // Switched off with the toolbar.
    click(tile, DigitalZoom);
    EXPECT_FALSE(tile.bIsCropEnable());
    EXPECT_EQ(tile.cameraStatusView()->bDigitalZoom(), 0);
    // The count stays at 1, so turning zoom off sends the delegate no further crop-mode notice.
    EXPECT_EQ(delegate.cropModeNotices, 1);
}

TEST(TileZoom, AFourByFourPictureIsCutToExactPixels)
{
    KLVideoViewController tile({0, 0, kTileW, kTileH}, 0, serverWith({}), false, tileService());
    tile.view()->show();
    QImage small(4, 4, QImage::Format_RGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            small.setPixel(x, y, qRgb(x * 60, y * 60, 200));
    // A square picture fills the 400 x 400 view with no letter-box band, so each picture pixel
    // covers 100 x 100 points.
    tile.tileView()->updateView(small);
    click(tile, DigitalZoom);
    // Drawn 400 x 400: a quarter of the view is one picture pixel.
    tile.updateCropRect(inTile({100, 100, 200, 200}));
    // (100, 100, 200, 200) / 100 = (1, 1, 2, 2); counted from the bottom, y is 4 - 1 - 2 = 1,
    // which is the same row.
    ASSERT_EQ(tile.zoom().cropSourceRect(), (Rect{1, 1, 2, 2}));
    const QImage shown = tile.video_view()->image();
    ASSERT_EQ(shown.size(), QSize(2, 2));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(shown.pixel(x, y), small.pixel(x + 1, y + 1)) << x << ", " << y;
}

TEST(TileZoom, ForcedEndShowsThePlaceholderUntilTheNextPicture)
{
    ChannelSpec spec;
    spec.ptz = spec.setPose = true;
    KLVideoViewController tile({0, 0, kTileW, kTileH}, 0, serverWith(spec), true, tileService());
    tile.view()->show();
    ImageInfo info;
    info.dwWidth = 640;
    info.dwHeight = 480;
    // Feeds a decoded frame the way live playback does, before any zoom.
    tile.liveController()->decodedFrameImage(gradientPicture(640, 480), info);
    KLCheckMarkView *clickGo = tile.menus()->checkMark(KLTileMenus::ClickGoRow);
    EXPECT_EQ(tile.getMouseAction(inTile(200, 200)), 3);
    EXPECT_EQ(clickGo->imageName(), QStringLiteral("checked_ok.png"));

    click(tile, DigitalZoom);
    // Turning zoom on changes the click-and-go mark from checked_ok to checked.
    EXPECT_EQ(clickGo->imageName(), QStringLiteral("checked.png"));
    EXPECT_EQ(tile.getMouseAction(inTile(200, 200)), 2);
    tile.drawCropFrame({10, 20, 30, 40});
    EXPECT_FALSE(tile.tileView()->cropFrameView()->isHidden());
    // The crop frame takes the given rectangle as it is, in tile coordinates.
    EXPECT_EQ(frameOf(tile.tileView()->cropFrameView()), (Rect{10, 20, 30, 40}));
    tile.hideCropFrame();
    EXPECT_TRUE(tile.tileView()->cropFrameView()->isHidden());
    tile.updateCropRect(inTile({100, 100, 200, 150}));
    ASSERT_TRUE(tile.zoom().isZoomed());
    // Live tiles cut the next picture.
    tile.liveController()->decodedFrameImage(gradientPicture(640, 480), info);
    // On a live tile the cut is applied to the next decoded frame.
    EXPECT_EQ(tile.video_view()->image().size(), QSize(320, 240));

    // A forced end clears the history, shows the library's "screen" image, resets the status view
    // and the button state, and restores the full toolbar and the click-and-go mark.
    tile.forceDisableCropMode();
    EXPECT_FALSE(tile.bIsCropEnable());
    EXPECT_TRUE(tile.zoom().cropRectHistoricalArray().empty());
    EXPECT_EQ(tile.video_view()->image(), UiImageLibrary::image(QStringLiteral("screen")));
    EXPECT_EQ(tile.cameraStatusView()->bDigitalZoom(), 0);
    EXPECT_EQ(tile.toolbar()->existingButton(DigitalZoom)->buttonState(), 0);
    EXPECT_EQ(tile.toolbar()->tags(), (std::vector<qint64>{SnapShot, DigitalZoom, InstantPlayback, CameraConfig,
                                                           CameraInfo, Ptz}));
    EXPECT_EQ(clickGo->imageName(), QStringLiteral("checked_ok.png"));
    // The placeholder is no picture: nothing to zoom into or click at.
    EXPECT_EQ(tile.getMouseAction(inTile(200, 200)), 1);
    tile.liveController()->decodedFrameImage(gradientPicture(640, 480), info);
    // The next decoded frame replaces the placeholder at full size, and the pointer action returns
    // to its pre-zoom value.
    EXPECT_EQ(tile.video_view()->image().size(), QSize(640, 480));
    EXPECT_EQ(tile.getMouseAction(inTile(200, 200)), 3);
}

TEST(TileZoom, ClickGoRowEndsZoomAndCapabilityUpdatesKeepTheSuspension)
{
    ChannelSpec spec;
    spec.ptz = spec.setPose = true;
    auto server = serverWith(spec);
    KLVideoViewController tile({0, 0, kTileW, kTileH}, 0, server, true, tileService());
    tile.view()->show();
    tile.tileView()->updateView(gradientPicture(640, 480));
    KLCheckMarkView *clickGo = tile.menus()->checkMark(KLTileMenus::ClickGoRow);

    click(tile, DigitalZoom);
    tile.updateCropRect(inTile({100, 100, 200, 150}));
    // A status change rebuilds everything; zoom keeps click-and-go suspended.
    server->channelAt(0)->setMManualRecordingStatus(2);
    // Rebuilds the toolbar after the status change; ManualRecord now comes first, while the zoom
    // buttons and the click-and-go suspension stay.
    tile.updateFloatingBtns();
    EXPECT_FALSE(tile.bClickGoEnable());
    EXPECT_EQ(clickGo->imageName(), QStringLiteral("checked.png"));
    EXPECT_EQ(tile.getMouseAction(inTile(200, 200)), 2);
    EXPECT_EQ(tile.toolbar()->tags(), (std::vector<qint64>{ManualRecord, SnapShot, ClearZoom, UndoZoom,
                                                           InstantPlayback, CameraConfig, CameraInfo, Ptz}));

    // "Click Go" ends zoom first.
    tile.menus()->row(KLTileMenus::ClickGoRow)->click();
    EXPECT_FALSE(tile.bIsCropEnable());
    EXPECT_FALSE(tile.zoom().isZoomed());
    EXPECT_TRUE(tile.bClickGoEnable());
    EXPECT_FALSE(tile.bTempDisableClickGo());
    EXPECT_EQ(clickGo->imageName(), QStringLiteral("checked_ok.png"));
    // Index 2 follows ManualRecord and SnapShot, where the zoom switch sits again.
    EXPECT_EQ(tile.toolbar()->tags()[2], DigitalZoom);

    // And switches it off again; zoom then suspends nothing.
    tile.menus()->row(KLTileMenus::ClickGoRow)->click();
    EXPECT_FALSE(tile.bClickGoEnable());
    EXPECT_EQ(clickGo->imageName(), QStringLiteral("checkbox.png"));
    click(tile, DigitalZoom);
    // With click-and-go off, switching zoom leaves the mark unchanged.
    EXPECT_EQ(clickGo->imageName(), QStringLiteral("checkbox.png"));
    click(tile, DigitalZoom);
    EXPECT_FALSE(tile.bClickGoEnable());
}

TEST(TileZoom, NoPictureYetMeansNoZoomAndNoPointerAction)
{
    ChannelSpec spec;
    spec.ptz = spec.setPose = true;
    KLVideoViewController tile({0, 0, kTileW, kTileH}, 0, serverWith(spec), true, tileService());
    tile.view()->show();
    EXPECT_EQ(tile.getMouseAction(inTile(200, 200)), 1);
    // Before any picture arrives, the drawn picture area is empty.
    EXPECT_TRUE(tile.pictureRectInTile().isEmpty());
    click(tile, DigitalZoom);
    EXPECT_EQ(tile.getMouseAction(inTile(200, 200)), 1);
    tile.updateCropRect(inTile({100, 100, 200, 150}));
    // With nothing drawn, the selection is ignored: the history stays empty and the zoom switch is
    // not replaced.
    EXPECT_TRUE(tile.zoom().cropRectHistoricalArray().empty());
    EXPECT_EQ(tile.toolbar()->tags()[1], DigitalZoom);
}
