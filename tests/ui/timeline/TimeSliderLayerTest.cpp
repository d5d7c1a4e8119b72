// The timeline scene's layout, time axis and recording bars, and the state
// operations the playback window calls, measured with the program's artwork.
#include "TimelineTestSupport.h"

#include "ui/common/UiImageLibrary.h"
#include "ui/scene/UiSceneMetrics.h"
#include "service/records/KLEdgeRecordingTimeData.h"

#include <gtest/gtest.h>

namespace {

using wp::test::sceneFrame;
using wp::test::TimelineFixture;
using wp::test::centreOf;
using wp::test::moved;
using wp::ui::Point;
using wp::ui::Rect;
using wp::ui::SceneNode;
using wp::ui::SpriteNode;

// Tolerance for scene positions computed in floating point.
constexpr double kNear = 1e-3;

TEST(TimeSliderLayer, LaysOutTheDayTheExportRangeAndTheShuttleByTheArtwork)
{
    // The artwork has the widths the layout's examples assume.
    EXPECT_EQ(wp::ui::UiImageLibrary::size(QStringLiteral("timeblock")).width(), 100);
    EXPECT_EQ(wp::ui::UiImageLibrary::size(QStringLiteral("HSliderBK_00")).width(), 250);

    // At the fixture's scale of 0.45, one hour block of the 100-wide "timeblock" artwork is 45
    // units. Block 0 is the left cap, and block 1 starts at 00:00, 0.4 of the cap's width past its
    // left edge.
    TimelineFixture f;
    KLTimeSliderLayer &layer = f.layer();
    const double x1 = f.block(1).position().x;
    EXPECT_EQ(f.block(0).position(), (Point{10, 20}));
    EXPECT_NEAR(x1, 10 + 0.4 * f.block(0).size().width, kNear);
    for (int i = 1; i <= 24; ++i)
        EXPECT_NEAR(f.block(i + 1).position().x - f.block(i).position().x, 45, kNear) << i;
    EXPECT_NEAR(layer.timeSegMinX(), x1, kNear);
    // The 24 hour blocks make the axis 24 × 45 = 1080 units long.
    EXPECT_NEAR(layer.timeSegMaxX(), x1 + 24 * 45, kNear);

    // 22.5 is half an hour on the axis and 112.5 is two and a half hours.
    EXPECT_NEAR(f.node("EXPORT_TIMEBEGIN").position().x, x1 + 22.5, kNear); // 00:30
    EXPECT_NEAR(f.node("EXPORT_TIMEEND").position().x, x1 + 112.5, kNear);  // 02:30
    EXPECT_EQ(f.node("SEEKBAR").position(), (Point{x1, 21.5}));
    const SpriteNode &recordingType = f.node("BTN_RECORDINGTYPE");
    EXPECT_NEAR(recordingType.position().x, x1 + 6 * 45 + 22.5, kNear); // middle of the 06:00 block
    EXPECT_EQ(f.node("BTN_EXPORT").position(), moved(recordingType.position(), 75, 0));

    const Rect rightCap = sceneFrame(f.block(25));
    const SpriteNode &bar = f.node("SHUTTLEBAR");
    // The shuttle bar's frame is 340 × 0.45 = 153 wide. Its middle stands half that width, 76.5,
    // to the right of a left edge that lies 25 past the right cap.
    EXPECT_NEAR(bar.position().x - 0.45 * 340 / 2, rightCap.maxX() + 25, kNear) << "the frame's left edge";
    EXPECT_EQ(bar.position().y, 35);
    EXPECT_NEAR(f.node("SHUTTLE").position().x, bar.position().x + 0.45 * 121 / 16, kNear);
    // The centre point is the bar's middle x, cut to an int.
    EXPECT_EQ(layer.centralPoint(), int(bar.position().x));
    // The bar's ends, and half the pointer's grip and a unit beyond.
    EXPECT_NEAR(f.node("SHUTTLE_SPEED_MINUS").position().x, bar.position().x - 56.25 - 8.5, kNear);
    EXPECT_NEAR(f.node("SHUTTLE_SPEED_ADD").position().x, bar.position().x + 56.25 + 8.5, kNear);
    EXPECT_EQ(f.speedLabel(), QStringLiteral("1.0x"));
    EXPECT_TRUE(layer.isUserPermitted());
    EXPECT_EQ(layer.pbSpeed(), 1.0f);
    EXPECT_EQ(layer.pbDir(), 1);
}

// Every node shows artwork that exists and stays inside the 80 units of the
// scene at the scales the window uses outside its widest full screen. The
// filter picture is the exception: its middle sits at 81, so its artwork draws
// only in the lower half, the part inside its button.
TEST(TimeSliderLayer, EveryNodeHasArtworkAndStaysInsideTheScene)
{
    // Both scales are checked, because the layout changes with the scale rate.
    for (float scale : {0.45f, 0.55f}) {
        SCOPED_TRACE(scale);
        TimelineFixture f(scale);
        std::vector<const SceneNode *> nodes;
        // The walk collects two levels, the layer's children and theirs, which reaches the picture
        // inside the filter button.
        for (const auto &child : f.layer().children()) {
            nodes.push_back(child.get());
            for (const auto &grandChild : child->children())
                nodes.push_back(grandChild.get());
        }
        for (const SceneNode *node : nodes) {
            const auto *sprite = dynamic_cast<const SpriteNode *>(node);
            if (sprite) {
                EXPECT_FALSE(sprite->size().isEmpty()) << sprite->imageName().toStdString();
            }
            // The background and the filter picture are left out of the height check; the comment
            // above the test gives the reason for the filter picture.
            const bool background = sprite && sprite->imageName() == QLatin1String("TimeSliderDlgBk");
            if (background || node->name() == QLatin1String("DISPLAY_RECORDINGTYPE"))
                continue;
            const Rect frame = sceneFrame(*node);
            EXPECT_GE(frame.minY(), 0) << node->name().toStdString();
            EXPECT_LE(frame.maxY(), 80) << node->name().toStdString();
        }
    }
    // The pictures the scene swaps in later.
    for (const char *name : {"RecordingType_btn_hover", "alarm", "regular", "exportbtn_highlight",
                             "time_point_hilight", "PlayHover", "PauseNormal.png", "PauseHover", "PlayNormalR",
                             "arrow_left_click", "arrow_right_click", "timegetter", "timegetter_alarm", "edgerec"})
        EXPECT_TRUE(wp::ui::UiImageLibrary::exists(QLatin1String(name))) << name;
}

// A scene made for a view has the view's shape at 80 units high, and the
// largest scale rate up to the one asked for with which all of the timeline
// and the shuttle fit in its width.
TEST(TimeSliderLayer, SceneForAViewFitsTheTimelineAndTheShuttleInItsWidth)
{
    const struct {
        wp::ui::Size view;
        float asked;
        bool fitsAsAsked;
    } cases[] = {{{670, 112}, 0.45f, false},
                 {{1310, 112}, 0.9f, false},
                 {{1310, 112}, 0.45f, false},
                 {{2000, 112}, 0.45f, true},
                 {{300, 56}, 0.45f, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.view.width << "x" << c.view.height << " at " << c.asked);
        // The scene's height is always 80, so its width follows the view's shape. Its scale rate
        // may only go down from the rate asked for.
        auto layer = KLTimeSliderLayer::sceneForView(c.view, c.asked, wp::ui::UiSceneMetrics::shared());
        const double zoom = c.view.height / 80;
        EXPECT_EQ(layer->size().height, 80);
        EXPECT_NEAR(layer->size().width * zoom, c.view.width, kNear);
        EXPECT_LE(layer->scaleRate(), c.asked);
        // The rightmost edge of any child except the background must stay within the scene's
        // width.
        double right = 0;
        for (const auto &child : layer->children()) {
            const auto *sprite = dynamic_cast<const SpriteNode *>(child.get());
            if (!sprite || sprite->imageName() != QLatin1String("TimeSliderDlgBk"))
                right = std::max(right, sceneFrame(*child).maxX());
        }
        EXPECT_LE(right, layer->size().width) << "nothing reaches past the scene's right edge";
        // Only the 2000-wide view fits everything at the rate asked for. Every other case must
        // shrink, yet keep less than 6 units of the width unused.
        if (c.fitsAsAsked) {
            EXPECT_EQ(layer->scaleRate(), c.asked);
        } else {
            EXPECT_GT(right, layer->size().width - 6) << "no room is left unused";
        }
    }
}

TEST(TimeSliderLayer, SeekBarMovesToTimesOfTheDayOnly)
{
    TimelineFixture f;
    const double x1 = f.block(1).position().x;
    struct Case {
        const char *time;
        double x; // relative to 00:00; NAN: stays where it was
    };
    // Each x is hours × 45 plus the hour's elapsed fraction of 45. For 07:05:30 that is 7 × 45 +
    // 45 × 330 / 3600.
    const Case cases[] = {
        {"10:30:00", 472.5},
        {"00:00:00", 0},
        {"23:59:59", 23 * 45 + 45.0 * 3599 / 3600},
        {"07:05:30", 7 * 45 + 45.0 * 330 / 3600},
        {"24:00:00", NAN},     // the right cap is not an hour
        {"-1:00:00", NAN},
        {"10:30", NAN},
        {"", NAN},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.time);
        // Each case starts with the bar at 12:00, so a refused time leaves it at 12 × 45 = 540
        // past 00:00.
        f.layer().setSeekbarOnTime(QStringLiteral("12:00:00"), QStringLiteral("23:59:59"));
        f.layer().setSeekbarOnTime(QLatin1String(c.time), QStringLiteral("23:59:59"));
        const double expected = std::isnan(c.x) ? 12 * 45 : c.x;
        EXPECT_NEAR(f.node("SEEKBAR").position().x, x1 + expected, kNear);
        EXPECT_EQ(f.node("SEEKBAR").position().y, 21.5);
    }
}

