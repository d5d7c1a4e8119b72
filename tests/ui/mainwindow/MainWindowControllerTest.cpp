/*
 * Drives a KLMainWindowController built by WindowFixture through its visible behaviour. It covers
 * the first state and the defaults written to settings, stored settings filtering the grid, and
 * layout buttons and the page combo paging the grid. It also covers double-click zoom of one tile,
 * audio output rebuilt on a new selection, the one-channel digital zoom setting, full screen with
 * Escape, restoring the splitter, and relaying out on resize. The last test ties the controller's
 * lifetime to its window. The helpers turn model rectangles into top-left whole-pixel rectangles,
 * so tile widgets can be compared with the model's layout.
 */
#include "EventLoop.h"
#include "MainWindowTestSupport.h"
#include "ui/common/QtCoordinates.h"
#include "media/decoder/AudioInfo.h"
#include "ui/mainwindow/KLWatchpostMainWindow.h"
#include "ui/mainwindow/MainWindowSettingsController.h"
#include "ui/tile/KLPictureView.h"
#include "ui/tile/KLVideoViewController.h"
#include "ui/widgets/KLCustomizedButton.h"

#include <QComboBox>
#include <QPushButton>
#include <QSplitter>
#include <QSplitterHandle>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace wp::ui;
using wp::test::click;
using wp::test::serverWithChannels;
using wp::test::WindowFixture;

namespace {

// A double click as the system delivers it: press, release, press (as a
// double click), release.
void doubleClick(QWidget *widget, QPoint at)
{
    QTest::mouseDClick(widget, Qt::LeftButton, {}, at);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
}

// The model's rectangle for a position of a layout, in the model's own coordinates, where y grows
// upward; pixels converts it for comparison with widget geometry.
Rect gridRect(const KLMainWindowController &c, qint64 layout, qint64 position)
{
    return c.model().getRectForLayout(layout, position, true);
}

// The frame of the tile's view as whole pixels, as the widget holds it.
QRect pixels(const Rect &frame, const QWidget *container)
{
    // toTopLeft flips the frame against the container's height. Each value is then rounded on its
    // own, so 266.67 becomes 267, to match what QWidget::geometry holds.
    const QRectF f = toTopLeft(frame, container->height());
    return QRect(int(std::lround(f.x())), int(std::lround(f.y())), int(std::lround(f.width())),
                 int(std::lround(f.height())));
}

// Walks channels from 0 until tileOfChannel returns null, so it stops at the first channel without
// a tile, and keeps those whose view is not hidden.
std::vector<qint64> shownTiles(const KLMainWindowController &c)
{
    std::vector<qint64> shown;
    for (qint64 ch = 0; c.tileOfChannel(ch); ++ch)
        if (!c.tileOfChannel(ch)->view()->isHidden())
            shown.push_back(ch);
    return shown;
}

} // namespace

