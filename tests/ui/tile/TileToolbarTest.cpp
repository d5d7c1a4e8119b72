/*
 * Tests the tile that KLVideoViewController builds over servers made by serverWith from a
 * ChannelSpec: which toolbar buttons it makes and where, how the toolbar follows the pointer, the
 * PTZ overlay, the popover menus and their placement, the title, manual recording, and the
 * commands that reach a RecordingDelegate or FakeBrowser. Most tests drive the tile through its
 * own methods such as mouseEntered, mouseExited, click and row clicks; the last sends real pointer
 * events through a window. Rects read with frameOf count y up from the parent's bottom, so the
 * upper wrapped row, the top menu row and the up arrow have the largest y.
 */
#include "GeometryPrinting.h"
#include "TileFeatureFixtures.h"
#include "ui/common/ChannelRecordChanges.h"
#include "ui/common/QtCoordinates.h"
#include "service/dataservice/KLURLOpener.h"
#include "ui/tile/KLBackgroundView.h"
#include "ui/tile/KLCameraCommands.h"
#include "ui/tile/KLCameraStatusView.h"
#include "ui/tile/KLPictureView.h"
#include "ui/tile/KLPtzOverlay.h"
#include "ui/tile/KLTileMenus.h"
#include "ui/tile/KLTilePopover.h"
#include "ui/tile/KLTileToolbar.h"
#include "ui/tile/KLTileToolbarPlan.h"
#include "ui/tile/KLTileView.h"
#include "ui/tile/KLLiveTileController.h"
#include "ui/tile/KLVideoViewController.h"
#include "ui/widgets/ElidedLabel.h"
#include "ui/widgets/KLCustomizedButton.h"

#include <QCoreApplication>
#include <QCursor>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>

using namespace wp::ui;
using namespace wp::ui::tiletoolbar;
using wp::test::ChannelSpec;
using wp::test::click;
using wp::test::FakeBrowser;
using wp::test::RecordingDelegate;
using wp::test::serverWith;
using wp::test::tileService;

namespace {

// The toolbar's tags in shown order; the cases compare whole vectors, so order counts as much as
// presence.
std::vector<qint64> tagsOf(const KLVideoViewController &tile)
{
    return tile.toolbar()->tags();
}

// A plain fill: the snapshot checks look only at its size.
QImage picture(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return image;
}

// The toolbar buttons that open a popover, with the popover each opens.
const std::pair<qint64, KLTileMenus::Popover> kPopoverButtons[] = {{CameraConfig, KLTileMenus::CameraConfigure},
                                                                   {CameraInfo, KLTileMenus::CameraInformation},
                                                                   {Ptz, KLTileMenus::PtzControl},
                                                                   {Preset, KLTileMenus::Presets}};

} // namespace