TEST(TimeSliderLayer, RecordingEntriesBecomeBarsInTheirHourBlock)
{
    TimelineFixture f;
    KLTimeSliderLayer &layer = f.layer();
    const double x1 = f.block(1).position().x;
    // The file name holds the date and the start and end times with dashes, separated by "~". Here
    // the recording runs from 10:30 to 11:00.
    const QString entry = QStringLiteral("/2014-04-21/10/2014-04-21 10-30-00~11-00-00.avi");

    // The same entry is given once as a normal recording and once as an alarm recording, giving
    // one bar of each kind.
    layer.displayPlaybackFileContain({entry}, false);
    layer.displayPlaybackFileContain({entry}, true);
    ASSERT_EQ(layer.arrayTimeDisplay().size(), 1u);
    ASSERT_EQ(layer.arrayTimeAlarmDisplay().size(), 1u);
    const SpriteNode &normal = *layer.arrayTimeDisplay().front();
    const SpriteNode &alarm = *layer.arrayTimeAlarmDisplay().front();
    EXPECT_EQ(normal.parent(), &layer);
    const Rect normalFrame = sceneFrame(normal);
    // The bar starts at 10:30, 10.5 × 45 = 472.5 past 00:00. Its 30 minutes are 22.5 wide, and 3 ×
    // 0.45 = 1.35 more is added.
    EXPECT_NEAR(normalFrame.minX(), x1 + 10.5 * 45, kNear);
    EXPECT_NEAR(normalFrame.width, 0.5 * 45 + 3 * 0.45, kNear);
    EXPECT_NEAR((normalFrame.y + normalFrame.height / 2), 30, kNear) << "the middle of the block";
    EXPECT_EQ(normal.zPosition(), 0);
    // Alarm bars are three of their pictures' widths longer, and drawn above.
    const Rect alarmFrame = sceneFrame(alarm);
    EXPECT_NEAR(alarmFrame.minX(), x1 + 10.5 * 45, kNear);
    EXPECT_NEAR(alarmFrame.width, 0.5 * 45 + 3 * alarm.size().width, kNear);
    EXPECT_EQ(alarm.zPosition(), 3);
    EXPECT_FALSE(normal.isHidden());
}

