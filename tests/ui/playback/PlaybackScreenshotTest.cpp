// Pictures of the playback panel for the eye (and the README), against the
// demo scenario: written under the build's screenshot folder.
#include "DemoScreenshotSupport.h"
#include "MainWindowSimSupport.h"
#include "EventLoop.h"
#include "UiPlaybackTestSupport.h"
#include "SceneViewMeasures.h"
#include "ui/playback/ExportProgressPanel.h"
#include "media/playback/KLPlaybackSessionCloser.h"
#include "media/playback/PlaybackSession.h"
#include "ui/playback/PlaybackExportController.h"
#include "ui/playback/PlaybackSnapshotPopover.h"
#include "ui/scene/NodeSceneView.h"
#include "ui/scene/SpriteNode.h"
#include "ui/timeline/KLPlaybackTimePanelScene.h"
#include "media/snapshot/PlaybackThumbnailFile.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace wp::test;

namespace {

// The window with its open sheet drawn where it stands over it.
QPixmap withSheet(QWidget *window, QWidget *sheet)
{
    // window->grab() paints only the window's own widgets, so the sheet's own grab is drawn over
    // it at the gap between the two global origins; a window at (100, 50) and a sheet at (400,
    // 120) put the sheet at (300, 70) in the picture.
    QPixmap picture = window->grab();
    QPainter painter(&picture);
    painter.drawPixmap(sheet->mapToGlobal(QPoint()) - window->mapToGlobal(QPoint()), sheet->grab());
    return picture;
}

} // namespace

// The thumbnails the grabber wrote so far, oldest time first.
QStringList thumbnailFiles()
{
    return QDir(PlaybackThumbnailFile::folder()).entryList({QStringLiteral("tb-*.png")}, QDir::Files, QDir::Name);
}

// Where a widget lies in its window.
QRect inWindow(const QWidget *widget)
{
    // mapTo gives the widget's top-left in the window's coordinates; the callers check this rect
    // against QRect(0, 0, window size).
    return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
}