TEST(TileToolbar, ButtonsFollowTheTileAndItsChannel)
{
    const ChannelSpec plain;
    ChannelSpec everything;
    everything.audio = everything.ptz = everything.presetFlag = true;
    everything.presets = {QStringLiteral("Gate")};
    everything.manualRecording = 3;
    ChannelSpec noPresets = everything;
    noPresets.presets.clear();
    ChannelSpec presetsWithoutFlag = everything;
    presetsWithoutFlag.presetFlag = false;
    ChannelSpec notSetUp = everything;
    notSetUp.setUp = false;
    // In these specs manualRecording 3 records and shows the button in state 3, 2 offers it while
    // off (state 0), and 1 does not offer it (no button), as the cases and the status-change test
    // show.
    ChannelSpec recordingOffered;
    recordingOffered.manualRecording = 2;
    ChannelSpec recordingNotOffered;
    recordingNotOffered.manualRecording = 1;

    // cropBegin is the place of DigitalZoom in tags wherever it appears: 3 for "everything"
    // (ManualRecord, Audio and SnapShot come before it), 1 for the plain camera, and 0 in the
    // no-camera case, which has none.
    struct Case {
        const char *what;
        ChannelSpec spec;
        bool monitor, orvo;
        std::vector<qint64> tags;
        qint64 cropBegin;
    } cases[] = {
        {"plain camera", plain, true, true, {SnapShot, DigitalZoom, InstantPlayback, CameraConfig, CameraInfo}, 1},
        {"not Orvo: no instant playback", plain, true, false, {SnapShot, DigitalZoom, CameraConfig, CameraInfo}, 1},
        {"everything",
         everything,
         true,
         true,
         {ManualRecord, Audio, SnapShot, DigitalZoom, InstantPlayback, CameraConfig, CameraInfo, Ptz, Preset},
         3},
        {"PTZ without presets", noPresets, true, true,
         {ManualRecord, Audio, SnapShot, DigitalZoom, InstantPlayback, CameraConfig, CameraInfo, Ptz}, 3},
        {"presets the camera does not offer", presetsWithoutFlag, true, true,
         {ManualRecord, Audio, SnapShot, DigitalZoom, InstantPlayback, CameraConfig, CameraInfo, Ptz}, 3},
        {"playback tile", everything, false, true, {Audio, SnapShot, DigitalZoom}, 2},
        // No camera: nothing that set-up gates; presets are not gated by it.
        {"no camera", notSetUp, true, true, {Preset}, 0},
        {"manual recording offered, off", recordingOffered, true, false,
         {ManualRecord, SnapShot, DigitalZoom, CameraConfig, CameraInfo}, 2},
        {"manual recording not offered", recordingNotOffered, true, false,
         {SnapShot, DigitalZoom, CameraConfig, CameraInfo}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The second argument of serverWith chooses Orvo, and only the Orvo cases get
        // InstantPlayback; the fourth argument is true for a live tile and false for the playback
        // tile.
        KLVideoViewController tile({0, 0, 600, 400}, 0, serverWith(c.spec, c.orvo), c.monitor, tileService());
        EXPECT_EQ(tagsOf(tile), c.tags);
        EXPECT_EQ(tile.toolbar()->cropBtnBeginIndex(), c.cropBegin);
        if (KLCustomizedButton *recording = tile.toolbar()->existingButton(ManualRecord)) {
            // The button exists only when the channel offers it; it shows 3 while the channel
            // records and 0 otherwise.
            EXPECT_EQ(recording->buttonState(), c.spec.manualRecording == 3 ? 3 : 0);
        }
        // Every listed button is shown in the toolbar, in one row at 600 points.
        for (std::size_t i = 0; i < c.tags.size(); ++i) {
            KLCustomizedButton *button = tile.toolbar()->existingButton(c.tags[i]);
            ASSERT_NE(button, nullptr);
            EXPECT_FALSE(button->isHidden());
            // One row of 48-point buttons 54 apart from x 6: the ninth in "everything" sits at 6 +
            // 8 × 54 = 438 and ends at 486, inside 600.
            EXPECT_EQ(frameOf(button), (Rect{6 + 54.0 * double(i), 1, 48, 48}));
        }
    }
}

// The recorder's word on manual recording comes as a status change of the
// channel, as the window reports it: the button follows the channel the
// tile shows, and goes when the camera no longer offers it.
TEST(TileToolbar, TheManualRecordingButtonFollowsTheChannelsStatusChanges)
{
    ChannelSpec spec;
    spec.manualRecording = 3;
    auto server = serverWith(spec);
    KLVideoViewController tile({0, 0, 600, 400}, 0, server, true, tileService());
    ChannelRecordChanges changes;
    // The tile hears the statusChanged signals below only through this link to changes.
    tile.followChanges(changes);
    const auto recordingButton = [&] { return tile.toolbar()->existingButton(ManualRecord); };
    ASSERT_NE(recordingButton(), nullptr);
    ASSERT_EQ(recordingButton()->buttonState(), 3);

    // Each step writes channel 0's status, then reports a change for changedChannel; shownState is
    // what the tile holds afterwards.
    const struct {
        const char *what;
        int status;
        qint64 changedChannel;
        qint64 shownState;
        int buttonState; // -1: not in the toolbar
    } steps[] = {
        {"another channel's change", 2, 1, 3, 3},
        {"recording stopped", 2, 0, 2, 0},
        {"recording again", 3, 0, 3, 3},
        {"no longer offered", 1, 0, 1, -1},
        {"offered again", 2, 0, 2, 0},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.what);
        // The status is written before the signal, so the tile finds the new value when it reacts.
        // The first step writes 2 but names channel 1, and the tile keeps 3: it rereads only for
        // its own channel.
        server->channelAt(0)->setMManualRecordingStatus(step.status);
        emit changes.statusChanged(step.changedChannel);
        EXPECT_EQ(tile.nManualRecordingState(), step.shownState);
        const std::vector<qint64> shown = tile.toolbar()->tags();
        // ManualRecord appears once or not at all; with status 1 it leaves the toolbar, and with 2
        // it comes back in state 0.
        EXPECT_EQ(std::count(shown.begin(), shown.end(), qint64(ManualRecord)), step.buttonState < 0 ? 0 : 1);
        if (step.buttonState >= 0) {
            ASSERT_NE(recordingButton(), nullptr);
            EXPECT_EQ(recordingButton()->buttonState(), step.buttonState);
        }
    }
}

TEST(TileToolbar, RebuildsWithTheChannelAndWrapsOnNarrowTiles)
{
    ChannelSpec spec;
    spec.audio = spec.ptz = spec.presetFlag = true;
    spec.manualRecording = 3;
    auto server = serverWith(spec);
    KLVideoViewController tile({0, 0, 600, 400}, 0, server, true, tileService());
    tile.view()->show();
    // Eight, as in the "PTZ without presets" case: there is no Preset button while the preset list
    // is empty.
    ASSERT_EQ(tile.toolbar()->floatingBtnCount(), 8);
    KLCustomizedButton *audio = tile.toolbar()->existingButton(Audio);
    // Set by hand so the checks below can see that the rebuild keeps this very button and its
    // state.
    audio->changeButtonStateTo(3);

    // The first preset list adds the preset button on the next rebuild; the
    // buttons made before are kept with their state.
    server->channelAt(0)->setPresetArray({QStringLiteral("Gate"), QStringLiteral("Door")});
    // Updates the tile's preset list and menus, but the toolbar keeps eight buttons until
    // updateFloatingBtns rebuilds it.
    tile.updateChannelCapibility();
    EXPECT_EQ(tile.toolbar()->floatingBtnCount(), 8) << "the menus follow, the toolbar waits";
    tile.updateFloatingBtns();
    EXPECT_EQ(tagsOf(tile).back(), Preset);
    // Same pointer: the rebuild reuses the button it made before.
    EXPECT_EQ(tile.toolbar()->existingButton(Audio), audio);
    EXPECT_EQ(audio->buttonState(), 3);
    EXPECT_EQ(tile.presetArray(), (QStringList{QStringLiteral("Gate"), QStringLiteral("Door")}));

    // Nine buttons at 400 points: seven in the bottom row, two on top.
    tile.view()->resize(400, 300);
    // At 400 points seven buttons fit in a row: the seventh ends at 6 + 6 × 54 + 48 = 378, and an
    // eighth would end at 432. The first two of nine go in the upper row (y 51, one 50-point row
    // up), and SnapShot starts the lower row at x 6, y 1.
    EXPECT_EQ(frameOf(tile.toolbar()->existingButton(ManualRecord)), (Rect{6, 51, 48, 48}));
    EXPECT_EQ(frameOf(tile.toolbar()->existingButton(SnapShot)), (Rect{6, 1, 48, 48}));
    // The floating view takes the tile's width and the height of two 50-point rows.
    EXPECT_EQ(tile.toolbar()->floatingViewWidth(), 400);
    EXPECT_EQ(tile.toolbar()->floatingViewHeight(), 100);
    // Too narrow for a column: the layout stays.
    tile.view()->resize(50, 300);
    // At 50 points not even one 48-point button from x 6 fits (it would end at 54), so the
    // 400-point layout and height are kept.
    EXPECT_EQ(frameOf(tile.toolbar()->existingButton(SnapShot)), (Rect{6, 1, 48, 48}));
    EXPECT_EQ(tile.toolbar()->floatingViewHeight(), 100);

    // The camera goes, and its presets with it.
    server->channelAt(0)->resetChannelInfo();
    // After the camera reset the rebuild leaves no tags, not even Preset; the button objects
    // remain, but hidden.
    tile.updateFloatingBtns();
    EXPECT_TRUE(tagsOf(tile).empty());
    EXPECT_TRUE(tile.toolbar()->existingButton(SnapShot)->isHidden());
}