TEST(MainWindowController, OpensInLiveModeOnTheFirstChannelWithTheToolbarAndDefaults)
{
    WindowFixture w(serverWithChannels(10));
    const MainWindowViews &v = w->views();
    EXPECT_TRUE(v.monitorView->isVisible());
    EXPECT_FALSE(v.playbackView->isVisible());
    // Layout 1 shows channel 0 alone, filling the whole container.
    EXPECT_EQ(shownTiles(*w), (std::vector<qint64>{0}));
    EXPECT_EQ(w->tileOfChannel(0)->view()->geometry(), v.monitorContainer->rect());
    EXPECT_EQ(w->tileOfChannel(10), nullptr);
    // The splitter's left pane starts 306 pixels wide; the full-screen, divider and resize tests
    // compare against this width.
    EXPECT_EQ(v.monitorSpliter->sizes().value(0), 306);
    EXPECT_EQ(v.btnMonitorBackground->geometry(), v.monitorContainer->rect());
    EXPECT_EQ(v.monitorContainer->children().value(0), v.btnMonitorBackground) << "the backdrop lies behind the tiles";

    // Toolbar: the live mode and layout 1 pressed, the notify button hidden.
    EXPECT_EQ(w->toolbarButton(2)->buttonState(), 3);
    EXPECT_EQ(w->toolbarButton(1)->buttonState(), 3);
    EXPECT_EQ(w->toolbarButton(4)->buttonState(), 0);
    EXPECT_TRUE(w->notifyBtn()->isHidden());
    // Button 14 sits 53 pixels in from mainView's right edge and 8 down, so it moves with the
    // window's width, as the full-screen test checks at width 1100.
    EXPECT_EQ(w->toolbarButton(14)->geometry().topLeft(), QPoint(v.mainView->width() - 53, 8));
    // One channel per page in layout 1 gives ten pages, numbered from 1.
    EXPECT_EQ(v.pageSelectCombo->count(), 10);
    EXPECT_EQ(v.pageSelectCombo->currentText(), QStringLiteral("1"));

    // First launch writes the six settings' defaults.
    const std::pair<const char *, bool> defaults[] = {
        {"notify_hard_disk_event", true},           {"notify_monitor_event", true},
        {"enable_red_alarm_frame", false},          {"show_channel_without_permission", true},
        {"show_channel_not_set", true},             {"one_channel_digital_zoom", false},
    };
    // Each default is read back from the fixture's settings store, so the window wrote them while
    // it was being built.
    for (const auto &[key, value] : defaults)
        EXPECT_EQ(w.settings->value(QString::fromLatin1(key)).toBool(), value) << key;
    // With both show_ settings true the channel filter stays off; the next test turns one off and
    // the filter comes on.
    EXPECT_FALSE(w->model().bUseCahnnelFilter());

    // The playback tile waits in the playback grid.
    ASSERT_NE(w->currentPlaybackView(), nullptr);
    EXPECT_EQ(w->currentPlaybackView()->view()->parentWidget(), v.playbackContainer);
    EXPECT_FALSE(w->currentPlaybackView()->bIsMonitorWindow());
}

TEST(MainWindowController, StoredSettingsAreReadAndFilterTheGrid)
{
    auto server = serverWithChannels(4);
    server->channelAt(1)->setMUMSID(QString()); // no camera
    WindowFixture w(server, {{QStringLiteral("show_channel_not_set"), false},
                             {QStringLiteral("enable_red_alarm_frame"), true}});
    EXPECT_TRUE(w->settings().bEnableRedAlarmFrame());
    // show_channel_not_set is false and channel 1 lacks a MUMSID, so the filter is on.
    EXPECT_TRUE(w->model().bUseCahnnelFilter());
    // A filtered-out tile gets index -1 and the rest close up: channel 2 takes slot 1 and channel
    // 3 takes slot 2.
    EXPECT_EQ(w->tileOfChannel(1)->filteredIndex(), -1);
    EXPECT_EQ(w->tileOfChannel(2)->filteredIndex(), 1) << "tiles learn their slots";
    EXPECT_EQ(w->tileOfChannel(3)->filteredChannelIndex(), 2);
    click(*w, 4);
    // Layout 4 therefore shows channels 0, 2 and 3 and leaves its fourth position empty.
    EXPECT_EQ(shownTiles(*w), (std::vector<qint64>{0, 2, 3}));
}

