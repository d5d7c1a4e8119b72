// The playback panel in the main window without a recorder behind it: the
// mode switch, the scenes, what a decoded picture or audio frame does, the
// full-screen rebuild, the menus and the export's dialog and sheets.
#include "EventLoop.h"
#include "UiPlaybackTestSupport.h"
#include "SceneViewMeasures.h"
#include "ScopedVariable.h"
#include "media/codec/CodecID.h"
#include "ui/common/QtCoordinates.h"
#include "media/decoder/AudioInfo.h"
#include "media/decoder/ImageInfo.h"
#include "media/export/KLExportMediaManager.h"
#include "ui/mainwindow/MainWindowViews.h"
#include "ui/mainwindow/ToolbarButtons.h"
#include "ui/playback/ExportProgressPanel.h"
#include "ui/playback/PlaybackExportController.h"
#include "media/playback/KLPlaybackSessionCloser.h"
#include "ui/playback/PlaybackDay.h"
#include "ui/playback/PlaybackSnapshotPopover.h"
#include "media/snapshot/PlaybackThumbnailFile.h"
#include "ui/playback/QtExportSavePanel.h"
#include "ui/tile/KLTileView.h"
#include "ui/scene/NodeSceneView.h"
#include "ui/widgets/KLCustomizedButton.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace wp::test;
using wp::ui::PlaybackDay;
using wp::ui::Point;

namespace {

// Each test drives a PlaybackWindow, built on a server with four channels, through the same
// handlers the window's buttons and tree use.
class PlaybackPanel : public ::testing::Test {
protected:
    // Every session manager the window let go of is gone with its window.
    void TearDown() override
    {
        // The controller is reset first. The wait then fails while any session closer is still
        // pending.
        w.controller.reset();
        EXPECT_TRUE(spinUntil([] { return KLPlaybackSessionCloser::pendingCount() == 0; }))
            << KLPlaybackSessionCloser::pendingCount();
    }
    // Both modes are entered through the toolbar button's own click handler, found by its tag.
    void enterPlayback() { w->customBtnClickedInside(w->toolbarButton(wp::ui::kPlaybackTag)); }
    void enterMonitor() { w->customBtnClickedInside(w->toolbarButton(wp::ui::kMonitorTag)); }
    // A tree double-click on the channel; the session it opens finds no server.
    void play(int channel) { w->playbackSourceListDoubleClicked(server->channelAt(channel)); }
    // Dereferences the panel's session, so call it only while a channel is being played.
    wp::media::PlaybackSession &session() const { return *w->playbackPanel().session(); }
    // A picture from the session, as its stream would bring it.
    void picture(CodecID codec)
    {
        ImageInfo info;
        info.codec = codec;
        // A fixed stamp. The codec passed in is what decides how the warning reacts.
        info.timeStamp = QStringLiteral("2014-04-21 10:05:30");
        QImage frame(64, 36, QImage::Format_RGB32);
        frame.fill(Qt::darkGreen);
        emit session().pictureArrived(frame, info);
    }
    void sound(const QByteArray &audio, const AudioInfo &info) { emit session().audioArrived(audio, info); }
    // Counts the "new" events in the fake audio output's log, one for each output queue made.
    int queuesMade() const
    {
        const auto events = w.audio->log->eventList();
        return int(std::count(events.begin(), events.end(), "new"));
    }