TEST(TileToolbar, ShowsWhileThePointerIsOverTheTile)
{
    KLVideoViewController tile({0, 0, 480, 300}, 0, serverWith({}), true, tileService());
    tile.view()->show();
    KLTileToolbar &toolbar = *tile.toolbar();
    // The buttons' parent is the floating view that moves and hides, and it starts hidden.
    QWidget *floating = tile.toolbar()->existingButton(SnapShot)->parentWidget();
    ASSERT_TRUE(floating->isHidden());

    // A real enter event: the toolbar rises from below the tile's bottom edge.
    QEvent enter(QEvent::Enter);
    // Sent straight to the view rather than through mouseEntered, so the view's own event handling
    // is what brings the toolbar.
    QCoreApplication::sendEvent(tile.view(), &enter);
    EXPECT_FALSE(toolbar.isHidden());
    EXPECT_TRUE(toolbar.isAnimating());
    EXPECT_FALSE(floating->isHidden());
    // Since y counts up, -50 puts the 50-point view just below the tile's bottom edge. After
    // finishAnimation it sits at y 5 with no graphics effect left on it.
    EXPECT_EQ(frameOf(floating), (Rect{4, -50, toolbar.floatingViewWidth(), 50}));
    toolbar.finishAnimation();
    EXPECT_EQ(frameOf(floating), (Rect{4, 5, toolbar.floatingViewWidth(), 50}));
    EXPECT_EQ(floating->graphicsEffect(), nullptr);

    // Leaving onto something over the tile keeps the toolbar and swallows the
    // enter that follows.
    tile.mouseExited({100, 100});
    EXPECT_TRUE(tile.bSkipOnce());
    EXPECT_FALSE(toolbar.isHidden());
    tile.mouseExited({100, 100}); // still shown: the exit is checked again
    EXPECT_FALSE(toolbar.isHidden());

    // Leaving the tile hides it; the edges count as outside.
    for (Point outside : {Point{-1, 100}, Point{480, 100}, Point{100, 0}, Point{100, 300}}) {
        // For a 480 by 300 tile, x -1 and 480 and y 0 and 300 all count as outside. The toolbar
        // reports hidden at once, but its floating view hides only when the animation ends. A real
        // exit clears bSkipOnce, and mouseEntered brings the toolbar back for the next point.
        tile.mouseExited(outside);
        EXPECT_TRUE(toolbar.isHidden());
        toolbar.finishAnimation();
        EXPECT_TRUE(floating->isHidden());
        EXPECT_FALSE(tile.bSkipOnce());
        tile.mouseEntered();
        toolbar.finishAnimation();
        EXPECT_FALSE(toolbar.isHidden());
    }

    // The enter that follows an exit over the tile is swallowed once the
    // toolbar is down.
    tile.mouseExited({100, 100});
    ASSERT_TRUE(tile.bSkipOnce());
    tile.mouseEntered(); // ignored while shown; the skip waits
    EXPECT_TRUE(tile.bSkipOnce());
    // Only once the toolbar is down does the pending skip take the next enter: the toolbar stays
    // hidden and the flag clears.
    toolbar.hideNow();
    tile.mouseEntered();
    EXPECT_TRUE(toolbar.isHidden());
    EXPECT_FALSE(tile.bSkipOnce());
    tile.mouseExited({100, 100}); // ignored while hidden
    EXPECT_FALSE(tile.bSkipOnce());

    // A fade that is still running ends at once when the pointer comes back.
    tile.mouseEntered();
    // The exit starts the hide animation; the enter that comes while it runs leaves the toolbar
    // shown when it ends.
    tile.mouseExited({-5, 100});
    ASSERT_TRUE(toolbar.isAnimating());
    tile.mouseEntered();
    toolbar.finishAnimation();
    EXPECT_FALSE(toolbar.isHidden());
    EXPECT_FALSE(floating->isHidden());
}