// Measured in the pixels the views show, at the window's minimum size: every
// button of the playback panel can be hit all over a square of 20 x 20 px
// around its middle, the hour labels shown keep apart and read, and all of
// it lies inside the window. So when the window opens playback at that size,
// and when it shrinks to it while a day plays.
TEST(PlaybackScreenshot, AtTheMinimumSizeButtonsKeepTheirHitAreaAndHourLabelsKeepApart)
{
    const QuickTimings quick;
    NvrSim sim(quietDemoScenario());
    SimLogin login(sim, QStringLiteral("admin"), QStringLiteral("admin-demo"));
    ASSERT_TRUE(login.ready);
    PlaybackWindow w(login.server);
    QWidget *window = w->window();
    const QSize minimum = window->minimumSize();
    // Every measure below is taken at this size, so a change to the window's minimum stops the
    // test here rather than measuring at some other size.
    ASSERT_EQ(minimum, QSize(1040, 600));
    PlaybackPanelController &panel = w->playbackPanel();
    auto *skView = window->findChild<wp::ui::NodeSceneView *>(QStringLiteral("skView"));
    auto *leftView = window->findChild<wp::ui::NodeSceneView *>(QStringLiteral("leftPanelSKView"));
    ASSERT_TRUE(skView && leftView);

    // Runs twice, once per way of reaching the minimum size; SCOPED_TRACE tags each failure with
    // the phase, and a failed ASSERT inside returns only from this lambda, not from the test.
    const auto measure = [&](const char *when) {
        SCOPED_TRACE(when);
        // Queued work such as the relayout after a resize runs first, so the size and frames read
        // below are the settled ones.
        ASSERT_TRUE(spinUntilQueuedWorkRan());
        ASSERT_EQ(window->size(), minimum);
        KLTimeSliderLayer &timeline = w.timeline();
        EXPECT_TRUE(QRect(QPoint(0, 0), window->size()).contains(inWindow(skView)));
        EXPECT_TRUE(QRect(QPoint(0, 0), window->size()).contains(inWindow(leftView)));
        // One grab of the timeline view serves every glyph-height check, so all labels are
        // measured in the same pixels.
        const QImage picture = skView->grab().toImage();

        // Holds the viewport rects of the visible labels in the order hourLabels yields them; each
        // must start at least one pixel right of the previous one, e.g. a right edge at 120.0
        // needs the next left at 121.0 or more.
        std::vector<QRectF> shown;
        for (const wp::ui::LabelNode *label : hourLabels(timeline)) {
            if (label->isHidden())
                continue;
            const QRectF onView = skView->viewportRectOf(label->frame());
            EXPECT_TRUE(QRectF(skView->rect()).contains(onView)) << label->text().toStdString();
            EXPECT_GE(glyphHeightOnView(*skView, picture, *label), 10) << label->text().toStdString();
            if (!shown.empty()) {
                EXPECT_GE(onView.left(), shown.back().right() + 1)
                    << label->text().toStdString() << " keeps apart from the label before it";
            }
            shown.push_back(onView);
        }
        // Every fourth hour over a day with both ends, 0 through 24, gives the seven labels 0, 4,
        // 8, 12, 16, 20 and 24.
        EXPECT_GE(shown.size(), 7u) << "every fourth hour at least is labelled";

        wp::ui::SceneNode *pointer = timeline.childNodeWithName(QStringLiteral("SHUTTLE"));
        wp::ui::SceneNode *recordingType = timeline.childNodeWithName(QStringLiteral("BTN_RECORDINGTYPE"));
        ASSERT_TRUE(pointer && recordingType);
        // The pointer is a drag grip, so only its hit area is checked here, not the pixels missed
        // around its middle.
        const QRectF grip = hitAreaOnView(*skView, *pointer);
        EXPECT_GE(grip.width(), 20);
        EXPECT_GE(grip.height(), 20);
        // A node passes when its picture frame lies inside the view and no pixel of the 20 px
        // square around its middle misses it; alsoCounts lets child nodes that cover the button,
        // such as the recording-type label, count as hits.
        const auto button = [&](wp::ui::SceneModel &scene, const wp::ui::NodeSceneView &view,
                                const wp::ui::SceneNode *node, std::vector<const wp::ui::SceneNode *> alsoCounts = {}) {
            ASSERT_TRUE(node);
            EXPECT_TRUE(QRectF(view.rect()).contains(view.viewportRectOf(pictureFrameInScene(*node))))
                << node->name().toStdString();
            EXPECT_EQ(pixelsMissedAround(view, scene, *node, 20, alsoCounts), 0) << node->name().toStdString();
        };
        // The play button is a child of the pointer, so these are checked again with the pointer
        // held at each end of the bar.
        const auto shuttleButtons = [&] {
            button(timeline, *skView, pointer->childNodeWithName(QStringLiteral("PLAYBACK_SHUTTLEBTN")));
            button(timeline, *skView, timeline.childNodeWithName(QStringLiteral("SHUTTLE_SPEED_MINUS")));
            button(timeline, *skView, timeline.childNodeWithName(QStringLiteral("SHUTTLE_SPEED_ADD")));
        };
        button(timeline, *skView, recordingType,
               {recordingType->childNodeWithName(QStringLiteral("DISPLAY_RECORDINGTYPE"))});
        shuttleButtons();
        KLPlaybackTimePanelScene &timePanel = w.timePanel();
        for (const char *name : {"CALENDAR", "DATEBEFORE", "DATEAFTER"})
            button(timePanel, *leftView, timePanel.childNodeWithName(QLatin1String(name)));

        // The pointer held at either end of the bar.
        const auto *bar = timeline.childNodeWithName(QStringLiteral("SHUTTLEBAR"));
        // Half the bar's frame width on each side of its x, e.g. a bar at 500 that is 200 wide
        // gives ends at 600 and 400; the pointer must reach each end exactly before the buttons
        // are checked.
        const double reach = bar->frame().width / 2;
        for (const double end : {bar->position().x + reach, bar->position().x - reach}) {
            timeline.mouseDown(timeline.convertToScene(pointer->position()));
            timeline.mouseDragged({end, 40});
            ASSERT_EQ(pointer->position().x, end);
            shuttleButtons();
            // Released only after the check, so the buttons are measured while the pointer is held
            // at the end.
            timeline.mouseUp({end, 40});
        }

        // The export buttons are checked while export mode is shown, and exportVideo is called
        // again before measure returns.
        panel.exportVideo();
        for (const char *name : {"BTN_EXPORT", "EXPORT_TIMEBEGIN", "EXPORT_TIMEEND"})
            button(timeline, *skView, timeline.childNodeWithName(QLatin1String(name)));
        panel.exportVideo();
    };

    // Resized before playback opens, so the panel first lays out at the minimum size.
    window->resize(minimum);
    w->playbackBtnClicked();
    w->playbackSourceListDoubleClicked(login.server->channelAt(0));
    // The session must stand paused and both recording lists must be in, with none still pending,
    // so the screenshot and the measures show a full day's bars.
    ASSERT_TRUE(spinUntil([&] {
        return panel.session() && panel.session()->state() == wp::media::PlaybackSession::State::Paused;
    }, 30s));
    ASSERT_TRUE(spinUntil([&] {
        return !w.timeline().arrayTimeFileName().isEmpty() && !w.timeline().arrayTimeAlarmFileName().isEmpty() &&
               SimLogin::service().pendingRecordingListCount() == 0;
    }, 30s));
    ASSERT_TRUE(spinUntilQueuedWorkRan());
    saveScreenshotPicture(window->grab(), "main-window-playback-minimum-size");
    measure("opened at the minimum size");

    // Grown first so that the later shrink happens while a day plays.
    window->resize(1280, 800);
    ASSERT_TRUE(spinUntilQueuedWorkRan());
    // Play, pressed on the timeline.
    const wp::ui::SceneNode *play = w.timeline()
                                        .childNodeWithName(QStringLiteral("SHUTTLE"))
                                        ->childNodeWithName(QStringLiteral("PLAYBACK_SHUTTLEBTN"));
    // Press and release go through the timeline's own mouse handlers at the play button's scene
    // origin, as a click on it would.
    w.timeline().mouseDown(play->convertToScene({0, 0}));
    w.timeline().mouseUp(play->convertToScene({0, 0}));
    ASSERT_TRUE(spinUntil([&] {
        return w.timeline().isPlaying() && panel.session()->state() == wp::media::PlaybackSession::State::Playing;
    }, 30s));
    // The count of normal and alarm bars before the shrink; the shrink must leave it unchanged and
    // playing must go on.
    const std::size_t bars = w.timeline().arrayTimeDisplay().size() + w.timeline().arrayTimeAlarmDisplay().size();
    window->resize(minimum);
    measure("shrunk to it while a day plays");
    EXPECT_TRUE(w.timeline().isPlaying()) << "the timeline shows what plays";
    EXPECT_EQ(w.timeline().arrayTimeDisplay().size() + w.timeline().arrayTimeAlarmDisplay().size(), bars);

    // Dropping the controller closes the session; the wait lets the closer finish before the
    // simulator goes away, and its result is not asserted.
    w.controller.reset();
    spinUntil([] { return KLPlaybackSessionCloser::pendingCount() == 0; }, 30s);
}