    // server is declared before w because w is built from it, and members are built in the order
    // they are declared.
    std::shared_ptr<KLNVRServer> server = serverWithChannels(4);
    PlaybackWindow w{server};
};

TEST_F(PlaybackPanel, ModeSwitchShowsThePlaybackPaneAndBuildsTheScenesOnce)
{
    const wp::ui::MainWindowViews &views = w->views();
    // The timeline scene is null until playback is first entered.
    EXPECT_FALSE(w->playbackPanel().timeSliderLayer()) << "nothing is built before the first entry";

    enterPlayback();
    EXPECT_FALSE(w->bIsMonitoring());
    EXPECT_TRUE(views.playbackView->isVisible());
    EXPECT_FALSE(views.monitorView->isVisible());
    EXPECT_FALSE(views.line1Btn->isVisible());
    EXPECT_FALSE(views.pageSelectCombo->isVisible());
    EXPECT_FALSE(w->toolbarButton(4)->isVisible()) << "the layout buttons belong to monitor mode";
    // The pressed mode button reports state 3 and the other one state 0.
    EXPECT_EQ(w->toolbarButton(wp::ui::kPlaybackTag)->buttonState(), 3);
    EXPECT_EQ(w->toolbarButton(wp::ui::kMonitorTag)->buttonState(), 0);
    // Each entry into playback counts once: 1 now, and 2 after the round trip below.
    EXPECT_EQ(w->playbackPanel().enterPlaybackTime(), 1);
    ASSERT_TRUE(w->playbackPanel().timeSliderLayer());
    ASSERT_TRUE(w->playbackPanel().timePanelScene());
    EXPECT_EQ(w.dateLabel(), PlaybackDay::label(QDate::currentDate()));
    // The timeline starts at local midnight of today, the same instant PlaybackDay::window gives.
    EXPECT_EQ(w->playbackPanel().timeSliderLayer()->playbackDate(), PlaybackDay::window(QDate::currentDate()).start);
    // Kept so that the second entry can show that the same scene objects are reused.
    const KLTimeSliderLayer *timeline = w->playbackPanel().timeSliderLayer();
    const KLPlaybackTimePanelScene *panel = w->playbackPanel().timePanelScene();

    enterMonitor();
    EXPECT_TRUE(w->bIsMonitoring());
    EXPECT_TRUE(views.monitorView->isVisible());
    EXPECT_FALSE(views.playbackView->isVisible());
    EXPECT_TRUE(views.line1Btn->isVisible());
    EXPECT_TRUE(w->toolbarButton(4)->isVisible());
    EXPECT_EQ(w->toolbarButton(wp::ui::kMonitorTag)->buttonState(), 3);
    EXPECT_EQ(w->toolbarButton(wp::ui::kPlaybackTag)->buttonState(), 0);

    enterPlayback();
    EXPECT_EQ(w->playbackPanel().enterPlaybackTime(), 2);
    EXPECT_EQ(w->playbackPanel().timeSliderLayer(), timeline) << "the scenes survive a mode switch";
    EXPECT_EQ(w->playbackPanel().timePanelScene(), panel);
}

TEST_F(PlaybackPanel, DoubleClickPlaysAChannelAndASecondOneLetsGoOfIt)
{
    enterPlayback();
    play(1);
    // ASSERT because every later step reads the session of this channel.
    ASSERT_EQ(w->playbackPanel().currentPlaybackChannel(), server->channelAt(1));
    ASSERT_TRUE(w->playbackPanel().session());
    EXPECT_EQ(session().source().channelID, 1);
    // Playing a channel lets the user work the timeline.
    EXPECT_TRUE(w->playbackPanel().timeSliderLayer()->isUserPermitted());

    picture(wp::media::kCodecH264);
    EXPECT_EQ(w.playbackTile().latestPlaybackImg().size(), QSize(64, 36));

    // A second double-click on the channel already playing lets it go, together with its session
    // and its picture.
    play(1);
    EXPECT_FALSE(w->playbackPanel().currentPlaybackChannel()) << "the same channel again lets go of it";
    EXPECT_FALSE(w->playbackPanel().session()) << "and of its session";
    EXPECT_NE(w.playbackTile().latestPlaybackImg().size(), QSize(64, 36)) << "the tile shows its placeholder";
    play(1);
    EXPECT_EQ(w->playbackPanel().currentPlaybackChannel(), server->channelAt(1));
    EXPECT_EQ(w.dateLabel(), PlaybackDay::label(QDate::currentDate()));

    // Without a tile of its own a channel is not played.
    w->playbackSourceListDoubleClicked(std::make_shared<KLNVRChannel>(QStringLiteral("Stray"), 9, server));
    // The stray channel has ID 9, beyond the four tiles, so channel 1 stays the one played.
    EXPECT_EQ(w->playbackPanel().currentPlaybackChannel(), server->channelAt(1));

    // Live mode closes the session; the panel keeps the channel for the way back.
    enterMonitor();
    EXPECT_EQ(w->playbackPanel().currentPlaybackChannel(), server->channelAt(1));
    ASSERT_TRUE(w->playbackPanel().session());
    // The session closes later, so the test waits until its state is Closed.
    EXPECT_TRUE(spinUntil([&] { return session().state() == wp::media::PlaybackSession::State::Closed; }));
    EXPECT_FALSE(w->playbackPanel().isPBAudioEnable());
}

// The warning says that the picture cannot follow a fast or backward play
// of a stream in that format; other formats leave it as it was.
TEST_F(PlaybackPanel, MxpegWarningFollowsSpeedAndDirection)
{
    enterPlayback();
    play(0);
    // For MxPEG, forward play at speed 0 or 1 clears the warning, while a speed above 1 or
    // backward play shows it. H264 leaves the warning as it was set before the picture arrived.
    const struct {
        CodecID codec;
        qint64 speed;
        int direction;
        bool warningBefore;
        bool warningAfter;
    } cases[] = {
        {wp::media::kCodecMxPEG, 1, 1, true, false},  {wp::media::kCodecMxPEG, 0, 1, true, false},
        {wp::media::kCodecMxPEG, 2, 1, false, true},  {wp::media::kCodecMxPEG, 16, 1, false, true},
        {wp::media::kCodecMxPEG, 1, -1, false, true}, {wp::media::kCodecH264, 4, -1, false, false},
        {wp::media::kCodecH264, 1, 1, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "codec " << c.codec << " speed " << c.speed << " dir " << c.direction);
        // The warning is set first so each case shows whether the picture changed it.
        w.playbackTile().tileView()->showNotSupportingWarming(c.warningBefore);
        // Speed and direction are set before the picture, whose arrival is what updates the
        // warning.
        w->playbackPanel().speedChanged(c.speed);
        w->playbackPanel().playDirectionChaged(c.direction);
        picture(c.codec);
        EXPECT_EQ(w.warningShown(), c.warningAfter);
    }
    enterMonitor();
    EXPECT_FALSE(w.warningShown()) << "back to monitor hides it";
}

// The first sound of a newly chosen channel starts a fresh output, so no
// sound of the channel before is heard after the change; later frames join it.
TEST_F(PlaybackPanel, FirstAudioFrameAfterAChannelChangeResetsTheOutput)
{
    // 8000 Hz, one channel, 16 bits per sample: the 320 bytes below are 160 samples, 20 ms of
    // sound.
    AudioInfo pcm;
    pcm.codec = 0x800;
    pcm.dwSampleRate = 8000;
    pcm.wChannel = 1;
    pcm.wBitPerSample = 16;
    const QByteArray sound(320, '\x01');
    pcm.size = sound.size();

    enterPlayback();
    play(0);
    // Sound that arrives while the tile's audio is off makes no output queue.
    this->sound(sound, pcm);
    EXPECT_EQ(queuesMade(), 0) << "no sound until the tile's audio button turns it on";
    w->changePlaybackAudioStatus(true);
    this->sound(sound, pcm);
    this->sound(sound, pcm);
    // Two frames of one channel share a single output queue.
    EXPECT_EQ(queuesMade(), 1);
    // The first frame after the audio is turned on clears the reset flag.
    EXPECT_FALSE(w->playbackPanel().isPBAudioNeedReset());

    // Changing channel turns the audio off and marks the output for a reset.
    play(2);
    EXPECT_FALSE(w->playbackPanel().isPBAudioEnable()) << "a new channel starts silent";
    EXPECT_TRUE(w->playbackPanel().isPBAudioNeedReset());
    w->changePlaybackAudioStatus(true);
    this->sound(sound, pcm);
    // The format is the same as before, yet the first frame makes a second queue; the next frame
    // does not.
    EXPECT_EQ(queuesMade(), 2) << "same format, yet a fresh output";
    this->sound(sound, pcm);
    EXPECT_EQ(queuesMade(), 2);

    w->playbackPanel().pausePlayback();
    // After a pause the milliseconds field reads "000".
    EXPECT_EQ(w.timePanel().lblMs()->text(), QStringLiteral("000"));
}

// While the seek bar is dragged, the preview shows the thumbnail of the
// played channel nearest the dragged time, or the time alone while none is
// within the thumbnails' spacing (30 minutes over a day): never an earlier
// picture, nor one of another channel.
TEST_F(PlaybackPanel, PreviewShowsTheNearestThumbnailOfTheChannelOrTheTimeAlone)
{
    QTemporaryDir cache;
    const QByteArray savedCache = qgetenv("XDG_CACHE_HOME");
    // The thumbnails below are written under a cache folder of this test's own. The old value is
    // restored at the end.
    qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
    // The day as yyyyMMdd, the first eight digits of each 14-digit snapshot time.
    const QString day = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    // Writes a 64x36 picture in one colour under the name given for the server's address, the
    // channel and the time.
    const auto thumbnail = [&](int channel, const char *time, Qt::GlobalColor colour) {
        QImage picture(64, 36, QImage::Format_RGB32);
        picture.fill(colour);
        ASSERT_TRUE(PlaybackThumbnailFile::write(
            picture, PlaybackThumbnailFile::fileName(server->mIPAdderss(), channel, day + QLatin1String(time))));
    };
    // Channel 0 has red at 08:00 and blue at 08:30. Only channel 1 has a thumbnail at 09:10.
    thumbnail(0, "080000", Qt::red);
    thumbnail(0, "083000", Qt::blue);
    thumbnail(1, "091000", Qt::green);

    enterPlayback();
    play(0);
    PlaybackSnapshotPopover *preview = w->playbackPanel().snapshotPopover();
    // "080343" becomes the tag "yyyy/MM/dd 08:03:43" and the time "yyyyMMdd080343". The drag
    // always sits at the timeline's left end; only the strings carry the time.
    const auto drag = [&](const char *time) {
        const QString hms = QString::fromLatin1(time);
        const QString tag = QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd ")) + hms.left(2) +
                            QLatin1Char(':') + hms.mid(2, 2) + QLatin1Char(':') + hms.right(2);
        w->playbackPanel().dragSeekbarOnPoint(w.timeline().timeSegMinX(), tag, day + hms);
    };
    // Gives the colour at pixel (2, 2) as "#rrggbb", or "none" when no picture is set or the view
    // is hidden.
    const auto shownColour = [&] {
        const QPixmap shown = preview->imgvPlaybackSnapshot()->pixmap();
        return shown.isNull() || preview->imgvPlaybackSnapshot()->isHidden()
                   ? std::string("none")
                   : shown.toImage().pixelColor(2, 2).name().toStdString();
    };

    drag("080343");
    // 08:03:43 lies 223 s after red and 1577 s before blue.
    EXPECT_EQ(shownColour(), "#ff0000") << "08:00:00 lies nearer than 08:30:00";
    EXPECT_TRUE(preview->txtfieldSeekTimeStamp()->text().endsWith(QStringLiteral("08:03:43")));
    drag("082000");
    // 08:20:00 lies 600 s before blue and 1200 s after red.
    EXPECT_EQ(shownColour(), "#0000ff");
    drag("091000");
    // 09:10:00 lies 2400 s after blue, beyond 1800 s. The green picture at that very time belongs
    // to channel 1.
    EXPECT_EQ(shownColour(), "none") << "another channel's thumbnail is not this one's, nor is the last one shown";
    EXPECT_TRUE(preview->txtfieldSeekTimeStamp()->text().endsWith(QStringLiteral("09:10:00")));
    const QWidget *popover = w->playbackPanel().popover();
    ASSERT_TRUE(popover);
    EXPECT_LT(popover->height(), preview->imgvPlaybackSnapshot()->height()) << "the time alone, in a smaller preview";
    drag("075000");
    // 07:50:00 lies 600 s before red, the first thumbnail, so a time before all of them still
    // finds one.
    EXPECT_EQ(shownColour(), "#ff0000");

    w->playbackPanel().seekOnTime(day + QStringLiteral("075000"));
    // isNull tells an unset variable from an empty one, so an unset one is unset again.
    if (savedCache.isNull())
        qunsetenv("XDG_CACHE_HOME");
    else
        qputenv("XDG_CACHE_HOME", savedCache);
}

TEST_F(PlaybackPanel, FullScreenRebuildKeepsTheScenesState)
{
    enterPlayback();
    play(0);
    KLTimeSliderLayer *old = w->playbackPanel().timeSliderLayer();
    // Non-default values are set on each state of the old scene; each is then checked on the
    // rebuilt scene.
    const QDateTime day = PlaybackDay::window(QDate(2014, 4, 21)).start;
    old->setPlaybackDate(day);
    old->setIsUserPermitted(false);
    old->setShowRecordingType(2);
    old->setTimesliderMode(1);
    old->setIsExporting(true);

    for (const bool fullScreen : {true, false}) {
        SCOPED_TRACE(fullScreen);
        // Kept as a bare address and only compared, never dereferenced.
        const void *before = w->playbackPanel().timeSliderLayer();
        // Going into or out of full screen in playback mode builds a new timeline scene that
        // carries the old one's state.
        w->notifyToogleFullScreen(fullScreen);
        const KLTimeSliderLayer *rebuilt = w->playbackPanel().timeSliderLayer();
        EXPECT_NE(static_cast<const void *>(rebuilt), before) << "a new scene";
        EXPECT_EQ(rebuilt->playbackDate(), day);
        EXPECT_FALSE(rebuilt->isUserPermitted());
        EXPECT_EQ(rebuilt->showRecordingType(), 2);
        EXPECT_EQ(rebuilt->timesliderMode(), 1);
        EXPECT_TRUE(rebuilt->isExporting()) << "an export running keeps the timeline locked";
    }

    enterMonitor();
    const void *before = w->playbackPanel().timeSliderLayer();
    w->notifyToogleFullScreen(true);
    EXPECT_EQ(static_cast<const void *>(w->playbackPanel().timeSliderLayer()), before) << "monitor mode ignores it";
}

// Both menus show their first item at the point they are given, a point of
// the screen counted from its bottom-left corner.
TEST_F(PlaybackPanel, MenusOpenOnTheirFirstItemAtTheScreenPoint)
{
    enterPlayback();
    const double screenHeight = QGuiApplication::primaryScreen()->geometry().height();
    // Counted from the bottom, 240 below the screen's top is y = height - 240. On an 800-pixel
    // screen that is 560, which the menu turns into the top-left point (220, 240).
    const Point at{220, screenHeight - 240};
    // The menu's position plus its first action's top-left offset gives where that item lands.
    const auto firstItemAt = [](QMenu *menu) {
        return menu->pos() + menu->actionGeometry(menu->actions().value(0)).topLeft();
    };
    w->playbackPanel().popRecordingTypeMenu(at);
    ASSERT_TRUE(spinUntil([&] { return w->playbackPanel().menuRecordingtType()->isVisible(); }));
    EXPECT_EQ(firstItemAt(w->playbackPanel().menuRecordingtType()), QPoint(220, 240));
    const struct {
        int action;
        int type;
    } types[] = {{1, 1}, {2, 2}, {0, 0}};
    for (const auto &t : types) {
        w->playbackPanel().menuRecordingtType()->actions().value(t.action)->trigger();
        EXPECT_EQ(w->playbackPanel().timeSliderLayer()->showRecordingType(), t.type);
    }
    EXPECT_TRUE(spinUntil([&] { return !w->playbackPanel().menuRecordingtType()->isVisible(); }));

    w->playbackPanel().popExportMenu(at);
    ASSERT_TRUE(spinUntil([&] { return w->playbackPanel().menuExport()->isVisible(); }));
    EXPECT_EQ(firstItemAt(w->playbackPanel().menuExport()), QPoint(220, 240));
    EXPECT_EQ(w->playbackPanel().funcExport()->text(), QStringLiteral("Export"));
    // The same item toggles the mode: Export turns it to 1, and once it is 1 the item reads
    // "Cancel export" and turns it back to 0.
    w->playbackPanel().funcExport()->trigger();
    EXPECT_EQ(w->playbackPanel().timeSliderLayer()->timesliderMode(), 1);
    EXPECT_TRUE(spinUntil([&] { return !w->playbackPanel().menuExport()->isVisible(); }));
    w->playbackPanel().popExportMenu(at);
    EXPECT_EQ(w->playbackPanel().funcExport()->text(), QStringLiteral("Cancel export"));
    w->playbackPanel().funcExport()->trigger();
    EXPECT_EQ(w->playbackPanel().timeSliderLayer()->timesliderMode(), 0);
}

// The menus of the timeline open where the user is: the export menu at the
// pointer of a secondary click, the recording-type menu under its button.
TEST_F(PlaybackPanel, TimelineMenusOpenAtThePointerAndUnderTheirButton)
{
    QWidget *window = w->window();
    window->resize(1280, 800);
    enterPlayback();
    // The offscreen screen is smaller than the window: the timeline is
    // moved onto it, so that no menu is pushed back inside the screen.
    window->move(-500, -350);
    // Waits for the work queued by the resize and the move to run before any positions are read.
    ASSERT_TRUE(spinUntilQueuedWorkRan());
    // The timeline's view is found by its object name among the window's children.
    auto *skView = window->findChild<wp::ui::NodeSceneView *>(QStringLiteral("skView"));
    ASSERT_TRUE(skView);
    QWidget *viewport = skView->viewport();
    const auto firstItemAt = [](QMenu *menu) {
        return menu->pos() + menu->actionGeometry(menu->actions().value(0)).topLeft();
    };
    for (const int windowX : {700, 1000}) {
        SCOPED_TRACE(windowX);
        const QPoint inWindow(windowX, 740);
        // Each point is mapped from window to viewport coordinates and must fall inside the
        // viewport, or the click would not reach the timeline.
        const QPoint at = viewport->mapFrom(window, inWindow);
        ASSERT_TRUE(viewport->rect().contains(at));
        sendMouse(viewport, QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
        sendMouse(viewport, QEvent::MouseButtonRelease, at, Qt::RightButton, Qt::NoButton);
        ASSERT_TRUE(spinUntil([&] { return w->playbackPanel().menuExport()->isVisible(); }));
        // The first item must land within one pixel, in Manhattan length, of the pointer's global
        // position.
        EXPECT_LE((firstItemAt(w->playbackPanel().menuExport()) - window->mapToGlobal(inWindow)).manhattanLength(), 1);
        w->playbackPanel().menuExport()->close();
        ASSERT_TRUE(spinUntil([&] { return !w->playbackPanel().menuExport()->isVisible(); }));
    }

    const wp::ui::SceneNode *button = w.timeline().childNodeWithName(QStringLiteral("BTN_RECORDINGTYPE"));
    ASSERT_TRUE(button);
    // The button's scene frame mapped to viewport coordinates; the click goes to its centre.
    const QRectF onView = skView->viewportRectOf(button->frame());
    const QPoint middle = onView.center().toPoint();
    sendMouse(viewport, QEvent::MouseButtonPress, middle, Qt::LeftButton, Qt::LeftButton);
    sendMouse(viewport, QEvent::MouseButtonRelease, middle, Qt::LeftButton, Qt::NoButton);
    ASSERT_TRUE(spinUntil([&] { return w->playbackPanel().menuRecordingtType()->isVisible(); }));
    // The menu's first item must land at the button's bottom-left corner, in global coordinates.
    const QPoint underButton = viewport->mapToGlobal(onView.bottomLeft().toPoint());
    EXPECT_LE((firstItemAt(w->playbackPanel().menuRecordingtType()) - underButton).manhattanLength(), 1);
    w->playbackPanel().menuRecordingtType()->close();
}

// The dialog opens in the user's movies folder, which it makes when it is
// missing, so that the file it proposes can be written.
TEST(QtExportSavePanel, ProposesAFolderThatExists)
{
    // A home of the test's own without a movies folder, for this test only.
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const ScopedVariable homeVariable("HOME", home.path());
    // The config home is also moved into the temporary home, so no user-directory setting from
    // elsewhere moves the movies folder.
    const ScopedVariable configVariable("XDG_CONFIG_HOME", home.filePath(QStringLiteral(".config")));
    const QString movies = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    ASSERT_TRUE(movies.startsWith(home.path())) << movies.toStdString();
    // The folder is missing at the start, so only the dialog can have made it.
    ASSERT_FALSE(QFileInfo::exists(movies));

    QWidget window;
    QtExportSavePanel panel(&window);
    panel.beginSheet(QStringLiteral("Export To"), QStringLiteral("range.mp4"), [](const QString &) {});
    // The panel's dialog is a child of the given window.
    auto *dialog = window.findChild<QFileDialog *>();
    ASSERT_TRUE(dialog);
    const QFileInfo proposed(dialog->selectedFiles().value(0));
    EXPECT_EQ(proposed.fileName(), QStringLiteral("range.mp4"));
    EXPECT_TRUE(proposed.dir().exists()) << proposed.filePath().toStdString();
    EXPECT_EQ(proposed.absolutePath(), QFileInfo(movies).absoluteFilePath());
    dialog->reject();
}

TEST_F(PlaybackPanel, ExportDialogProposesTheRangeAndACancelFreesTheTimeline)
{
    enterPlayback();
    play(0);
    const QDateTime begin(QDate(2014, 4, 21), QTime(10, 0, 0));
    const QDateTime end(QDate(2014, 4, 21), QTime(10, 5, 30));
    // The timeline locks itself when it asks for an export.
    w->playbackPanel().timeSliderLayer()->setIsExporting(true);
    // Returns true once the save dialog has been asked for.
    EXPECT_TRUE(w->playbackPanel().startExportVideoWithBeginDate(begin, end, false));
    EXPECT_EQ(w.savePanel->asked, 1);
    EXPECT_EQ(w.savePanel->lastTitle, QStringLiteral("Export To"));
    // The proposed name joins begin and end as "yyyy-MM-dd HH-mm-ss" with '~' between them and
    // ".mp4" after them.
    EXPECT_EQ(w.savePanel->lastProposedName, QStringLiteral("2014-04-21 10-00-00~2014-04-21 10-05-30.mp4"));
    EXPECT_TRUE(w->playbackPanel().timeSliderLayer()->isExporting()) << "locked while the dialog is open";

    // An empty answer is a cancel. It unlocks the timeline and makes no export manager.
    w.savePanel->answer(QString());
    EXPECT_FALSE(w->playbackPanel().timeSliderLayer()->isExporting());
    EXPECT_FALSE(w->playbackPanel().exportController().exportManager()) << "nothing is exported";
}

// A failed set-up or a broken session ends the sheet with an alert and
// gives the timeline back; other reports leave it as it is.
TEST_F(PlaybackPanel, ExportFailureReportsEndTheSheetAndUnlockTheTimeline)
{
    enterPlayback();
    play(0);
    const QDateTime begin(QDate(2014, 4, 21), QTime(10, 0, 0));
    // A manager for 60 s of channel 0 into a.mp4, used only as the sender of the reports below.
    KLExportMediaManager manager(server, 0, begin, begin.addSecs(60), false, w.dir.filePath(QStringLiteral("a.mp4")));
    const QString unwritten = QStringLiteral("The movie could not be written to %1.")
                                  .arg(QDir::toNativeSeparators(w.dir.filePath(QStringLiteral("a.mp4"))));
    const QString serverError = QStringLiteral("Server error. Please try again.");
    const struct {
        ExportReportCode code;
        bool failure;
        QString text;
    } cases[] = {{ExportReportCode::SetupWriterSuccess, false, {}},
                 {ExportReportCode::ExportMediaFinished, false, {}},
                 {ExportReportCode::SetupWriterFail, true, unwritten},
                 {ExportReportCode::SessionError, true, serverError}};
    PlaybackExportController &exports = w->playbackPanel().exportController();
    // Reports go through the delegate interface, as a manager would send them.
    KLExportMediaManagerDelegate &reports = exports;
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.code));
        // An export asked for: the timeline locks itself and the dialog is open.
        w->playbackPanel().timeSliderLayer()->setIsExporting(true);
        exports.exportRange(0, begin, begin.addSecs(60), false);
        // Once writing starts, the progress sheet shows at 0.
        reports.report(ExportReportCode::WriterStartWriting, manager);
        ASSERT_TRUE(spinUntil([&] { return exports.panelExportProgress()->isVisible(); }));
        EXPECT_EQ(exports.panelExportProgress()->progressBar()->value(), 0);
        // A progress of 140 leaves the bar at 100.
        reports.notifyExportMediaProgress(140, manager);
        EXPECT_EQ(exports.panelExportProgress()->progressBar()->value(), 100);