TEST(TileToolbar, PtzOverlayTakesTheToolbarsPlaceUntilItsCloseButton)
{
    ChannelSpec spec;
    spec.ptz = spec.focus = true;
    RecordingDelegate delegate;
    KLVideoViewController tile({0, 0, 480, 300}, 0, serverWith(spec), true, tileService());
    tile.setViewControllerDelegate(&delegate);
    // These two indices are what the delegate receives for the selected tile, {5, 2} below.
    tile.setWindowIndex(5);
    tile.setFilteredIndex(2);
    tile.view()->show();
    tile.mouseEntered();
    tile.toolbar()->finishAnimation();

    click(tile, Ptz);
    EXPECT_EQ(delegate.selections.back(), (std::pair<qint64, qint64>{5, 2})) << "a click selects the tile";
    ASSERT_TRUE(tile.menus()->isShown(KLTileMenus::PtzControl));
    // The control-panel row closes the PTZ popover and puts the overlay where the toolbar was; the
    // toolbar then stays hidden through an exit and an enter.
    tile.menus()->row(KLTileMenus::ControlPanelRow)->click();
    EXPECT_FALSE(tile.menus()->isShown(KLTileMenus::PtzControl));
    EXPECT_TRUE(tile.ptzOverlay()->isShown());
    EXPECT_TRUE(tile.toolbar()->isHidden());
    tile.mouseExited({-5, 5});
    tile.mouseEntered();
    EXPECT_TRUE(tile.toolbar()->isHidden()) << "the pointer does not bring the toolbar over the overlay";

    // The overlay covers the picture view (476 x 273).
    struct Place {
        qint64 tag;
        Rect frame;
    } places[] = {
        {PtzUp, {220, 221, 36, 52}},      {PtzDown, {220, 0, 36, 52}},   {PtzLeft, {0, 118.5, 52, 36}},
        {PtzRight, {424, 118.5, 52, 36}}, {PtzNear, {424, 0, 51, 32}},   {PtzFar, {372, 0, 51, 32}},
        {PtzClose, {412, 209, 64, 64}},
    };
    for (const Place &p : places) {
        KLCustomizedButton *button = tile.ptzOverlay()->button(p.tag);
        ASSERT_NE(button, nullptr) << p.tag;
        const Rect frame = frameOf(button);
        // The half-point place of the left and right buttons is why positions are compared within
        // 0.5, while sizes must match exactly.
        EXPECT_NEAR(frame.x, p.frame.x, 0.5) << p.tag;
        EXPECT_NEAR(frame.y, p.frame.y, 0.5) << p.tag;
        EXPECT_EQ(frame.size(), p.frame.size()) << p.tag;
    }

    // The close button is clickable through the picture view.
    KLCustomizedButton *close = tile.ptzOverlay()->button(PtzClose);
    // A real press and release at the centre of the 64 by 64 button.
    QTest::mouseClick(close, Qt::LeftButton, {}, QPoint(32, 32));
    EXPECT_FALSE(tile.ptzOverlay()->isShown());
    EXPECT_FALSE(tile.toolbar()->isHidden());
    EXPECT_FALSE(tile.toolbar()->existingButton(Ptz)->parentWidget()->isHidden());
    EXPECT_TRUE(tile.video_view()->testAttribute(Qt::WA_TransparentForMouseEvents))
        << "presses on the picture reach the tile's background again";

    // A camera that could not focus when the tile was made gets no focus buttons.
    spec.focus = false;
    KLVideoViewController plain({0, 0, 480, 300}, 0, serverWith(spec), true, tileService());
    EXPECT_EQ(plain.ptzOverlay()->button(PtzFar), nullptr);
    EXPECT_EQ(plain.ptzOverlay()->button(PtzNear), nullptr);
    EXPECT_NE(plain.ptzOverlay()->button(PtzLeft), nullptr);
}

TEST(TileMenus, ButtonsOpenTheirPopoverBesideThemAndCloseIt)
{
    ChannelSpec spec;
    spec.ptz = spec.presetFlag = true;
    spec.presets = {QStringLiteral("Gate")};
    KLVideoViewController tile({0, 0, 600, 400}, 0, serverWith(spec), true, tileService());
    tile.view()->show();
    tile.mouseEntered();
    tile.toolbar()->finishAnimation();
    for (const auto &[tag, which] : kPopoverButtons) {
        SCOPED_TRACE(tag);
        click(tile, tag);
        ASSERT_TRUE(tile.menus()->isShown(which));
        const KLCustomizedButton *sender = tile.toolbar()->existingButton(tag);
        // The middle of the button's right edge in global coordinates; the popover's left edge and
        // vertical span are checked against it.
        const QPoint rightEdge = sender->mapToGlobal(QPoint(sender->width(), sender->height() / 2));
        const KLTilePopover *popover = tile.menus()->popover(which);
        EXPECT_EQ(popover->geometry().left(), rightEdge.x());
        EXPECT_TRUE(tile.view()->window()->geometry().contains(popover->geometry()))
            << "the popover of a button at the tile's foot stays in the window";
        EXPECT_LE(popover->geometry().top(), rightEdge.y());
        EXPECT_GE(popover->geometry().bottom(), rightEdge.y());
        click(tile, tag);
        EXPECT_FALSE(tile.menus()->isShown(which));
    }
}

// Beside the anchor, on its right where there is room, else on its left,
// and always inside the window (the screen when the window is too small).
TEST(TileMenus, PopoversGoBesideTheirAnchorInsideTheWindow)
{
    // Worked cases, with QRect right and bottom inclusive. An anchor spanning x 300..347 gives x
    // 348, and y is the anchor's centre 323 less half of 78, which is 284. At x 850 the right side
    // would end at 1068, past 899, so x = 850 - 170 = 680. A 500-wide popover fits on neither side
    // of the 700-wide anchor and goes to 900 - 500 = 400.
    const QRect window(100, 50, 800, 600); // x 100..899, y 50..649
    const QRect screen(0, 0, 1600, 1000);
    const QSize size(170, 78);
    const struct {
        const char *what;
        QRect anchor;
        QSize size;
        QPoint origin;
    } cases[] = {
        {"room on the right", {300, 300, 48, 48}, size, {348, 284}},
        {"anchor at the window's right edge: on its left", {850, 300, 48, 48}, size, {680, 284}},
        {"no room on either side: as far right as the window lets it", {150, 300, 700, 48}, {500, 78}, {400, 284}},
        {"anchor at the window's foot: lifted", {300, 620, 48, 28}, size, {348, 572}},
        {"anchor at the window's top: lowered", {300, 50, 48, 20}, size, {348, 50}},
        {"larger than the window: inside the screen", {850, 300, 48, 48}, {300, 700}, {898, 0}},
    };
    // The last three cases. Centred at 633, the popover's bottom would be at 672, past 649, so it
    // is lifted to 650 - 78 = 572. Centred at 59, it would start at 20, above 50, so y is 50. At
    // 700 high it does not fit the window, so the screen bounds it: x 898 fits within 1600, and y
    // -27 is raised to 0.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(KLTilePopover::originBeside(c.anchor, c.size, window, screen), c.origin);
    }
}

