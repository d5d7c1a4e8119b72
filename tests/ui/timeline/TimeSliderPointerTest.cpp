// The timeline's pointer input: shuttle, speed arrows, play button, seek bar,
// recording-type button, export range and the guards in front of them all.
#include "TimelineTestSupport.h"

#include <gtest/gtest.h>

namespace {

using wp::test::sceneFrame;
using wp::test::TimelineFixture;
using wp::test::centreOf;
using wp::test::moved;
using wp::ui::Point;
using wp::ui::SpriteNode;

constexpr double kPointerNear = 1e-3;

// The pointer held and dragged with the shuttle bar moved to x 900 (R = 56.25):
// the pointer follows, the window hears the speed (and first the side's
// direction), and the label and the pointer's place once let go stay what
// the window last drew.
TEST(TimeSliderPointer, ShuttleSpeedFollowsThePointersDistanceFromTheBar)
{
    struct Case {
        double x;
        QStringList calls; // empty: nothing moves and nothing is sent
    };
    const Case cases[] = {
        {950, {"playDirectionChaged 1", "speedChanged 9"}},
        {956, {"playDirectionChaged 1", "speedChanged 10"}},
        {850, {"playDirectionChaged -1", "speedChanged 10"}},
        {901, {"speedChanged 0"}}, // within a unit of the centre: no direction
        {901.5, {"playDirectionChaged 1", "speedChanged 0"}},
        {956.2, {"playDirectionChaged 1", "speedChanged 10"}}, // the bar's end
        {956.5, {}},
        {800, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.x);
        TimelineFixture f;
        KLTimeSliderLayer &layer = f.layer();
        f.node("SHUTTLEBAR").setPosition({900, 35});
        SpriteNode &pointer = f.node("SHUTTLE");
        pointer.setPosition({900, 32});
        const Point start = pointer.position();

        layer.mouseDown(moved(start, 0, 6));
        layer.mouseDragged({c.x, 38});
        EXPECT_EQ(pointer.position(), (Point{c.calls.isEmpty() ? start.x : c.x, 32}));
        EXPECT_EQ(f.delegate.calls, c.calls);
        EXPECT_EQ(f.speedLabel(), QStringLiteral("1.0x")) << "what the window drew";
        layer.mouseUp({c.x, 38});
        EXPECT_EQ(f.delegate.calls, c.calls) << "a shuttle release sends nothing";
        EXPECT_NEAR(pointer.position().x, layer.centralPoint() + 0.45 * 7.5, kPointerNear)
            << "let go, at the mark of the speed shown";
        EXPECT_EQ(layer.pbSpeed(), 1.0f);
        EXPECT_EQ(layer.pbDir(), 1);
    }
}

// One drag across the centre and back tells each crossing, whatever the
// window drew meanwhile.
TEST(TimeSliderPointer, ADragTellsTheDirectionAtEachCrossing)
{
    TimelineFixture f;
    KLTimeSliderLayer &layer = f.layer();
    const double centre = f.node("SHUTTLEBAR").position().x;
    layer.mouseDown(moved(f.node("SHUTTLE").position(), 0, 6));
    for (double x : {centre + 20, centre + 30, centre - 20, centre, centre - 30, centre + 20})
        layer.mouseDragged({x, 38});
    QStringList directions;
    for (const QString &call : f.delegate.calls)
        if (call.startsWith(QLatin1String("playDirectionChaged")))
            directions << call;
    EXPECT_EQ(directions, (QStringList{"playDirectionChaged 1", "playDirectionChaged -1", "playDirectionChaged 1"}));
    EXPECT_EQ(f.delegate.calls.size(), 9) << "and every step its speed";
    layer.mouseUp({centre + 20, 38});

    // The next drag tells its side again, the same as before.
    f.delegate.calls.clear();
    layer.mouseDown(moved(f.node("SHUTTLE").position(), 0, 6));
    layer.mouseDragged({centre + 20, 38});
    EXPECT_EQ(f.delegate.calls.value(0), QStringLiteral("playDirectionChaged 1"));
}

// A drag whose session refused what it asked (or failed) is cancelled by
// the window: the pointer goes to the mark of the speed shown, the rest of
// the drag and its release ask for nothing, and the next press drags again.
TEST(TimeSliderPointer, ACancelledDragAsksForNothingMore)
{
    TimelineFixture f;
    KLTimeSliderLayer &layer = f.layer();
    const double centre = f.node("SHUTTLEBAR").position().x;
    SpriteNode &pointer = f.node("SHUTTLE");
    layer.mouseDown(moved(pointer.position(), 0, 6));
    layer.mouseDragged({centre - 10, 38});
    ASSERT_EQ(f.delegate.calls, (QStringList{"playDirectionChaged -1", "speedChanged 1"}));

    layer.cancelShuttleDrag();
    EXPECT_NEAR(pointer.position().x, layer.centralPoint() + 0.45 * 7.5, kPointerNear);
    for (double x : {centre - 20, centre - 40, centre + 20})
        layer.mouseDragged({x, 38});
    layer.mouseUp({centre + 20, 38});
    EXPECT_EQ(f.delegate.calls.size(), 2) << f.delegate.calls.join(QLatin1String(", ")).toStdString();
    EXPECT_NEAR(pointer.position().x, layer.centralPoint() + 0.45 * 7.5, kPointerNear);
    EXPECT_EQ(f.speedLabel(), QStringLiteral("1.0x"));

    layer.cancelShuttleDrag();
    EXPECT_EQ(f.delegate.calls.size(), 2) << "nothing to cancel";
    layer.mouseDown(moved(pointer.position(), 0, 6));
    layer.mouseDragged({centre - 10, 38});
    EXPECT_EQ(f.delegate.calls.mid(2), (QStringList{"playDirectionChaged -1", "speedChanged 1"}));
    EXPECT_EQ(pointer.position().x, centre - 10);
}

// An arrow asks for one step of speed, playing or stopped, and shows nothing
// of it before the window draws what the session took.
TEST(TimeSliderPointer, ArrowsAskForAStepAndShowWhatTheWindowDraws)
{
    for (bool playing : {false, true}) {
        SCOPED_TRACE(playing ? "playing" : "stopped");
        TimelineFixture f;
        KLTimeSliderLayer &layer = f.layer();
        layer.showPlaying(playing);
        const QString playPicture = f.playButton().imageName();

        layer.mouseDown(f.middleOf("SHUTTLE_SPEED_MINUS"));
        EXPECT_EQ(f.node("SHUTTLE_SPEED_MINUS").imageName(), QStringLiteral("arrow_left_click"));
        layer.mouseUp(f.middleOf("SHUTTLE_SPEED_MINUS"));
        EXPECT_EQ(f.node("SHUTTLE_SPEED_MINUS").imageName(), QStringLiteral("arrow_left_normal"));
        f.click(f.middleOf("SHUTTLE_SPEED_ADD"));
        EXPECT_EQ(f.node("SHUTTLE_SPEED_ADD").imageName(), QStringLiteral("arrow_right_normal"));
        EXPECT_EQ(f.delegate.calls, (QStringList{"speedStepped slower", "speedStepped faster"}));
        EXPECT_EQ(f.speedLabel(), QStringLiteral("1.0x"));
        EXPECT_EQ(layer.pbSpeed(), 1.0f);
        EXPECT_EQ(f.playButton().imageName(), playPicture);
        EXPECT_NEAR(f.node("SHUTTLE").position().x, layer.centralPoint() + 0.45 * 7.5, kPointerNear);
    }
}

// What the window draws of its session sets what the shuttle shows: speed,
// direction and the play button; a pointer held in a drag stays under the
// pointer (its label shows the speed at once) and goes to its mark when let go.
TEST(TimeSliderPointer, ShowsWhatTheSessionTook)
{
    TimelineFixture f;
    KLTimeSliderLayer &layer = f.layer();
    layer.showMotion(-3);
    EXPECT_EQ(f.speedLabel(), QStringLiteral("-3.0x"));
    EXPECT_EQ(layer.pbDir(), -1);
    EXPECT_EQ(f.playButton().imageName(), QStringLiteral("PlayNormalR"));
    EXPECT_NEAR(f.node("SHUTTLE").position().x, layer.centralPoint() - 0.45 * 7.5 * 3, kPointerNear);
    layer.showPlaying(true);
    EXPECT_EQ(f.playButton().imageName(), QStringLiteral("PauseNormal"));
    EXPECT_TRUE(layer.isPlaying());

    const Point pointer = f.node("SHUTTLE").position();
    layer.mouseDown({pointer.x, pointer.y + 10});
    layer.mouseDragged({pointer.x + 20, pointer.y + 10});
    layer.showMotion(2);
    EXPECT_EQ(f.node("SHUTTLE").position().x, pointer.x + 20) << "under the pointer while held";
    EXPECT_EQ(f.speedLabel(), QStringLiteral("2.0x"));
    layer.mouseUp({pointer.x + 20, pointer.y + 10});
    EXPECT_NEAR(f.node("SHUTTLE").position().x, layer.centralPoint() + 0.45 * 7.5 * 2, kPointerNear);
}

// The play button asks for play (at the motion the window's session wants,
// which is shown), or for a pause, and shows what the window draws.
TEST(TimeSliderPointer, PlayButtonAsksToStartOrToPause)
{
    TimelineFixture f;
    KLTimeSliderLayer &layer = f.layer();
    layer.showMotion(-2);
    const Point button = centreOf(sceneFrame(f.playButton()));

    f.click(button);
    EXPECT_EQ(f.delegate.calls, QStringList{QStringLiteral("startPlayback")});
    EXPECT_EQ(f.playButton().imageName(), QStringLiteral("PlayNormalR")) << "until the window draws the answer";
    EXPECT_FALSE(layer.isPlaying());

    layer.showPlaying(true);
    f.click(button);
    EXPECT_EQ(f.delegate.calls.last(), QStringLiteral("pausePlayback"));
    EXPECT_EQ(f.playButton().imageName(), QStringLiteral("PauseNormal"));

    // Hovering shows what a press would do, the way the session goes.
    const Point away = moved(f.middleOf("SHUTTLEBAR"), -40, 0);
    const struct {
        bool playing;
        double speed;
        Point at;
        const char *picture;
    } hovers[] = {{false, 1, button, "PlayHover"},   {false, 1, away, "PlayNormal"},
                  {false, -2, button, "PlayHoverR"}, {false, -2, away, "PlayNormalR"},
                  {true, 1, button, "PauseHover"},   {true, -2, away, "PauseNormal"}};
    for (const auto &h : hovers) {
        layer.showPlaying(h.playing);
        layer.showMotion(h.speed);
        layer.mouseMoved(h.at);
        EXPECT_EQ(f.playButton().imageName(), QLatin1String(h.picture)) << h.speed << " " << h.playing;
    }
}

TEST(TimeSliderPointer, SeekBarDragReportsItsTimesAndReleaseSeeks)
{
    TimelineFixture f;
    KLTimeSliderLayer &layer = f.layer();
    layer.setPlaybackDate(QDateTime(QDate(2014, 4, 21), QTime(15, 0)));
    SpriteNode &seekBar = f.node("SEEKBAR");
    const double target = f.xOfTime(10, 30, 15);

    layer.mouseDown({seekBar.position().x, 40});
    EXPECT_EQ(seekBar.imageName(), QStringLiteral("time_point_hilight"));
    // Big steps, each leaving the bar behind the pointer, and a picture of
    // the playing time between them: the bar stays with the pointer.
    for (double x = seekBar.position().x + 40; x < target; x += 40) {
        layer.mouseDragged({x, 40});
        layer.setSeekbarOnTime(QStringLiteral("00:00:01"), QStringLiteral("23:59:59"));
        EXPECT_EQ(seekBar.position().x, x);
    }
    layer.mouseDragged({target, 40});
    EXPECT_EQ(seekBar.position().x, target);
    ASSERT_FALSE(f.delegate.calls.isEmpty());
    EXPECT_EQ(f.delegate.calls.last(),
              QStringLiteral("dragSeekbarOnPoint %1 2014/04/21 10:30:15 20140421103015").arg(target));
    // Off the timeline, above it and past its end, the bar waits at the end.
    layer.mouseDragged({layer.timeSegMaxX() + 30, 75});
    EXPECT_EQ(seekBar.position().x, layer.timeSegMaxX());
    layer.mouseDragged({target, 75});
    EXPECT_EQ(seekBar.position().x, target);

    layer.mouseUp({target, 40});
    EXPECT_EQ(f.delegate.calls.last(), QStringLiteral("seekOnTime 20140421103015"));
    EXPECT_EQ(seekBar.imageName(), QStringLiteral("time_point"));
    layer.setSeekbarOnTime(QStringLiteral("00:00:00"), QStringLiteral("23:59:59"));
    EXPECT_NEAR(seekBar.position().x, layer.timeSegMinX(), 1e-3) << "after the release pictures move it again";
    EXPECT_NEAR(f.node("SHUTTLE").position().x, layer.centralPoint() + 0.45 * 7.5, kPointerNear) << "a release puts the pointer on its speed";
}

// The seek bar reports only times of the shown day: 24:00 and beyond read as
// the day's last second, anything before 00:00 as its first.
TEST(TimeSliderPointer, SeekTimesStayWithinTheShownDay)
{
    TimelineFixture f;
    KLTimeSliderLayer &layer = f.layer();
    layer.setPlaybackDate(QDateTime(QDate(2014, 4, 21), QTime(15, 0)));
    const double minX = layer.timeSegMinX();
    const double maxX = layer.timeSegMaxX();
    const struct {
        double x;
        const char *seek;
    } cases[] = {{minX - 50, "20140421000000"}, {minX, "20140421000000"}, {f.xOfTime(23, 59, 59), "20140421235959"},
                 {maxX, "20140421235959"}, {maxX + 50, "20140421235959"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.x);
        f.node("SEEKBAR").setPosition({c.x, 21.5});
        layer.mouseDown({c.x, 40});
        layer.mouseDragged({c.x, 40});
        layer.mouseUp({c.x, 40});
        EXPECT_EQ(f.delegate.calls.last(), QStringLiteral("seekOnTime %1").arg(QLatin1String(c.seek)));
    }
    // The drag itself stays on the axis; its end reads 23:59:59.
    f.delegate.calls.clear();
    f.node("SEEKBAR").setPosition({maxX, 21.5});
    layer.mouseDown({maxX, 40});
    layer.mouseDragged({maxX, 40});
    EXPECT_EQ(f.delegate.calls.size(), 1);
    EXPECT_TRUE(f.delegate.calls.value(0).contains(QStringLiteral("2014/04/21 23:59:59")));
}

TEST(TimeSliderPointer, ExportButtonAsksForTheRangeBetweenTheHandlesOnPress)
{
    for (bool answer : {true, false}) {
        SCOPED_TRACE(answer);
        TimelineFixture f;
        KLTimeSliderLayer &layer = f.layer();
        layer.setPlaybackDate(QDateTime(QDate(2014, 4, 21), QTime(15, 0)));
        layer.setShowRecordingType(1);
        layer.setTimesliderMode(1);
        f.delegate.exportAnswer = answer;

        layer.mouseDown(f.middleOf("BTN_EXPORT"));
        EXPECT_EQ(f.delegate.calls,
                  QStringList{QStringLiteral("startExport 2014-04-21 00:30:00 2014-04-21 02:30:00 alarmOnly")});
        EXPECT_EQ(f.delegate.exportBegin, QDateTime(QDate(2014, 4, 21), QTime(0, 30))) << "local time";
        EXPECT_EQ(layer.isExporting(), answer);

        // While exporting every pointer event is ignored, the secondary button too.
        f.delegate.calls.clear();
        layer.mouseUp(f.middleOf("BTN_EXPORT"));
        layer.setTimesliderMode(0);
        f.click(centreOf(sceneFrame(f.playButton())));
        layer.rightMouseUp({100, 40});
        EXPECT_EQ(f.delegate.calls.isEmpty(), answer);
    }

    TimelineFixture f;
    f.layer().setPlaybackDate(QDateTime(QDate(2014, 4, 21), QTime(15, 0)));
    f.layer().setTimesliderMode(1);
    f.layer().mouseDown(f.middleOf("BTN_EXPORT"));
    EXPECT_TRUE(f.delegate.calls.value(0).endsWith(QLatin1String(" all")));
}

TEST(TimeSliderPointer, ExportHandlesMoveWithinTheAxisWithoutCrossing)
{
    TimelineFixture f;
    KLTimeSliderLayer &layer = f.layer();
    layer.setTimesliderMode(1);
    SpriteNode &begin = f.node("EXPORT_TIMEBEGIN");
    SpriteNode &end = f.node("EXPORT_TIMEEND");
    SpriteNode &section = f.node("SEGMENT_DISPLAY");
    const double minX = layer.timeSegMinX();
    const double maxX = layer.timeSegMaxX();

    struct Step {
        const char *handle;
        double x;
        double beginX, endX; // afterwards; NAN: as before
    };
    const Step steps[] = {
        {"EXPORT_TIMEEND", 600, NAN, 600},
        {"EXPORT_TIMEEND", maxX, NAN, NAN},       // the axis ends before maxX
        {"EXPORT_TIMEEND", maxX - 1, NAN, maxX - 1},
        {"EXPORT_TIMEBEGIN", 400, 400, NAN},
        {"EXPORT_TIMEBEGIN", maxX - 1, NAN, NAN}, // would reach the end handle
        {"EXPORT_TIMEBEGIN", minX - 1, NAN, NAN},
        {"EXPORT_TIMEBEGIN", minX, minX, NAN},
        {"EXPORT_TIMEEND", minX, NAN, NAN},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(testing::Message() << s.handle << " to " << s.x);
        const double beginBefore = begin.position().x;
        const double endBefore = end.position().x;
        layer.mouseDown(f.middleOf(s.handle));
        layer.mouseDragged({s.x, 30});
        layer.mouseUp({s.x, 30});
        EXPECT_EQ(begin.position().x, std::isnan(s.beginX) ? beginBefore : s.beginX);
        EXPECT_EQ(end.position().x, std::isnan(s.endX) ? endBefore : s.endX);
        EXPECT_EQ(section.position(), (Point{begin.position().x, 25}));
        EXPECT_NEAR(sceneFrame(section).width, end.position().x - begin.position().x, kPointerNear);
    }
    layer.mouseDragged({500, 30});
    EXPECT_EQ(begin.position().x, minX) << "a released handle stays";
}

TEST(TimeSliderPointer, RecordingTypeButtonReportsItsPlaceOnRelease)
{
    TimelineFixture f;
    KLTimeSliderLayer &layer = f.layer();
    SpriteNode &button = f.node("BTN_RECORDINGTYPE");
    const Point onButton = moved(button.position(), 50, 5);
    const Point onPicture = moved(button.position(), 20, 5);

    layer.mouseDown(onButton);
    EXPECT_EQ(button.imageName(), QStringLiteral("RecordingType_btn_hover"));
    layer.mouseUp(onButton);
    EXPECT_EQ(button.imageName(), QStringLiteral("RecordingType_btn"));
    EXPECT_EQ(f.delegate.calls,
              QStringList{QStringLiteral("changeRecordingType %1,70").arg(button.position().x)});

    // The picture of the filter is part of the button; a hidden button takes no press.
    f.delegate.calls.clear();
    f.click(onPicture);
    EXPECT_EQ(f.delegate.calls,
              QStringList{QStringLiteral("changeRecordingType %1,70").arg(button.position().x)});
    f.delegate.calls.clear();
    button.setHidden(true);
    f.click(onButton);
    EXPECT_TRUE(f.delegate.calls.isEmpty());
    EXPECT_EQ(button.imageName(), QStringLiteral("RecordingType_btn"));
}

TEST(TimeSliderPointer, InputNeedsPermissionButTheExportMenuOnlyNeedsNoExport)
{
    struct Case {
        bool permitted, exporting;
        bool primaryHeard, menuHeard;
    };
    const Case cases[] = {
        {true, false, true, true},
        {false, false, false, true},
        {true, true, false, false},
        {false, true, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "permitted " << c.permitted << ", exporting " << c.exporting);
        TimelineFixture f;
        KLTimeSliderLayer &layer = f.layer();
        layer.setIsUserPermitted(c.permitted);
        layer.setIsExporting(c.exporting);
        const Point button = centreOf(sceneFrame(f.playButton()));

        layer.mouseMoved(button);
        EXPECT_EQ(f.playButton().imageName(), QLatin1String(c.primaryHeard ? "PlayHover" : "PlayNormal"));
        f.click(button);
        EXPECT_EQ(f.delegate.calls.contains(QStringLiteral("startPlayback")), c.primaryHeard);

        f.delegate.calls.clear();
        layer.setTimesliderMode(1);
        layer.rightMouseUp({123, 45});
        EXPECT_EQ(f.delegate.calls.contains(QStringLiteral("showExportMenu 123,45")), c.menuHeard);
    }
}

} // namespace