// The file names are kept exactly as given even when none of them draws a bar.
TEST(TimeSliderLayer, EntriesThatDoNotFitTheDayAreRememberedButDrawNothing)
{
    const char *entries[] = {
        "2014-04-21 10-30-00~10-30-00.avi",       // lasts nothing
        "2014-04-21 23-59-00~00-01-00.avi",       // over midnight
        "2014-04-21 24-00-00~24-30-00.avi",       // hour 24 is no block of the day
        "2014-04-21 -1-00-00~00-30-00.avi",
        "2014-04-21 10-30~11-00-00.avi",          // the start is not three numbers
        "/rec/10/10-30-00~11-00-00.avi",          // too short to hold the times
        "",
    };
    TimelineFixture f;
    QStringList list;
    for (const char *e : entries)
        list << QLatin1String(e);
    const size_t before = f.layer().children().size();
    f.layer().displayPlaybackFileContain(list, false);
    EXPECT_TRUE(f.layer().arrayTimeDisplay().empty());
    // No bar node is added for any of these entries.
    EXPECT_EQ(f.layer().children().size(), before);
    EXPECT_EQ(f.layer().arrayTimeFileName(), list);
}

TEST(TimeSliderLayer, EachEntryIsDrawnOnceUntilTheDisplayIsCleared)
{
    TimelineFixture f;
    KLTimeSliderLayer &layer = f.layer();
    const QString a = QStringLiteral("d/2014-04-21 10-30-00~11-00-00.avi");
    const QString b = QStringLiteral("d/2014-04-21 12-00-00~12-10-00.avi");
    const size_t before = layer.children().size();

    // Repeats of a are drawn once: after the three calls there are two normal bars (a and b) and
    // one alarm bar. With the edge span that makes four new children.
    layer.displayPlaybackFileContain({a, a}, false);
    layer.displayPlaybackFileContain({a, b}, false);
    layer.displayPlaybackFileContain({a}, true);
    auto span = std::make_shared<KLEdgeRecordingTimeData>(
        QDateTime(QDate(2014, 4, 21), QTime(9, 0)).toSecsSinceEpoch(), 600);
    layer.displayEdgeRecordings({span});
    EXPECT_EQ(layer.arrayTimeDisplay().size(), 2u);
    EXPECT_EQ(layer.children().size(), before + 4);

    // Clearing removes every bar node and forgets the remembered file names too.
    layer.clearTimeDisplay();
    EXPECT_EQ(layer.children().size(), before);
    EXPECT_TRUE(layer.arrayTimeDisplay().empty() && layer.arrayTimeAlarmDisplay().empty() &&
                layer.arrayEdgeRecordingdisplay().empty());
    EXPECT_TRUE(layer.arrayTimeFileName().isEmpty() && layer.arrayTimeAlarmFileName().isEmpty());

    // After clearing, a drawn before is drawn again.
    layer.displayPlaybackFileContain({a}, false);
    EXPECT_EQ(layer.arrayTimeDisplay().size(), 1u);
}