TEST(MainWindowController, LayoutButtonsAndPageSelectorPageTheGrid)
{
    WindowFixture w(serverWithChannels(10));
    const MainWindowViews &v = w->views();
    click(*w, 4);
    EXPECT_EQ(w->toolbarButton(4)->buttonState(), 3);
    EXPECT_EQ(w->toolbarButton(1)->buttonState(), 0);
    EXPECT_EQ(shownTiles(*w), (std::vector<qint64>{0, 1, 2, 3}));
    // Each tile's widget geometry must equal its model rectangle in whole pixels.
    for (qint64 k = 0; k < 4; ++k)
        EXPECT_EQ(w->tileOfChannel(k)->view()->geometry(), pixels(gridRect(*w, 4, k), v.monitorContainer));
    // Ten channels in four positions give ceil(10 / 4) = 3 pages.
    ASSERT_EQ(v.pageSelectCombo->count(), 3);

    // The page already shown: nothing changes, not even the selection.
    w->userChangedSelection(2, 2);
    // Page 0 is already shown, so the combo handler changes nothing, and the selection made at
    // slot 2 stays.
    w->comboBoxSelected(0);
    EXPECT_EQ(w->model().currentSelectedWindow(), 2);

    // Another page selects its first position.
    v.pageSelectCombo->setCurrentIndex(2);
    emit v.pageSelectCombo->activated(2);
    EXPECT_EQ(shownTiles(*w), (std::vector<qint64>{8, 9}));
    // Page 2 of layout 4 starts at slot 2 × 4 = 8 and holds channels 8 and 9; the selection moves
    // to its first position.
    EXPECT_EQ(w->model().currentSelectedWindow(), 8);

    // Layout 9 keeps slot 8 selected and shows its page.
    click(*w, 9);
    EXPECT_EQ(shownTiles(*w), (std::vector<qint64>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(v.pageSelectCombo->count(), 2);
    EXPECT_EQ(v.pageSelectCombo->currentIndex(), 0);
}

TEST(MainWindowController, DoubleClickOnTheNameBarZoomsAndReturns)
{
    WindowFixture w(serverWithChannels(12));
    click(*w, 9);
    w->changeMonitorViewContentToPage(1, 0); // channels 9 to 11
    QWidget *tile = w->tileOfChannel(10)->view();
    // The child found five pixels below the tile's top edge, midway across, takes the clicks; that
    // strip is the name bar.
    QWidget *background = tile->childAt(tile->width() / 2, 5);
    ASSERT_NE(background, nullptr);

    // On the picture: nothing.
    const QWidget *picture = w->tileOfChannel(10)->video_view();
    // A double click on the picture selects the tile with its press but leaves the layout at 9.
    doubleClick(background, picture->geometry().center());
    EXPECT_EQ(w->model().currentLayoutNumber(), 9);
    EXPECT_EQ(w->model().currentSelectedWindow(), 10) << "the press selected the tile";

    // On the name bar: the tile alone, then back to its page of layout 9.
    doubleClick(background, QPoint(tile->width() / 2, 5));
    EXPECT_EQ(w->model().currentLayoutNumber(), 1);
    EXPECT_EQ(shownTiles(*w), (std::vector<qint64>{10}));
    EXPECT_EQ(w->toolbarButton(1)->buttonState(), 3);
    doubleClick(background, QPoint(tile->width() / 2, 5));
    EXPECT_EQ(w->model().currentLayoutNumber(), 9);
    EXPECT_EQ(shownTiles(*w), (std::vector<qint64>{9, 10, 11}));

    // A layout button forgets the zoom.
    doubleClick(background, QPoint(tile->width() / 2, 5));
    click(*w, 4);
    EXPECT_EQ(w->model().originLayoutNumber(), -1);
}

TEST(MainWindowController, FirstAudioFrameAfterASelectionChangeRebuildsTheOutput)
{
    WindowFixture w(serverWithChannels(4));
    click(*w, 4);
    // 8 kHz mono 16-bit PCM, so the 320-byte frame below is 160 samples, or 20 ms of sound.
    AudioInfo pcm;
    pcm.codec = wp::media::kCodecPCM;
    pcm.dwSampleRate = 8000;
    pcm.wChannel = 1;
    pcm.wBitPerSample = 16;
    const QByteArray frame(320, '\0');
    // Counts the "new" entries in w.audio's log, one for each output queue built.
    const auto queuesMade = [&] {
        int made = 0;
        for (const auto &e : w.audio->log->eventList())
            made += e == "new" ? 1 : 0;
        return made;
    };

    w->didReceiveEncodedFrameAudio(frame, pcm);
    w->didReceiveEncodedFrameAudio(frame, pcm);
    // Two frames of one format build a single queue.
    const int first = queuesMade();
    EXPECT_EQ(first, 1);

    w->userChangedSelection(2, 2);
    // After another tile is selected, the next frame rebuilds the queue even though the format is
    // unchanged.
    w->didReceiveEncodedFrameAudio(frame, pcm);
    EXPECT_EQ(queuesMade(), first + 1) << "same format, rebuilt for the new tile";
    w->didReceiveEncodedFrameAudio(frame, pcm);
    // Selecting the tile already selected does not mark the output for a rebuild, so no third
    // queue follows.
    w->userChangedSelection(2, 2);
    w->didReceiveEncodedFrameAudio(frame, pcm);
    EXPECT_EQ(queuesMade(), first + 1) << "the same tile again changes nothing";
}

TEST(MainWindowController, OneChannelZoomFollowsTheSetting)
{
    for (const bool oneChannel : {true, false}) {
        SCOPED_TRACE(oneChannel);
        WindowFixture w(serverWithChannels(4), {{QStringLiteral("one_channel_digital_zoom"), oneChannel}});
        click(*w, 4);
        w->userChangedSelection(1, 1);
        for (qint64 ch : {0, 1, 3})
            w->tileOfChannel(ch)->setBIsCropEnable(true);
        // With the setting on, cropModeEnabledNotify leaves crop on the selected tile 1 only. With
        // it off, tiles 0 and 3 keep theirs too.
        w->cropModeEnabledNotify();
        EXPECT_EQ(w->tileOfChannel(0)->bIsCropEnable(), !oneChannel);
        EXPECT_TRUE(w->tileOfChannel(1)->bIsCropEnable());
        EXPECT_EQ(w->tileOfChannel(3)->bIsCropEnable(), !oneChannel);
    }
}

TEST(MainWindowController, FullScreenHidesTheToolbarAndEscapeRestoresTheWindow)
{
    WindowFixture w(serverWithChannels(6));
    const MainWindowViews &v = w->views();
    click(*w, 4);
    // Page 1 of layout 4 over six channels shows channels 4 and 5.
    w->changeMonitorViewContentToPage(1, 1);
    const auto tilesBefore = shownTiles(*w);
    ASSERT_EQ(tilesBefore, (std::vector<qint64>{4, 5}));

    // Full screen gives the monitor view all of mainView and collapses the left pane to 0. It
    // hides the toolbar, page combo, line buttons and the listed toolbar buttons, and keeps the
    // same page.
    click(*w, kFullScreenTag);
    ASSERT_TRUE(w->bIsFullScreen());
    EXPECT_EQ(v.monitorView->geometry(), v.mainView->rect());
    EXPECT_EQ(v.monitorSpliter->sizes().value(0), 0);
    for (QWidget *hidden : std::initializer_list<QWidget *>{v.upToolBar, v.pageSelectCombo, v.line1Btn, v.line4Btn,
                            static_cast<QWidget *>(w->toolbarButton(16)),
                            static_cast<QWidget *>(w->toolbarButton(kLogoutTag)),
                            static_cast<QWidget *>(w->toolbarButton(kOptionTag))})
        EXPECT_TRUE(hidden->isHidden()) << hidden->objectName().toStdString();
    EXPECT_EQ(shownTiles(*w), tilesBefore);
    EXPECT_EQ(w->tileOfChannel(4)->view()->geometry(), pixels(gridRect(*w, 4, 0), v.monitorContainer))
        << "the tiles fill the larger grid";
    EXPECT_EQ(v.monitorContainer->size(), v.mainView->size() - QSize(MainWindowViews::kDividerWidth, 0));

    // A resize while in full screen must keep the monitor view filling mainView and lay the tiles
    // out again; processEvents lets the widgets handle the resize first.
    w->window()->resize(1100, 700);
    QApplication::processEvents();
    EXPECT_EQ(v.monitorView->geometry(), v.mainView->rect());
    EXPECT_EQ(w->tileOfChannel(5)->view()->geometry(), pixels(gridRect(*w, 4, 1), v.monitorContainer));

    // Escape leaves full screen. The monitor view returns below the 54-pixel band at the top, 1100
    // wide and 700 − 54 = 646 high, and the left pane gets its 306 pixels back.
    QTest::keyClick(w->window(), Qt::Key_Escape);
    EXPECT_FALSE(w->bIsFullScreen());
    EXPECT_EQ(v.monitorView->geometry(), QRect(0, 54, 1100, 646));
    EXPECT_EQ(v.monitorSpliter->sizes().value(0), 306);
    EXPECT_FALSE(v.upToolBar->isHidden());
    EXPECT_FALSE(w->toolbarButton(kLogoutTag)->isHidden());
    EXPECT_EQ(shownTiles(*w), tilesBefore);
    EXPECT_EQ(w->tileOfChannel(5)->view()->geometry(), pixels(gridRect(*w, 4, 1), v.monitorContainer));
    // The right-hand button follows the new width: 1100 − 53.
    EXPECT_EQ(w->toolbarButton(kLogoutTag)->geometry().topLeft(), QPoint(1100 - 53, 8));

    // Escape outside the state changes nothing.
    QTest::keyClick(w->window(), Qt::Key_Escape);
    EXPECT_FALSE(w->bIsFullScreen());
    EXPECT_EQ(v.monitorView->geometry(), QRect(0, 54, 1100, 646));
}

TEST(MainWindowController, DraggedDividerComesBackAfterFullScreen)
{
    WindowFixture w(serverWithChannels(2));
    const MainWindowViews &v = w->views();
    // Dragging the handle 120 pixels to the right widens the left pane past its 306-pixel start.
    QSplitterHandle *handle = v.monitorSpliter->handle(1);
    const QPoint grip = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    QTest::mouseMove(handle, grip + QPoint(120, 0));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, grip + QPoint(120, 0));
    const int dragged = v.monitorSpliter->sizes().value(0);
    ASSERT_GT(dragged, 306);

    // After two switchToLayout(0) calls the pane must have the dragged width, not 306, and the
    // backdrop and the single tile must again fill the container.
    w->switchToLayout(0);
    w->switchToLayout(0);
    EXPECT_EQ(v.monitorSpliter->sizes().value(0), dragged);
    EXPECT_EQ(v.btnMonitorBackground->geometry(), v.monitorContainer->rect());
    EXPECT_EQ(w->tileOfChannel(0)->view()->geometry(), v.monitorContainer->rect());
}

TEST(MainWindowController, WindowResizeLaysTheShownPageOutAgain)
{
    WindowFixture w(serverWithChannels(16));
    click(*w, 16);
    w->window()->resize(1500, 950);
    QApplication::processEvents();
    const QWidget *grid = w->views().monitorContainer;
    // The grid is the window less the 306-pixel pane and the divider across, and less the 54
    // pixels above the monitor view down, so 950 − 54 = 896 high.
    EXPECT_EQ(grid->size(), QSize(1500 - 306 - MainWindowViews::kDividerWidth, 950 - 54));
    for (qint64 k = 0; k < 16; ++k)
        EXPECT_EQ(w->tileOfChannel(k)->view()->geometry(), pixels(gridRect(*w, 16, k), grid)) << k;
}

TEST(MainWindowController, ControllerGoesWithItsWindow)
{
    // Closed by the user.
    WindowFixture closed(serverWithChannels(4));
    // The fixture gives up ownership. The QPointer turns null when the controller is deleted,
    // which follows the close only once the event loop runs, so the loop is spun until it does.
    QPointer<KLMainWindowController> first = closed.controller.release();
    first->window()->close();
    EXPECT_TRUE(wp::test::spinUntil([&] { return first.isNull(); }));

    // Taken along by the program's parent window at the end.
    auto parent = std::make_unique<QWidget>();
    // The second controller borrows the settings, alert and audio objects the first fixture still
    // holds.
    KLMainWindowController::Environment environment;
    environment.settings = closed.settings.get();
    environment.alertSound = closed.alert;
    environment.audioDevice = closed.audio;
    QPointer<KLMainWindowController> second =
        new KLMainWindowController(serverWithChannels(4), parent.get(), environment);
    // Parented to the widget yet still a top-level window.
    EXPECT_EQ(second->window()->parentWidget(), parent.get());
    EXPECT_TRUE(second->window()->isWindow());
    // Deleting the parent deletes the controller at once: the pointer is null without running the
    // loop.
    parent.reset();
    EXPECT_TRUE(second.isNull());
}
