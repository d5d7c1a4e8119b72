// Pictures of the timeline (play and export mode), the time panel and the
// date-range panel, written for a person to look at; a few pixels are checked
// so that a picture drawn upside down or not at all fails here.
#include "FakeTimePanelDelegates.h"
#include "SceneViewMeasures.h"
#include "TimelineTestSupport.h"

#include "service/records/KLEdgeRecordingTimeData.h"
#include "ui/scene/NodeGraphicsScene.h"
#include "ui/scene/NodeSceneView.h"
#include "ui/scene/UiSceneMetrics.h"
#include "ui/timeline/KLPlaybackTimeDetailSettingPanel.h"
#include "ui/timeline/KLPlaybackTimePanelScene.h"

#include <QDateEdit>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTimeEdit>

#include <gtest/gtest.h>

namespace {

using wp::test::centreOf;
using wp::test::sceneFrame;
using wp::test::TimelineFixture;

// Every rendered image has this many pixels per scene unit, and colourAt scales by the same
// factor, so the pixel checks stay aligned if it changes; a 300 x 150 scene becomes 600 x 300
// pixels.
constexpr qreal kPixelRatio = 2;

// The scene as a view of its own size shows it, at twice the resolution.
QImage render(wp::ui::SceneModel &model)
{
    wp::ui::NodeGraphicsScene scene(model);
    const QSizeF size(model.size().width, model.size().height);
    // A QImage starts uninitialised, so it is filled with transparent before painting, and any
    // area the scene leaves undrawn reads as alpha zero.
    QImage image((size * kPixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    // The whole sceneRect is scaled onto the enlarged target, so one scene unit covers kPixelRatio
    // pixels in each direction.
    scene.render(&painter, QRectF(QPointF(0, 0), size * kPixelRatio), scene.sceneRect());
    painter.end();
    return image;
}

void save(const QImage &image, const char *name)
{
    // mkpath also creates missing parents and succeeds if the folder already exists; without it
    // the first save into a fresh build tree would fail.
    QDir().mkpath(QStringLiteral(WP_SCREENSHOT_DIR));
    const QString path = QStringLiteral(WP_SCREENSHOT_DIR "/%1.png").arg(QLatin1String(name));
    // EXPECT rather than ASSERT: a picture that cannot be written is reported, but the pixel
    // checks after it still run.
    EXPECT_TRUE(image.save(path)) << path.toStdString();
}

// The colour at a point of the scene (bottom-left coordinates).
QColor colourAt(const QImage &image, const wp::ui::SceneModel &model, wp::ui::Point point)
{
    // Scene y grows upwards and image rows grow downwards, so y is flipped: in a scene 150 high,
    // point (150, 130) reads column 300, row (150 - 130) * 2 = 40; int() truncates toward zero.
    return image.pixelColor(QPoint(int(point.x * kPixelRatio), int((model.size().height - point.y) * kPixelRatio)));
}

void expectColour(const QColor &actual, const char *hex, const char *what)
{
    // Alpha is ignored and each colour channel may differ by up to 12, which absorbs antialiasing
    // and blending at the sampled spot.
    const QColor expected{QLatin1String(hex)};
    EXPECT_NEAR(actual.red(), expected.red(), 12) << what;
    EXPECT_NEAR(actual.green(), expected.green(), 12) << what;
    EXPECT_NEAR(actual.blue(), expected.blue(), 12) << what;
}

qint64 localSeconds(int hour, int minute)
{
    // Local time of the fixed test day, so the epoch seconds depend on the machine's time zone,
    // like the local times the layer reads from the file names.
    return QDateTime(QDate(2014, 4, 21), QTime(hour, minute)).toSecsSinceEpoch();
}

TEST(TimelineScreenshot, TimelineWithRecordingsSeekBarShuttleAndExportRange)
{
    TimelineFixture f;
    KLTimeSliderLayer &layer = f.layer();
    layer.setPlaybackDate(QDateTime(QDate(2014, 4, 21), QTime(12, 0)));
    layer.displayPlaybackFileContain({QStringLiteral("d/2014-04-21 00-10-00~02-40-00.avi"),
                                      QStringLiteral("d/2014-04-21 08-00-00~09-15-00.avi"),
                                      QStringLiteral("d/2014-04-21 13-30-00~17-00-00.avi")},
                                     false);
    // Only the set flagged true lies under the point checked against the alarm colour below
    // (14:12, inside 14:05 to 14:20).
    layer.displayPlaybackFileContain({QStringLiteral("d/2014-04-21 08-20-00~08-35-00.avi"),
                                      QStringLiteral("d/2014-04-21 14-05-00~14-20-00.avi")},
                                     true);
    // A span of 9000 s from 19:00 ends at 21:30, so the check at 20:00 falls inside it.
    layer.displayEdgeRecordings({std::make_shared<KLEdgeRecordingTimeData>(localSeconds(19, 0), 9000)});
    layer.setSeekbarOnTime(QStringLiteral("10:30:00"), QStringLiteral("23:59:59"));
    // Playing forward at 4.0x, the pointer where the drag left it.
    const wp::ui::Point pointer = wp::test::moved(f.node("SHUTTLE").position(), 0, 6);
    layer.mouseDown(pointer);
    layer.mouseDragged({f.node("SHUTTLEBAR").position().x + 28, 38});
    layer.mouseUp({0, 0});
    f.click(centreOf(sceneFrame(f.playButton())));

    const QImage play = render(layer);
    save(play, "timeline-play");
    // Block 1 starts the axis and an hour is 45 scene units: x1 + 14.2 * 45 = x1 + 639 is 14:12,
    // and 11.5 * 45 lands at 11:30, between the 09:15 end and the 13:30 start.
    const double x1 = f.block(1).position().x;
    expectColour(colourAt(play, layer, {x1 + 1 * 45, 30}), "#30a46c", "normal bar at 01:00");
    expectColour(colourAt(play, layer, {x1 + 14.2 * 45, 30}), "#e5484d", "alarm bar over the normal one");
    expectColour(colourAt(play, layer, {x1 + 20 * 45, 30}), "#f5a524", "camera-edge span");
    expectColour(colourAt(play, layer, {x1 + 11.5 * 45, 30}), "#1e2226", "an hour without recordings");
    // At y 42, above the recording bars sampled at y 30, only the seek bar set to 10:30 can supply
    // this colour.
    expectColour(colourAt(play, layer, {x1 + 10.5 * 45, 42}), "#e6e9ed", "the seek bar at 10:30");
    expectColour(colourAt(play, layer, {x1 + 6 * 45, 10}), "#2a2f35", "the background, left of centre");
    expectColour(colourAt(play, layer, {layer.size().width - 5, 10}), "#2a2f35", "the background, right end");

    layer.setTimesliderMode(1);
    // The end first: a handle never passes the other.
    layer.mouseDown(f.middleOf("EXPORT_TIMEEND"));
    layer.mouseDragged({f.xOfTime(11, 0, 0), 30});
    layer.mouseUp({0, 0});
    // The begin handle moves only after the end handle sits at 11:00, so the range becomes 08:00
    // to 11:00.
    layer.mouseDown(f.middleOf("EXPORT_TIMEBEGIN"));
    layer.mouseDragged({f.xOfTime(8, 0, 0), 30});
    layer.mouseUp({0, 0});
    layer.mouseMoved(f.middleOf("BTN_EXPORT"));
    const QImage exporting = render(layer);
    save(exporting, "timeline-export");
    // 9.8 hours is 09:48, inside the export range and after the 09:15 recording ends, so the range
    // colour shows unmixed.
    expectColour(colourAt(exporting, layer, {x1 + 9.8 * 45, 30}), "#23476d", "the range over no recording");
}

// The timeline as the playback panel shows it in a window of 1280 x 800:
// a view of 670 x 112 px. Hour labels are read, buttons hit, the seek bar
// taken, all measured in the view's pixels.
TEST(TimelineScreenshot, AtTheWindowsDefaultSizeLabelsReadAndButtonsCanBeHit)
{
    wp::test::RecordingShuttleDelegate delegate;
    auto layer = KLTimeSliderLayer::sceneForView({670, 112}, 0.45f, wp::ui::UiSceneMetrics::shared());
    layer->setDelegate(&delegate);
    layer->setPlaybackDate(QDateTime(QDate(2014, 4, 21), QTime(12, 0)));
    layer->displayPlaybackFileContain({QStringLiteral("d/2014-04-21 00-10-00~02-40-00.avi"),
                                       QStringLiteral("d/2014-04-21 08-00-00~17-00-00.avi")},
                                      false);
    layer->setSeekbarOnTime(QStringLiteral("10:30:00"), QStringLiteral("23:59:59"));
    wp::ui::NodeSceneView view;
    view.resize(670, 112);
    view.presentScene(*layer);
    view.show();
    // The picture is grabbed from the view itself, so every size below is in the view's 670 x 112
    // pixels, not in scene units.
    const QImage picture = view.grab().toImage();
    save(picture, "timeline-in-window");

    const auto labels = wp::test::hourLabels(*layer);
    ASSERT_EQ(labels.size(), 25u);
    // Each hour label's glyphs must be at least 10 view pixels tall.
    for (const wp::ui::LabelNode *label : labels)
        EXPECT_GE(wp::test::glyphHeightOnView(view, picture, *label), 10) << label->text().toStdString();
    // The last label ends before the shuttle's frame begins: all of it shows.
    EXPECT_LE(view.viewportRectOf(labels.back()->frame()).right(), 670);

    const auto shuttle = layer->childNodeWithName(QStringLiteral("SHUTTLE"));
    ASSERT_TRUE(shuttle);
    const struct {
        const wp::ui::SceneNode *node;
        const char *name;
    } buttons[] = {{layer->childNodeWithName(QStringLiteral("BTN_RECORDINGTYPE")), "recording type"},
                   {layer->childNodeWithName(QStringLiteral("BTN_EXPORT")), "export"},
                   {shuttle->childNodeWithName(QStringLiteral("PLAYBACK_SHUTTLEBTN")), "play"},
                   {shuttle, "shuttle pointer"},
                   {layer->childNodeWithName(QStringLiteral("SHUTTLE_SPEED_MINUS")), "slower"},
                   {layer->childNodeWithName(QStringLiteral("SHUTTLE_SPEED_ADD")), "faster"}};
    for (const auto &b : buttons) {
        ASSERT_TRUE(b.node) << b.name;
        // Each target's hit area must be at least 20 x 20 view pixels and lie wholly inside the
        // view.
        const QRectF area = wp::test::hitAreaOnView(view, *b.node);
        EXPECT_GE(area.width(), 20) << b.name;
        EXPECT_GE(area.height(), 20) << b.name;
        EXPECT_TRUE(QRectF(view.rect()).contains(area)) << b.name << " lies inside the view";
    }
    const auto exportButton = layer->childNodeWithName(QStringLiteral("BTN_EXPORT"));
    // A hit area can be larger than what is drawn, so the export icon's own frame is measured as
    // well.
    EXPECT_GE(view.viewportRectOf(exportButton->frame()).width(), 20) << "the export icon is drawn, not only hit";
    const auto seekBar = layer->childNodeWithName(QStringLiteral("SEEKBAR"));
    ASSERT_TRUE(seekBar);
    EXPECT_GE(wp::test::hitAreaOnView(view, *seekBar).width(), 8);

    // Every part of the shuttle lies inside the view.
    for (const auto &child : layer->children()) {
        // This covers every child whose name begins with SHUTTLE; the extra half pixel allows for
        // rounding in the view mapping.
        if (child->name().startsWith(QLatin1String("SHUTTLE"))) {
            EXPECT_LE(view.viewportRectOf(child->frame()).right(), 670.5) << child->name().toStdString();
        }
    }
}

TEST(TimelineScreenshot, TimePanelAndDateRangePanel)
{
    // A 300 x 150 scene, so its picture is 600 x 300 pixels.
    KLPlaybackTimePanelScene scene(wp::ui::Size{300, 150}, wp::ui::UiSceneMetrics::shared());
    scene.lblDate()->setText(QStringLiteral("2014.04.21"));
    scene.lblTime()->setText(QStringLiteral("10:30:15"));
    const QImage panel = render(scene);
    save(panel, "time-panel");
    expectColour(colourAt(panel, scene, {150, 130}), "#e6e9ed", "the read-out's face");
    expectColour(colourAt(panel, scene, {61, 100}), "#3a4048", "the calendar button");
    const wp::ui::Rect time = scene.lblTime()->frame();
    int dark = 0;
    // Walks one row through the middle of the time label and counts pixels with lightness below 80
    // of 255; more than ten means text was drawn there.
    for (int x = int(time.minX()); x < int(time.maxX()); ++x)
        dark += colourAt(panel, scene, {double(x), time.y + time.height / 2}).lightness() < 80;
    EXPECT_GT(dark, 10) << "the time is drawn in black across its label";

    KLPlaybackTimeDetailSettingPanel dialog;
    RecordingDateRangeDelegate delegate;
    dialog.setDelegate(&delegate);
    // Start and end are 48 hours apart; after OK the duration warning is expected to be visible.
    dialog.datepickerStartDate()->setDate(QDate(2014, 4, 21));
    dialog.datepickerStartTime()->setTime(QTime(8, 0));
    dialog.datepickerEndDate()->setDate(QDate(2014, 4, 23));
    dialog.datepickerEndTime()->setTime(QTime(8, 0));
    dialog.btnOKClicked();
    // adjustSize before grab, so the picture has the dialog's size hint rather than whatever size
    // it had before.
    dialog.adjustSize();
    const QImage dialogImage = dialog.grab().toImage();
    save(dialogImage, "date-range-panel");
    EXPECT_FALSE(dialog.lblDurationWarning()->isHidden());
}

} // namespace