// A tile at the window's right edge opens its PTZ and preset popovers (and
// the others) inside the window.
TEST(TileMenus, ATileAtTheWindowsRightEdgeOpensItsPopoversInsideTheWindow)
{
    ChannelSpec spec;
    spec.ptz = spec.presetFlag = true;
    spec.presets = {QStringLiteral("Gate"), QStringLiteral("Entrée")};
    QWidget window;
    window.resize(800, 600);
    // Narrow enough that a 170-point popover has no room right of a button.
    KLVideoViewController tile({560, 300, 240, 300}, 0, serverWith(spec), true, tileService(), &window);
    window.show();
    tile.mouseEntered();
    tile.toolbar()->finishAnimation();
    // Each popover is opened and closed again before the next, so only one is shown at a time.
    for (const auto &[tag, which] : kPopoverButtons) {
        SCOPED_TRACE(tag);
        click(tile, tag);
        ASSERT_TRUE(tile.menus()->isShown(which));
        const QRect popover = tile.menus()->popover(which)->geometry();
        EXPECT_TRUE(window.geometry().contains(popover)) << popover.x() << "," << popover.y() << " "
                                                         << popover.width() << "x" << popover.height();
        click(tile, tag);
    }
}

// A popover opened from another one (tracking, from PTZ) goes beside its
// row in the room the window leaves, not back over the row.
TEST(TileMenus, APopoverOpenedFromAnotherGoesBesideItsRow)
{
    ChannelSpec spec;
    spec.ptz = true;
    QWidget window;
    window.resize(1000, 470);
    // The tile's y 60 counts from the bottom, leaving 60 points below it and 30 above in the
    // 470-high window; the tracking popover must fit beside its row within that.
    KLVideoViewController tile({0, 60, 600, 380}, 0, serverWith(spec), true, tileService(), &window);
    window.show();
    tile.mouseEntered();
    tile.toolbar()->finishAnimation();
    click(tile, Ptz);
    ASSERT_TRUE(tile.menus()->isShown(KLTileMenus::PtzControl));
    // Opens tracking while the PTZ popover is open.
    tile.trackingMenuItemClicked();
    ASSERT_TRUE(tile.menus()->isShown(KLTileMenus::Tracking));
    const KLMenuRowButton *row = tile.menus()->row(KLTileMenus::TrackingRow);
    // The row's rectangle in global coordinates, comparable with the popover's geometry.
    const QRect rowOnScreen(row->mapToGlobal(QPoint(0, 0)), row->size());
    const QRect tracking = tile.menus()->popover(KLTileMenus::Tracking)->geometry();
    EXPECT_FALSE(tracking.intersects(rowOnScreen));
    EXPECT_TRUE(window.geometry().contains(tracking));
}

// In a tile as small as the smallest window makes it, a long channel name
// ends before the status icons, cut short; a wide tile shows it whole.
TEST(TileTitle, TheChannelNameEndsBeforeTheStatusIcons)
{
    ChannelSpec spec;
    spec.audio = spec.ptz = true;
    const auto server = serverWith(spec);
    server->channelAt(0)->setMChannelName(QStringLiteral("Warehouse Aisle 1"));
    KLVideoViewController tile({0, 0, 182, 137}, 0, server, true, tileService());
    tile.view()->show();
    const auto *name = tile.view()->findChild<ElidedLabel *>();
    const auto *icons = tile.view()->findChild<KLCameraStatusView *>();
    ASSERT_TRUE(name && icons);
    // The icons must be present, or the name would have nothing to end before.
    ASSERT_FALSE(icons->currentIconNames().isEmpty());
    for (const int width : {182, 600}) {
        SCOPED_TRACE(width);
        tile.view()->resize(width, 137);
        // At both widths the name's right edge stays left of the icons, and cameraNameText keeps
        // the whole name even where the label shows it cut short with an ellipsis.
        EXPECT_LT(name->geometry().right(), icons->iconsLeftEdge());
        EXPECT_EQ(tile.cameraNameText(), QStringLiteral("Warehouse Aisle 1"));
        if (width == 182)
            EXPECT_TRUE(name->shownText().endsWith(QChar(0x2026))) << name->shownText().toStdString();
        else
            EXPECT_EQ(name->shownText(), QStringLiteral("Warehouse Aisle 1"));
    }
}

TEST(TileMenus, RowsFollowTheCapabilities)
{
    // ClickGo needs setPose, and PropertyRow needs more than one stream; the second case drops one
    // row from each popover, which brings both from 78 to 52 high.
    struct Case {
        bool setPose;
        int streams;
        double ptzHeight, infoHeight;
    } cases[] = {{true, 2, 78, 78}, {false, 1, 52, 52}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.streams);
        ChannelSpec spec;
        spec.ptz = true;
        spec.setPose = c.setPose;
        spec.streams = c.streams;
        KLVideoViewController tile({0, 0, 600, 400}, 0, serverWith(spec), true, tileService());
        KLTileMenus &menus = *tile.menus();
        EXPECT_EQ(menus.popover(KLTileMenus::PtzControl)->contentView()->height(), c.ptzHeight);
        EXPECT_EQ(menus.popover(KLTileMenus::CameraInformation)->contentView()->height(), c.infoHeight);
        EXPECT_EQ(!menus.row(KLTileMenus::ClickGoRow)->isHidden(), c.setPose);
        EXPECT_EQ(!menus.checkMark(KLTileMenus::ClickGoRow)->isHidden(), c.setPose);
        EXPECT_EQ(!menus.row(KLTileMenus::PropertyRow)->isHidden(), c.streams > 1);
        // Rows 25 apart from the bottom of the content view; checks one point up.
        if (c.setPose) {
            // Rows are 25 high and 205 wide at x 25, with y 0, 25 and 50 counting up; each check
            // mark is 23 square at x 1, one point above its row's bottom.
            EXPECT_EQ(frameOf(menus.row(KLTileMenus::ClickGoRow)), (Rect{25, 50, 205, 25}));
        }
        EXPECT_EQ(frameOf(menus.row(KLTileMenus::ControlPanelRow)), (Rect{25, 25, 205, 25}));
        EXPECT_EQ(frameOf(menus.checkMark(KLTileMenus::ControlPanelRow)), (Rect{1, 26, 23, 23}));
        EXPECT_EQ(frameOf(menus.row(KLTileMenus::TrackingRow)), (Rect{25, 0, 205, 25}));
        EXPECT_EQ(frameOf(menus.checkMark(KLTileMenus::TrackingRow)), (Rect{1, 1, 23, 23}));
        EXPECT_EQ(menus.row(KLTileMenus::ClickGoRow)->text(), QStringLiteral("Click Go"));
        EXPECT_EQ(menus.row(KLTileMenus::ConnectHomepageRow)->text(), QStringLiteral("Connect to camera homepage"));
        EXPECT_EQ(menus.row(KLTileMenus::EnableTrackingRow)->text(), QStringLiteral("Enable"));
        // ClickGo's check mark shows checked_ok.png when setPose is on and checkbox.png otherwise,
        // the same two images the other rows use.
        EXPECT_EQ(menus.checkMark(KLTileMenus::ClickGoRow)->imageName(),
                  c.setPose ? QStringLiteral("checked_ok.png") : QStringLiteral("checkbox.png"));
    }
}