        reports.report(c.code, manager);
        // The sheet and the alert change only after queued work runs.
        ASSERT_TRUE(spinUntilQueuedWorkRan());
        EXPECT_EQ(exports.panelExportProgress()->isVisible(), !c.failure);
        EXPECT_EQ(w->playbackPanel().timeSliderLayer()->isExporting(), !c.failure);
        QMessageBox *alert = w.alert("exportFailureAlert");
        // An alert appears exactly when the case is a failure.
        ASSERT_EQ(alert != nullptr, c.failure);
        if (alert) {
            EXPECT_EQ(alert->informativeText(), c.text);
            EXPECT_EQ(alert->icon(), QMessageBox::Critical);
            alert->button(QMessageBox::Ok)->click();
            EXPECT_TRUE(spinUntil([&] { return !w.alert("exportFailureAlert"); }));
        }
        // Closing the manager hides the sheet and unlocks the timeline in every case.
        reports.notifyExportMediaManagerClose(manager);
        EXPECT_FALSE(exports.panelExportProgress()->isVisible());
        EXPECT_FALSE(w->playbackPanel().timeSliderLayer()->isExporting());
        // Answers the save dialog that exportRange left open, so the next case starts clean.
        w.savePanel->answer(QString());
    }
}

// Without a channel nothing is sought: a drag of the seek bar leaves it,
// once let go, at the time the panel shows (the start of the day), before
// any channel was chosen and after one was let go.
TEST_F(PlaybackPanel, WithoutAChannelTheSeekBarShowsTheTimeShown)
{
    enterPlayback();
    KLTimeSliderLayer &timeline = w.timeline();
    const wp::ui::SceneNode *seekBar = timeline.childNodeWithName(QStringLiteral("SEEKBAR"));
    // The timeline's left end is 00:00:00 of the shown day.
    const double startOfDay = timeline.timeSegMinX();
    // 36 s past the hour, in the middle of that second.
    const auto xOfHour = [&](int hour) {
        // For hour 15 this is the left end plus 54036.5 / 86400 of the timeline's width.
        return startOfDay + (hour * 3600 + 36.5) / 86400 * (double(timeline.timeSegMaxX()) - timeline.timeSegMinX());
    };
    const auto dragTo = [&](double x) {
        // Each drag grabs the bar where it stands and moves it in 5-unit steps, then to x exactly.
        timeline.mouseDown({seekBar->position().x, 40});
        for (double at = seekBar->position().x + 5; at < x; at += 5)
            timeline.mouseDragged({at, 40});
        timeline.mouseDragged({x, 40});
        timeline.mouseUp({x, 40});
    };
    for (bool letGo : {false, true}) {
        // First pass: no channel has been chosen yet. Second pass: channel 0 is played, dragged to
        // 15:00:36 and then let go with a second double-click.
        SCOPED_TRACE(letGo ? "a channel let go of" : "no channel chosen yet");
        if (letGo) {
            play(0);
            dragTo(xOfHour(15));
            ASSERT_EQ(w.timeLabel(), QStringLiteral("15:00:36"));
            // The bar really moved, so the return to the start of the day below comes from letting
            // go.
            ASSERT_GT(seekBar->position().x, xOfHour(14));
            play(0);
        }
        ASSERT_FALSE(w->playbackPanel().currentPlaybackChannel());
        EXPECT_EQ(w.timeLabel(), QStringLiteral("00:00:00"));
        EXPECT_NEAR(seekBar->position().x, startOfDay, 1e-3);
        dragTo(xOfHour(22));
        EXPECT_EQ(w.timeLabel(), QStringLiteral("00:00:00"));
        EXPECT_NEAR(seekBar->position().x, startOfDay, 1e-3);
    }
}