TEST(TimeSliderLayer, CameraEdgeSpansStartAtTheirLocalTime)
{
    TimelineFixture f;
    const double x1 = f.block(1).position().x;
    const qint64 start = QDateTime(QDate(2014, 4, 21), QTime(10, 15, 0)).toSecsSinceEpoch(); // local 10:15
    // A 30-minute span is drawn. The zero-length span and the null entry are skipped, which leaves
    // one bar.
    f.layer().displayEdgeRecordings({std::make_shared<KLEdgeRecordingTimeData>(start, 1800),
                                     std::make_shared<KLEdgeRecordingTimeData>(start, 0), nullptr});
    ASSERT_EQ(f.layer().arrayEdgeRecordingdisplay().size(), 1u);
    const SpriteNode &span = *f.layer().arrayEdgeRecordingdisplay().front();
    const Rect frame = sceneFrame(span);
    // 10:15 lies 10.25 × 45 = 461.25 past 00:00, and the span has the same width as a 30-minute
    // recording bar.
    EXPECT_NEAR(frame.minX(), x1 + 10.25 * 45, kNear);
    EXPECT_NEAR(frame.width, 0.5 * 45 + 3 * 0.45, kNear);
    EXPECT_NEAR((frame.y + frame.height / 2), 30, kNear);
    EXPECT_EQ(span.zPosition(), 4);
}