TEST(TileMenus, StreamListKeepsTheRunningStreamMarked)
{
    ChannelSpec spec;
    spec.streams = 3;
    auto server = serverWith(spec);
    KLVideoViewController tile({0, 0, 600, 400}, 0, server, true, tileService());
    tile.view()->show();
    KLTileMenus &menus = *tile.menus();
    // One character per stream row, "x" for checked_ok.png and "-" otherwise, so "x--" means the
    // first of three streams is marked.
    const auto marks = [&] {
        QStringList names;
        for (const KLCheckMarkView *check : menus.streamCheckMarks())
            names << (check->imageName() == QStringLiteral("checked_ok.png") ? QStringLiteral("x") : QStringLiteral("-"));
        return names.join(QString());
    };
    ASSERT_TRUE(tile.bIsMultiStreamSupported());
    QStringList titles;
    for (const KLMenuRowButton *row : menus.streamRows())
        titles << row->text();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Large [H.264]"), QStringLiteral("4VGA [Motion JPEG]"),
                                   QStringLiteral("VGA [MPEG4]")}));
    EXPECT_EQ(menus.popover(KLTileMenus::Streams)->contentView()->size(), QSize(170, 78));
    // The first stream row is the top one, at y 50 of the 78-point content view, since y counts
    // up.
    EXPECT_EQ(frameOf(menus.streamRows().front()), (Rect{25, 50, 145, 25}));
    EXPECT_EQ(marks(), QStringLiteral("x--"));

    // "Select stream" opens the list beside its row; a choice closes both.
    click(tile, CameraInfo);
    menus.row(KLTileMenus::PropertyRow)->click();
    ASSERT_TRUE(menus.isShown(KLTileMenus::Streams));
    // Choosing the third row (place 2) runs stream 2 and closes both the stream list and the
    // information popover it was opened from.
    menus.streamRows()[2]->click();
    EXPECT_EQ(tile.currentStreamID(), 2);
    EXPECT_EQ(marks(), QStringLiteral("--x"));
    EXPECT_FALSE(menus.isShown(KLTileMenus::Streams));
    EXPECT_FALSE(menus.isShown(KLTileMenus::CameraInformation));

    // A capability update keeps the mark on the running stream...
    server->channelAt(0)->setMManualRecordingStatus(2);
    // A rebuild caused by an unrelated change keeps stream 2 running and marked.
    tile.updateFloatingBtns();
    EXPECT_EQ(tile.currentStreamID(), 2);
    EXPECT_EQ(marks(), QStringLiteral("--x"));
    // ...until the channel no longer offers it.
    spec.streams = 2;
    wp::test::configure(*server->channelAt(0), spec);
    // With two streams, place 2 no longer exists, so the tile falls back to stream 0 and the list
    // shrinks to two marks.
    tile.updateChannelCapibility();
    EXPECT_EQ(tile.currentStreamID(), 0);
    EXPECT_EQ(marks(), QStringLiteral("x-"));
    // One stream left: no list at all.
    spec.streams = 1;
    wp::test::configure(*server->channelAt(0), spec);
    tile.updateChannelCapibility();
    EXPECT_FALSE(tile.bIsMultiStreamSupported());
    EXPECT_TRUE(menus.row(KLTileMenus::PropertyRow)->isHidden());
}

TEST(TileMenus, PresetRowsAreTaggedByTheirPlaceInTheList)
{
    ChannelSpec spec;
    spec.ptz = spec.presetFlag = true;
    spec.presets = {QStringLiteral("Gate"), QStringLiteral("Entrée"), QStringLiteral("Preset 3")};
    KLVideoViewController tile({0, 0, 600, 400}, 0, serverWith(spec), true, tileService());
    const QList<KLMenuRowButton *> rows = tile.menus()->presetRows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(tile.menus()->popover(KLTileMenus::Presets)->contentView()->size(), QSize(170, 78));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // Tags are the places 0, 1 and 2 in the list; the first row is the top one at y 25 × (2 -
        // 0) = 50, and the third is at y 0.
        EXPECT_EQ(rows[i]->tag(), i);
        EXPECT_EQ(rows[i]->text(), spec.presets[i]);
        EXPECT_EQ(frameOf(rows[i]), (Rect{25, 25.0 * double(2 - i), 145, 25}));
    }
    tile.view()->show();
    click(tile, Preset);
    // Choosing a preset closes the popover.
    rows[1]->click();
    EXPECT_FALSE(tile.menus()->isShown(KLTileMenus::Presets));
}