// Export mode opens its handles inside the range the timeline shows: where
// they were when that holds (at first about 00:30 to 02:30 of a day), else on
// the shown part of the range. The export button asks for what they show.
TEST_F(PlaybackPanel, ExportModeOpensItsHandlesInsideTheRangeShown)
{
    enterPlayback();
    play(0);
    KLTimeSliderLayer &timeline = w.timeline();
    const QDate day(2014, 4, 21);
    const struct {
        const char *what;
        QDateTime begin; // invalid: the whole of today
        QDateTime end;
        qint64 from; // the seconds of the shown day the export asks for
        qint64 to;
    } cases[] = {
        {"a day", {}, {}, timeline.exportBeginSecond(), timeline.exportEndSecond()},
        {"10:00 to 10:01", QDateTime(day, QTime(10, 0)), QDateTime(day, QTime(10, 1)), 36000, 36060},
        {"22:00 to 02:00 the next day", QDateTime(day, QTime(22, 0)), QDateTime(day.addDays(1), QTime(2, 0)), 79200,
         86399},
    };
    // At first the handles sit about 00:30 and 02:30 into the day, that is 1800 s and 9000 s.
    ASSERT_NEAR(double(cases[0].from), 1800, 1);
    ASSERT_NEAR(double(cases[0].to), 9000, 1);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.begin.isValid()) {
            // Sets the shown range. A range from 22:00 into the next day is cut at 23:59:59, 86399
            // s.
            ASSERT_TRUE(w->playbackPanel().playbackDateSettingsPanelComfirmDateWithString(
                c.begin.toString(QStringLiteral("yyyy.MM.dd")), c.begin.toString(QStringLiteral("HH:mm:ss")),
                c.begin, c.end));
        }
        w->playbackPanel().funcExport()->trigger();
        ASSERT_EQ(timeline.timesliderMode(), 1);
        const wp::ui::SceneNode *button = timeline.childNodeWithName(QStringLiteral("BTN_EXPORT"));
        const wp::ui::Rect frame = button->frame();
        const Point middle{frame.x + frame.width / 2, frame.y + frame.height / 2};
        // The button must be the topmost node at its own centre, or the click would reach another
        // node.
        ASSERT_EQ(timeline.nodeAtPoint(middle), button);
        timeline.mouseDown(middle);
        timeline.mouseUp(middle);
        // Midnight of the shown day, to which the seconds asked for are added to build the
        // expected name.
        const QDateTime midnight(c.begin.isValid() ? day : QDate::currentDate(), QTime(0, 0));
        const QString pattern = QStringLiteral("yyyy-MM-dd HH-mm-ss");
        EXPECT_EQ(w.savePanel->lastProposedName, midnight.addSecs(c.from).toString(pattern) + QLatin1Char('~') +
                                                     midnight.addSecs(c.to).toString(pattern) +
                                                     QStringLiteral(".mp4"));
        // The dialog is cancelled and export mode left, so each case starts in the normal mode.
        w.savePanel->answer(QString());
        w->playbackPanel().funcExport()->trigger();
        ASSERT_EQ(timeline.timesliderMode(), 0);
    }
}

TEST_F(PlaybackPanel, DayButtonsAndRangeWaitForAChannel)
{
    enterPlayback();
    const QString today = w.dateLabel();
    // Without a channel, neither day button changes the date, and a confirmed range returns false.
    w->playbackPanel().btnDateBeforeclicked();
    w->playbackPanel().btnDateAfterclicked();
    EXPECT_EQ(w.dateLabel(), today);
    EXPECT_FALSE(w->playbackPanel().playbackDateSettingsPanelComfirmDateWithString(
        QStringLiteral("2014.04.21"), QStringLiteral("10:00:00"), QDateTime(QDate(2014, 4, 21), QTime(10, 0)),
        QDateTime(QDate(2014, 4, 21), QTime(12, 0))));
    EXPECT_EQ(w.dateLabel(), today);
    // The calendar opens all the same.
    w->playbackPanel().btnCalendarclicked();
    EXPECT_TRUE(spinUntil([&] { return w->playbackPanel().panelPlaybackTimeSetting()->isVisible(); }));
    w->playbackPanel().playbackDateSettingsPanelCancel();
    EXPECT_TRUE(spinUntil([&] { return !w->playbackPanel().panelPlaybackTimeSetting()->isVisible(); }));
}

} // namespace