TEST(PlaybackScreenshot, PlaybackModeExportModeAndTheProgressSheet)
{
    const QuickTimings quick;
    const ThumbnailMaking thumbnails(0.05);
    NvrSim sim(quietDemoScenario());
    {
        SimLogin login(sim, QStringLiteral("admin"), QStringLiteral("admin-demo"));
        ASSERT_TRUE(login.ready);
        PlaybackWindow w(login.server);
        QWidget *window = w->window();
        window->resize(1280, 800);

        w->playbackBtnClicked();
        w->playbackSourceListDoubleClicked(login.server->channelAt(0));
        // The tile shows its placeholder until the session's first picture.
        const QImage placeholder = w.playbackTile().latestPlaybackImg();
        ASSERT_TRUE(spinUntil([&] {
            return w->playbackPanel().session()->state() == wp::media::PlaybackSession::State::Paused;
        }, 30s));
        // Playing is started only once the session stands paused.
        w->playbackPanel().startPlayback();
        ASSERT_TRUE(spinUntil([&] {
            const QImage shown = w.playbackTile().latestPlaybackImg();
            return !shown.isNull() && shown != placeholder;
        }, 30s));
        // The day's recording lists arrive: normal and alarm recordings.
        ASSERT_TRUE(spinUntil([&] {
            return !w.timeline().arrayTimeFileName().isEmpty() && !w.timeline().arrayTimeAlarmFileName().isEmpty() &&
                   SimLogin::service().pendingRecordingListCount() == 0;
        }, 30s));
        ASSERT_TRUE(spinUntilQueuedWorkRan());
        saveScreenshotPicture(window->grab(), "main-window-playback");

        {
            // At the window's default size hour labels read and buttons can be
            // hit, measured in the timeline view's pixels.
            auto *skView = window->findChild<wp::ui::NodeSceneView *>(QStringLiteral("skView"));
            ASSERT_TRUE(skView);
            const QImage timeline = skView->grab().toImage();
            const auto labels = hourLabels(w.timeline());
            // At the default size every hour label is present, and each must read at least 10 px
            // high.
            ASSERT_EQ(labels.size(), 25u);
            for (const wp::ui::LabelNode *label : labels)
                EXPECT_GE(glyphHeightOnView(*skView, timeline, *label), 10) << label->text().toStdString();
            wp::ui::SceneNode *pointer = w.timeline().childNodeWithName(QStringLiteral("SHUTTLE"));
            ASSERT_TRUE(pointer);
            std::vector<const wp::ui::SceneNode *> buttons{pointer,
                                                           pointer->childNodeWithName(QStringLiteral("PLAYBACK_SHUTTLEBTN"))};
            for (const char *name : {"BTN_RECORDINGTYPE", "BTN_EXPORT", "SHUTTLE_SPEED_MINUS", "SHUTTLE_SPEED_ADD"})
                buttons.push_back(w.timeline().childNodeWithName(QLatin1String(name)));
            for (const wp::ui::SceneNode *button : buttons) {
                ASSERT_TRUE(button);
                const QRectF area = hitAreaOnView(*skView, *button);
                EXPECT_GE(area.width(), 20) << button->name().toStdString();
                EXPECT_GE(area.height(), 20) << button->name().toStdString();
            }
            const wp::ui::SceneNode *seekBar = w.timeline().childNodeWithName(QStringLiteral("SEEKBAR"));
            ASSERT_TRUE(seekBar);
            // The seek bar is thin, so it needs only 8 px of width to hit, not the buttons' 20.
            EXPECT_GE(hitAreaOnView(*skView, *seekBar).width(), 8);
        }

        // A drag of the seek bar to the time of a thumbnail shows the preview
        // above the pointer; letting go closes it.
        ASSERT_TRUE(spinUntil([] { return thumbnailFiles().size() >= 2; }, 60s));
        const QString thumbnail = thumbnailFiles().first();
        // chopped(4) drops ".png" and right(6) keeps the last six digits, so a name ending
        // "093015.png" gives 09:30:15.
        const QTime shot = QTime::fromString(thumbnail.chopped(4).right(6), QStringLiteral("HHmmss"));
        ASSERT_TRUE(shot.isValid()) << thumbnail.toStdString();
        KLTimeSliderLayer &timeline = w.timeline();
        auto *seekBar = dynamic_cast<wp::ui::SpriteNode *>(timeline.childNodeWithName(QStringLiteral("SEEKBAR")));
        ASSERT_TRUE(seekBar);
        // Maps the time to x as a share of the day across the segment; the +0.5 aims at the middle
        // of that second. At 12:00:00 and a segment from 100 to 1100 this is 43200.5 / 86400 ×
        // 1000 + 100, about 600.006.
        const double target = timeline.timeSegMinX() + ((shot.msecsSinceStartOfDay() / 1000 + 0.5) / 86400) *
                                                            (double(timeline.timeSegMaxX()) - timeline.timeSegMinX());
        // The drag moves in 2 px steps from the seek bar up to the target, then lands on it
        // exactly; a target left of the bar skips the steps.
        timeline.mouseDown({seekBar->position().x, 40});
        for (double x = seekBar->position().x + 2; x < target; x += 2)
            timeline.mouseDragged({x, 40});
        timeline.mouseDragged({target, 40});
        ASSERT_TRUE(spinUntilQueuedWorkRan());
        QWidget *preview = w->playbackPanel().popover();
        ASSERT_TRUE(preview && preview->isVisible()) << "the drag shows the preview";
        PlaybackSnapshotPopover *content = w->playbackPanel().snapshotPopover();
        EXPECT_TRUE(content->txtfieldSeekTimeStamp()->text().endsWith(shot.toString(QStringLiteral("HH:mm:ss"))))
            << content->txtfieldSeekTimeStamp()->text().toStdString();
        EXPECT_FALSE(content->imgvPlaybackSnapshot()->pixmap().isNull()) << "with the thumbnail of that time";
        // Centred on the pointer, standing on the timeline's top edge.
        const wp::ui::NodeSceneView *timelineView = w->playbackPanel().playbackPanelViews().skView;
        // The scene point (target, 0) goes through the view to global coordinates, the frame the
        // popover's geometry is in.
        const QPoint pointer =
            timelineView->viewport()->mapToGlobal(timelineView->mapFromScene(QPointF(target, 0)));
        const QRect shown = preview->frameGeometry();
        EXPECT_NEAR(shown.center().x(), pointer.x(), 2);
        // QRect::bottom() is the last row inside, so bottom() + 1 is the first row below, which
        // must be the viewport's top edge.
        EXPECT_EQ(shown.bottom() + 1, timelineView->viewport()->mapToGlobal(QPoint(0, 0)).y());
        EXPECT_EQ(w.timeLabel().toStdString(), shot.toString(QStringLiteral("HH:mm:ss")).toStdString())
            << "pictures that arrive during the drag leave the dragged time shown";
        // The popover is drawn over the window grab, since the grab alone leaves it out.
        saveScreenshotPicture(withSheet(window, preview), "main-window-playback-preview");
        timeline.mouseUp({target, 40});
        EXPECT_FALSE(preview->isVisible()) << "letting go closes it";

        w->playbackPanel().exportVideo();
        ASSERT_TRUE(spinUntilQueuedWorkRan());
        saveScreenshotPicture(window->grab(), "main-window-playback-export-mode");

        // The recorder holds the export's pictures back, so the sheet stays.
        sim.control("/sim/playback/stream-faults", {{"stall_after", 10}});
        w.timeline().setIsExporting(true);
        // An export of ten minutes from 10:00 yesterday; the save panel's answer gives a file in
        // the test's folder.
        const QDateTime begin(QDate::currentDate().addDays(-1), QTime(10, 0));
        w->playbackPanel().startExportVideoWithBeginDate(begin, begin.addSecs(600), false);
        w.savePanel->answer(w.dir.filePath(QStringLiteral("export.mp4")));
        PlaybackExportController &exports = w->playbackPanel().exportController();
        ExportProgressPanel *sheet = exports.panelExportProgress();
        ASSERT_TRUE(spinUntil([&] { return sheet->isVisible(); }, 60s));
        // Progress is set to 37 by hand so the picture shows a part-filled bar instead of whatever
        // the stalled stream reached.
        exports.notifyExportMediaProgress(37, *exports.exportManager());
        ASSERT_TRUE(spinUntilQueuedWorkRan());
        saveScreenshotPicture(withSheet(window, sheet), "main-window-export-progress");

        // Cancel must close the sheet before the same cleanup as the first test runs.
        sheet->btnExportCancel()->click();
        EXPECT_TRUE(spinUntil([&] { return !sheet->isVisible(); }, 60s));
        w.controller.reset();
        spinUntil([] { return KLPlaybackSessionCloser::pendingCount() == 0; }, 30s);
    }
}