TEST(TileMenus, StreamInformationAndTheHomePage)
{
    RecordingDelegate delegate;
    KLVideoViewController tile({0, 0, 600, 400}, 0, serverWith({}), true, tileService());
    tile.setViewControllerDelegate(&delegate);
    KLTileMenus &menus = *tile.menus();
    for (bool on : {true, false}) {
        // The same row toggles: the first click turns stream information on, since it starts off,
        // and the second turns it off, with the label and check mark following each time.
        menus.row(KLTileMenus::ShowStreamInfoRow)->click();
        EXPECT_EQ(tile.bShowStreamInfo(), on);
        EXPECT_EQ(!tile.tileView()->streamInfoLabel()->isHidden(), on);
        EXPECT_EQ(menus.checkMark(KLTileMenus::ShowStreamInfoRow)->imageName(),
                  on ? QStringLiteral("checked_ok.png") : QStringLiteral("checkbox.png"));
    }
    menus.row(KLTileMenus::ConnectHomepageRow)->click();
    // The row's URL reaches the delegate's homePages list exactly once.
    EXPECT_EQ(delegate.homePages, QStringList{QStringLiteral("http://127.0.0.2:8080")});
}

TEST(TileMenus, CameraSettingsPagesNeverCarryThePassword)
{
    struct Case {
        QString user;
        bool ssl;
        qint64 channel;
        QString url;
    } cases[] = {
        {QStringLiteral("admin"), false, 0, QStringLiteral("http://admin@192.0.2.9:8080/cgi-bin/camsetting.cgi?camid=1")},
        {QStringLiteral("admin"), true, 2, QStringLiteral("https://admin@192.0.2.9:8080/cgi-bin/camsetting.cgi?camid=3")},
        // Whatever the name holds stays the name.
        {QStringLiteral("ops@site:1 %"), false, 0,
         QStringLiteral("http://ops%40site%3A1%20%25@192.0.2.9:8080/cgi-bin/camsetting.cgi?camid=1")},
    };
    for (const Case &c : cases) {
        KLNVRServer server(QStringLiteral("192.0.2.9"), 8080, c.ssl);
        server.setUserName(c.user, QStringLiteral("s3cret:pass@x"));
        // Across the cases, the scheme follows the server's SSL flag and camid is the channel
        // index plus one (0 gives 1, 2 gives 3). The user name is percent-encoded into the user
        // part, and the password, with its own ':' and '@', never appears.
        const QUrl url = KLCameraCommands::cameraSettingsUrl(server, c.channel);
        EXPECT_EQ(url.toString(QUrl::FullyEncoded), c.url);
        EXPECT_EQ(url.userName(), c.user);
        EXPECT_EQ(url.host(), QStringLiteral("192.0.2.9"));
        EXPECT_TRUE(url.password().isEmpty());
    }

    // The menu row hands it to the browser.
    auto browser = std::make_shared<FakeBrowser>();
    // The fake browser takes whatever URL the row opens. It is removed before the assertions, so a
    // failing ASSERT, which returns early, cannot leave it installed for later tests.
    KLURLOpener::setShared(browser);
    KLVideoViewController tile({0, 0, 600, 400}, 0, serverWith({}, false), true, tileService());
    tile.menus()->row(KLTileMenus::CameraConfigRow)->click();
    KLURLOpener::setShared(nullptr);
    ASSERT_EQ(browser->opened.size(), 1);
    EXPECT_EQ(browser->opened.front(), QStringLiteral("http://admin@127.0.0.1:9/cgi-bin/camsetting.cgi?camid=1"));
    EXPECT_FALSE(browser->opened.front().contains(QStringLiteral("admin-pass")));
}

TEST(TileMenus, RemovalIsAskedFirst)
{
    KLVideoViewController tile({0, 0, 600, 400}, 0, serverWith({}), true, tileService());
    tile.menus()->row(KLTileMenus::RemoveRow)->click();
    QMessageBox *alert = tile.removeAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->windowTitle(), QStringLiteral("Warning"));
    EXPECT_EQ(alert->text(), QStringLiteral("Are you sure want to remove this camera?"));
    ASSERT_NE(alert->defaultButton(), nullptr);
    // No is the default, so a default press keeps the camera.
    EXPECT_EQ(alert->defaultButton()->text(), QStringLiteral("No"));
    QStringList buttons;
    for (QAbstractButton *button : alert->buttons())
        buttons << button->text();
    EXPECT_TRUE(buttons.contains(QStringLiteral("Yes")));
    // The alert is answered through its default button; once the queued events have run, the tile
    // no longer holds it.
    alert->defaultButton()->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(tile.removeAlert(), nullptr) << "answered and gone";
}

TEST(TileToolbar, SnapshotInstantPlaybackAndAudioNeedAPictureOrTheirTile)
{
    RecordingDelegate delegate;
    auto server = serverWith({});
    KLVideoViewController live({0, 0, 600, 400}, 0, server, true, tileService());
    live.setViewControllerDelegate(&delegate);
    live.view()->show();
    // With no decoded frame yet, neither button reaches the delegate.
    click(live, SnapShot);
    click(live, InstantPlayback);
    EXPECT_TRUE(delegate.snapshots.isEmpty());
    EXPECT_TRUE(delegate.playbackRequests.empty());

    ImageInfo info;
    info.dwWidth = 320;
    info.dwHeight = 240;
    // One frame through the live controller is enough: the snapshot is that 320 by 240 picture,
    // and the playback request names the tile's server and channel 0.
    live.liveController()->decodedFrameImage(picture(320, 240), info);
    click(live, SnapShot);
    click(live, InstantPlayback);
    ASSERT_EQ(delegate.snapshots.size(), 1);
    EXPECT_EQ(delegate.snapshots.front().size(), QSize(320, 240));
    ASSERT_EQ(delegate.playbackRequests.size(), 1u);
    EXPECT_EQ(delegate.playbackRequests.front().first, server);
    EXPECT_EQ(delegate.playbackRequests.front().second, server->channelAt(0));

    // The playback tile's audio switch goes to the main window.
    ChannelSpec audio;
    audio.audio = true;
    KLVideoViewController playback({0, 0, 600, 400}, 0, serverWith(audio), false, tileService());
    playback.setViewControllerDelegate(&delegate);
    // Two clicks on the playback tile's audio button send on, then off, to the delegate.
    click(playback, Audio);
    click(playback, Audio);
    EXPECT_EQ(delegate.playbackAudio, (QList<bool>{true, false}));
}