TEST(TimeSliderLayer, RecordingFilterShowsItsKindsAndIgnoresTheValueItHas)
{
    TimelineFixture f;
    KLTimeSliderLayer &layer = f.layer();
    layer.displayPlaybackFileContain({QStringLiteral("d/2014-04-21 01-00-00~02-00-00.avi")}, false);
    layer.displayPlaybackFileContain({QStringLiteral("d/2014-04-21 03-00-00~04-00-00.avi")}, true);
    layer.displayEdgeRecordings({std::make_shared<KLEdgeRecordingTimeData>(
        QDateTime(QDate(2014, 4, 21), QTime(5, 0)).toSecsSinceEpoch(), 60)});
    const SpriteNode &normal = *layer.arrayTimeDisplay().front();
    const SpriteNode &alarm = *layer.arrayTimeAlarmDisplay().front();
    const SpriteNode &edge = *layer.arrayEdgeRecordingdisplay().front();
    auto picture = [&] {
        return dynamic_cast<SpriteNode *>(f.node("BTN_RECORDINGTYPE").childNodeWithName(QStringLiteral("DISPLAY_RECORDINGTYPE")))
            ->imageName();
    };
    EXPECT_EQ(picture(), QStringLiteral("all"));

    struct Case {
        int type;
        bool normalHidden, alarmHidden;
        const char *picture;
    };
    // Type 1 hides normal bars and shows "alarm", type 2 hides alarm bars and shows "regular", and
    // 0 shows all. Type 3 hides nothing but shows "regular". Edge spans are never hidden.
    const Case cases[] = {{1, true, false, "alarm"}, {2, false, true, "regular"}, {0, false, false, "all"},
                          {3, false, false, "regular"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        layer.setShowRecordingType(c.type);
        EXPECT_EQ(layer.showRecordingType(), c.type);
        EXPECT_EQ(normal.isHidden(), c.normalHidden);
        EXPECT_EQ(alarm.isHidden(), c.alarmHidden);
        EXPECT_FALSE(edge.isHidden());
        EXPECT_EQ(picture(), QLatin1String(c.picture));
    }

    // The same value again changes nothing: a bar drawn in between stays shown.
    layer.setShowRecordingType(1);
    layer.displayPlaybackFileContain({QStringLiteral("d/2014-04-21 06-00-00~07-00-00.avi")}, false);
    layer.setShowRecordingType(1);
    EXPECT_FALSE(layer.arrayTimeDisplay().back()->isHidden());
    EXPECT_TRUE(normal.isHidden());
}

TEST(TimeSliderLayer, ModeShowsEitherTheSeekBarOrTheExportRange)
{
    TimelineFixture f;
    KLTimeSliderLayer &layer = f.layer();
    const char *exportNodes[] = {"BTN_EXPORT", "EXPORT_TIMEBEGIN", "EXPORT_TIMEEND", "SEGMENT_DISPLAY"};
    // Mode 0 shows only the seek bar and mode 1 only the export nodes; each check tests both
    // sides.
    auto expectShown = [&](bool exportRange) {
        EXPECT_EQ(f.node("SEEKBAR").isHidden(), exportRange);
        for (const char *name : exportNodes)
            EXPECT_EQ(f.node(name).isHidden(), !exportRange) << name;
    };
    expectShown(false);

    layer.setTimesliderMode(1);
    expectShown(true);
    EXPECT_EQ(layer.timesliderMode(), 1);

    // Export again: nothing is touched (a node hidden meanwhile stays hidden).
    f.node("BTN_EXPORT").setHidden(true);
    layer.setTimesliderMode(1);
    EXPECT_TRUE(f.node("BTN_EXPORT").isHidden());
    f.node("BTN_EXPORT").setHidden(false);

    // A handle moved by hand keeps its place through a switch to mode 0 and back.
    f.node("EXPORT_TIMEBEGIN").setPosition({300, 20});
    layer.setTimesliderMode(0);
    expectShown(false);
    layer.setTimesliderMode(1);
    EXPECT_EQ(f.node("EXPORT_TIMEBEGIN").position(), (Point{300, 20})) << "the handles keep their places";
}

// Where a node stands on the axis: 0 at 00:00, 1 at 24:00.
double axisFraction(const KLTimeSliderLayer &layer, const SceneNode &node)
{
    return (node.position().x - layer.timeSegMinX()) / (double(layer.timeSegMaxX()) - layer.timeSegMinX());
}

// A scene made for a view of another size (the window was resized, or went
// to full screen) shows what the earlier one showed, at its own scale; in a
// narrow one every n-th hour is labelled and the labels keep apart.
TEST(TimeSliderLayer, ASceneOfAnotherSizeTakesOverWhatTheEarlierOneShowed)
{
    TimelineFixture f;
    KLTimeSliderLayer &earlier = f.layer();
    earlier.setPlaybackDate(QDateTime(QDate(2014, 4, 21), QTime(0, 0)));
    earlier.displayPlaybackFileContain({QStringLiteral("d/2014-04-21 01-00-00~02-00-00.avi"),
                                        QStringLiteral("d/2014-04-21 08-00-00~09-00-00.avi")},
                                       false);
    earlier.displayPlaybackFileContain({QStringLiteral("d/2014-04-21 08-20-00~08-35-00.avi")}, true);
    earlier.displayEdgeRecordings(
        {std::make_shared<KLEdgeRecordingTimeData>(QDateTime(QDate(2014, 4, 21), QTime(19, 0)).toSecsSinceEpoch(),
                                                   900)});
    earlier.setShowRecordingType(1);
    earlier.setSeekbarOnTime(QStringLiteral("10:30:00"), QStringLiteral("23:59:59"));
    // The window drew its session playing backwards at 2.0x.
    earlier.showMotion(-2);
    earlier.showPlaying(true);
    earlier.setIsUserPermitted(false);
    earlier.setTimesliderMode(1);
    // Moving the export handles by hand sets a range from 08:00 to 11:00 for the later scene to
    // take over.
    f.node("EXPORT_TIMEEND").setPosition({f.xOfTime(11, 0, 0), 20});
    f.node("EXPORT_TIMEBEGIN").setPosition({f.xOfTime(8, 0, 0), 20});
    earlier.setIsExporting(true);

    // A 430-wide view at a requested 0.45 is too narrow for that rate, so the later scene must use
    // a smaller scale than the earlier one.
    auto later = KLTimeSliderLayer::sceneForView({430, 112}, 0.45f, wp::ui::UiSceneMetrics::shared());
    later->continueFrom(earlier);
    ASSERT_LT(later->scaleRate(), earlier.scaleRate());
    EXPECT_EQ(later->playbackDate(), earlier.playbackDate());
    EXPECT_FALSE(later->isUserPermitted());
    EXPECT_TRUE(later->isExporting());
    EXPECT_EQ(later->timesliderMode(), 1);
    EXPECT_EQ(later->showRecordingType(), 1);
    EXPECT_EQ(later->arrayTimeFileName(), earlier.arrayTimeFileName());
    EXPECT_EQ(later->arrayTimeAlarmFileName(), earlier.arrayTimeAlarmFileName());
    // Both normal bars are taken over, but the alarm-only filter hides the first one.
    ASSERT_EQ(later->arrayTimeDisplay().size(), 2u);
    EXPECT_TRUE(later->arrayTimeDisplay().front()->isHidden()) << "the filter shows alarm recordings only";
    ASSERT_EQ(later->arrayTimeAlarmDisplay().size(), 1u);
    EXPECT_FALSE(later->arrayTimeAlarmDisplay().front()->isHidden());
    EXPECT_EQ(later->arrayEdgeRecordingdisplay().size(), 1u);
    for (const char *name : {"SEEKBAR", "EXPORT_TIMEBEGIN", "EXPORT_TIMEEND"}) {
        const SceneNode *node = later->childNodeWithName(QLatin1String(name));
        ASSERT_TRUE(node) << name;
        // The seek bar and both export handles stand at the same fraction of the axis in both
        // scenes.
        EXPECT_NEAR(axisFraction(*later, *node), axisFraction(earlier, f.node(name)), 1e-6) << name;
    }
    const SceneNode *section = later->childNodeWithName(QStringLiteral("SEGMENT_DISPLAY"));
    const SceneNode *begin = later->childNodeWithName(QStringLiteral("EXPORT_TIMEBEGIN"));
    const SceneNode *end = later->childNodeWithName(QStringLiteral("EXPORT_TIMEEND"));
    // The export section starts at the begin handle and is stretched by xScale to reach the end
    // handle.
    EXPECT_EQ(section->position().x, begin->position().x);
    EXPECT_NEAR(section->xScale(), end->position().x - begin->position().x, kNear);

    EXPECT_TRUE(later->isPlaying());
    EXPECT_EQ(later->pbSpeed(), earlier.pbSpeed());
    EXPECT_EQ(later->pbDir(), -1);
    const SceneNode *pointer = later->childNodeWithName(QStringLiteral("SHUTTLE"));
    EXPECT_EQ(dynamic_cast<const SpriteNode *>(pointer->childNodeWithName(QStringLiteral("PLAYBACK_SHUTTLEBTN")))
                  ->imageName(),
              f.playButton().imageName());
    EXPECT_EQ(dynamic_cast<const wp::ui::LabelNode *>(pointer->childNodeWithName(QStringLiteral("SHUTTLE_SPEED_LABEL")))
                  ->text(),
              f.speedLabel());
    // At speed 2 backwards, the pointer stands 2 × 7.5 scene units, times the scale rate, left of
    // the centre point.
    EXPECT_NEAR(pointer->position().x, later->centralPoint() - 2 * 7.5 * later->scaleRate(), 1e-4)
        << "the pointer stands at the speed's mark";

    // Every n-th hour is labelled, from 00:00 to 24:00, and the labels keep apart.
    std::vector<const wp::ui::LabelNode *> labels;
    for (const auto &child : later->children()) {
        if (const auto *label = dynamic_cast<const wp::ui::LabelNode *>(child.get()); label && label->text().size() == 2)
            labels.push_back(label);
    }
    ASSERT_EQ(labels.size(), 25u);
    int every = 0;
    // The first shown label after 00 gives the step between labelled hours.
    while (labels[std::size_t(++every)]->isHidden()) {
    }
    EXPECT_GT(every, 1) << "hours this narrow cannot all be labelled";
    // A step that divides 24 makes the 24:00 label one of the shown ones.
    EXPECT_EQ(24 % every, 0);
    const wp::ui::LabelNode *before = nullptr;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        // Label i is shown only when i is a multiple of the step. Each shown label must start to
        // the right of where the previous shown label ends.
        EXPECT_EQ(labels[i]->isHidden(), i % std::size_t(every) != 0) << i;
        if (labels[i]->isHidden())
            continue;
        if (before) {
            EXPECT_GT(labels[i]->frame().minX(), before->frame().maxX()) << labels[i]->text().toStdString();
        }
        before = labels[i];
    }
    for (const auto &child : earlier.children()) {
        const auto *label = dynamic_cast<const wp::ui::LabelNode *>(child.get());
        EXPECT_FALSE(label && label->isHidden()) << "at the fixture's scale every hour is labelled";
    }
}

} // namespace