// A press shows the state it asks for at once and leaves the channel's state
// alone; once the command has run its course the button shows the channel's
// state again, the recorder's word, also when it did not change.
TEST(TileToolbar, ManualRecordingShowsTheRequestedStateUntilTheCommandEnds)
{
    ChannelSpec spec;
    spec.manualRecording = 3;
    auto server = serverWith(spec);
    KLVideoViewController tile({0, 0, 600, 400}, 0, server, true, tileService());
    ChannelRecordChanges changes;
    tile.followChanges(changes);
    KLCustomizedButton *recording = tile.toolbar()->existingButton(ManualRecord);
    ASSERT_NE(recording, nullptr);
    ASSERT_EQ(recording->buttonState(), 3);

    enum Step { Press, Ended, OtherChannelEnded };
    // A press asks for the opposite of the channel's recorded state, not of what the button shows,
    // so with 2 recorded two presses in a row both ask to start (3). Ended shows the recorded
    // state again, and an end reported for channel 1 changes nothing.
    const struct {
        const char *what;
        Step step;
        int recorded; // the channel's state the recorder reported by then
        int buttonState;
    } steps[] = {
        {"a press asks to stop", Press, 3, 0},
        {"another channel's command ended", OtherChannelEnded, 3, 0},
        {"the recorder took nothing", Ended, 3, 3},
        {"a press asks to stop again", Press, 3, 0},
        {"the recorder stopped", Ended, 2, 0},
        {"a press asks to start", Press, 2, 3},
        {"a second press before the recorder's word asks to start again", Press, 2, 3},
        {"the recorder took nothing", Ended, 2, 0},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.what);
        server->channelAt(0)->setMManualRecordingStatus(step.recorded);
        switch (step.step) {
        case Press: click(tile, ManualRecord); break;
        case Ended: emit changes.manualRecordingCommandEnded(0); break;
        case OtherChannelEnded: emit changes.manualRecordingCommandEnded(1); break;
        }
        // None of these steps rebuilds the button, so the pointer taken at the start stays valid.
        ASSERT_EQ(tile.toolbar()->existingButton(ManualRecord), recording);
        EXPECT_EQ(recording->buttonState(), step.buttonState);
        if (step.step == Ended) {
            // After its own command ends, the tile holds the recorded state.
            EXPECT_EQ(tile.nManualRecordingState(), step.recorded);
        }
    }
}

// The whole road of the pointer, through the window system as a user's mouse
// takes it: the tile's enter and leave bring and take the toolbar, moving onto
// the toolbar keeps it, and its buttons are on top to take real clicks.
TEST(TileToolbar, TheRealPointerBringsTheToolbarAndItsButtonsTakeRealClicks)
{
    RecordingDelegate delegate;
    KLVideoViewController tile({0, 0, 600, 400}, 0, serverWith({}), true, tileService());
    tile.setViewControllerDelegate(&delegate);
    // The tile sits in a window with room around it, as in the grid.
    QWidget host;
    // The tile is moved to 100, 50 in an 800 by 500 host, so (50, 250) lies beside it and (400,
    // 150) over it.
    host.resize(800, 500);
    tile.view()->setParent(&host);
    tile.view()->move(100, 50);
    host.show();
    // Real pointer events need the window to be on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    ImageInfo info;
    info.dwWidth = 320;
    info.dwHeight = 240;
    tile.liveController()->decodedFrameImage(picture(320, 240), info);
    QWindow *window = host.windowHandle();
    // Both the system cursor and a synthetic move are given, then events run, so the enter and
    // leave events are delivered before each check.
    const auto moveTo = [&](QPoint inHost) {
        QCursor::setPos(host.mapToGlobal(inHost));
        QTest::mouseMove(window, inHost);
        QCoreApplication::processEvents();
    };
    // A widget's centre in host coordinates, as the window-level QTest calls expect.
    const auto centreOf = [&](const QWidget *widget) { return widget->mapTo(&host, widget->rect().center()); };

    moveTo({50, 250});
    EXPECT_TRUE(tile.toolbar()->isHidden()) << "beside the tile";
    moveTo({400, 150});
    ASSERT_FALSE(tile.toolbar()->isHidden()) << "over the tile";
    tile.toolbar()->finishAnimation();

    KLCustomizedButton *snapshot = tile.toolbar()->existingButton(SnapShot);
    ASSERT_NE(snapshot, nullptr);
    moveTo(centreOf(snapshot));
    EXPECT_FALSE(tile.toolbar()->isHidden()) << "moving onto the toolbar keeps it";
    // The click goes to the window at the button's centre, so it reaches whichever widget is on
    // top there; the snapshot and the selection show that it was the button.
    QTest::mouseClick(window, Qt::LeftButton, {}, centreOf(snapshot));
    ASSERT_EQ(delegate.snapshots.size(), 1);
    EXPECT_EQ(delegate.snapshots.front().size(), QSize(320, 240));
    EXPECT_FALSE(delegate.selections.empty()) << "a click on the toolbar selects the tile";

    KLCustomizedButton *information = tile.toolbar()->existingButton(CameraInfo);
    ASSERT_NE(information, nullptr);
    moveTo(centreOf(information));
    QTest::mouseClick(window, Qt::LeftButton, {}, centreOf(information));
    EXPECT_TRUE(tile.menus()->isShown(KLTileMenus::CameraInformation));
    // Closed here so that the pointer checks below start without a popover.
    tile.menus()->close(KLTileMenus::CameraInformation);

    moveTo({400, 150});
    // The pointer goes back over the tile first and then out, so the last move is a real leave.
    moveTo({50, 250});
    EXPECT_TRUE(tile.toolbar()->isHidden()) << "leaving the tile takes the toolbar";
}
