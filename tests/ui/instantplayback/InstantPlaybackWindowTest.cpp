// The instant-playback window against the simulator's kplay.cgi, with the
// real session manager and media road.
#include "InstantPlaybackFixture.h"
#include "media/codec/CodecID.h"
#include "media/decoder/ImageInfo.h"
#include "ui/instantplayback/KLShuttleLayer.h"
#include "ui/scene/LabelNode.h"
#include "ui/widgets/StretchedImageView.h"

namespace wp::test {
namespace {

using namespace std::chrono_literals;
using wp::ui::SceneNode;

const QString kDateTimePattern = QStringLiteral("yyyy-MM-dd \n HH:mm:ss");

// A point of the scene where the node of that name is the one hit.
wp::ui::Point pointOn(KLShuttleLayer &shuttle, const SceneNode &node)
{
    const wp::ui::Rect own = node.contentRect();
    const wp::ui::Point corner = node.convertToScene({own.x, own.y});
    for (double y = corner.y + own.height - 0.5; y > corner.y; y -= 1)
        for (double x = corner.x + 0.5; x < corner.x + own.width; x += 1)
            if (shuttle.nodeAtPoint({x, y}) == &node)
                return {x, y};
    ADD_FAILURE() << "nothing of " << node.name().toStdString() << " can be pressed";
    return {};
}

QDateTime labelTime(const QString &text)
{
    return QDateTime::fromString(text, kDateTimePattern);
}

TEST_F(InstantPlaybackTest, OpensTenMinutesBackPlaysBackwardsAndTakesTheRangeFromTheFirstPicture)
{
    auto &window = open();
    EXPECT_EQ(window.window()->windowTitle(), "Yard");
    EXPECT_FALSE(slider()->isEnabled()) << "no range before the first picture";
    ASSERT_TRUE(waitForFirstPicture());

    // The range is the first picture's time ∓ 10 minutes.
    const QDateTime first = window.estimatedStartTime().addSecs(600);
    EXPECT_NEAR(double(openedAt.secsTo(first)), -600.0, 5.0) << "ten minutes before the open";
    EXPECT_EQ(window.estimatedEndTime(), first.addSecs(600));
    EXPECT_EQ(text("startTimeText"), first.addSecs(-600).toLocalTime().toString("HH:mm:ss"));
    EXPECT_EQ(text("endTimeText"), first.addSecs(600).toLocalTime().toString("HH:mm:ss"));
    EXPECT_EQ(text("currDateTime"), first.toLocalTime().toString(kDateTimePattern));
    EXPECT_TRUE(slider()->isEnabled());
    EXPECT_EQ(slider()->value(), 600) << "the first picture is the middle of its range";
    EXPECT_FALSE(control<QLabel>("notSupportWarming")->isVisible()) << "JPEG pictures";

    const QString id = window.session().sessionID();
    const auto sent = commands(id);
    ASSERT_GE(sent.size(), 5u);
    EXPECT_EQ(words(id).mid(0, 5), QStringList({"open", "speed", "rew", "rseek", "play"}));
    EXPECT_EQ(sent[0]["args"]["query_type"], "3");
    EXPECT_EQ(sent[0]["args"]["ch"], "0");
    EXPECT_EQ(sent[0]["args"]["time_val"], "85800");
    EXPECT_EQ(sent[1]["args"]["speed"], "1");
    EXPECT_EQ(sent[3]["args"]["seek_time"], "85800");

    // Backwards: the next pictures are older, and the slider follows them down.
    ASSERT_TRUE(waitFor([&] { return labelTime(text("currDateTime")) < labelTime(first.toLocalTime().toString(kDateTimePattern)); }));
    EXPECT_LT(slider()->value(), 600);
    EXPECT_EQ(slider()->value(), 600 + first.secsTo(labelTime(text("currDateTime")).toUTC()));

    window.window()->close();
    EXPECT_FALSE(window.window()->isVisible()) << "the window goes at once";
    ASSERT_TRUE(waitFor([&] { return controller.isNull(); }));
    ASSERT_EQ(recorder.reports.size(), 1u);
    EXPECT_EQ(recorder.reports[0].kind, InstantWindowCloseDelegate::kInstantPlaybackWindow);
    ASSERT_EQ(sessions().size(), 1u);
    EXPECT_EQ(sessions()[0]["state"], "closed") << "released only once the server closed the session";
}

TEST_F(InstantPlaybackTest, SliderReleasesSeekOverTheLastTwentyMinutes)
{
    auto &window = open();
    ASSERT_TRUE(waitForFirstPicture());
    const QString id = window.session().sessionID();
    const struct {
        int position;
        const char *seek;
    } releases[] = {{0, "85200"}, {600, "85800"}, {1200, "86400"}};
    bool checkedHold = false;
    for (const auto &release : releases) {
        slider()->setSliderDown(true);
        slider()->setSliderPosition(release.position);
        if (!checkedHold) {
            // Pictures keep coming while the knob is held (the time label
            // moves on twice); it stays where it is.
            for (int change = 0; change < 2; ++change) {
                const QString shown = text("currDateTime");
                ASSERT_TRUE(waitFor([&] { return text("currDateTime") != shown; }));
            }
            EXPECT_EQ(slider()->sliderPosition(), release.position);
            checkedHold = true;
        }
        slider()->setSliderDown(false);
        ASSERT_TRUE(waitFor([&] {
            const auto sent = commands(id);
            return !sent.empty() && sent.back()["cmd"] == "rseek" && sent.back()["args"]["seek_time"] == release.seek;
        })) << release.position;
    }
    EXPECT_EQ(words(id).count("rseek"), 4) << "the open's and one per release";
}

TEST_F(InstantPlaybackTest, ShuttleRequestsBecomeSessionCommands)
{
    auto &window = open();
    ASSERT_TRUE(waitForFirstPicture());
    const QString id = window.session().sessionID();
    KLShuttleLayer &shuttle = *window.shuttle();
    SceneNode *pointer = shuttle.childNodeWithName(KLShuttleLayer::kShuttle);
    const wp::ui::Point onButton = pointOn(shuttle, *pointer->childNodeWithName(KLShuttleLayer::kPlayButton));
    const auto click = [&](wp::ui::Point at) {
        shuttle.mouseDown(at);
        shuttle.mouseUp(at);
    };

    using State = wp::media::PlaybackSession::State;
    const auto atRecorder = [&] { return sim.controlGet("/sim/playback/sessions").at("sessions").at(0); };
    const auto recorderPlays = [&](bool playing, int speed, int direction) {
        return spinUntilAsking([&] {
            const nlohmann::json s = atRecorder();
            return s.at("playing") == playing && s.at("speed") == speed && s.at("direction") == direction;
        }, 20s);
    };
    click(onButton);
    ASSERT_TRUE(waitFor([&] { return window.session().state() == State::Paused; }));
    // Paused, the shuttle is set to -3.0x: the session takes it at once.
    shuttle.mouseDown(pointOn(shuttle, *pointer));
    shuttle.mouseDragged({shuttle.centralPoint() - 22.5, 40});
    shuttle.mouseUp({shuttle.centralPoint() - 22.5, 40});
    EXPECT_TRUE(recorderPlays(false, 3, -1)) << atRecorder().dump();
    click(onButton);
    EXPECT_EQ(window.currentSpeed(), 3);
    EXPECT_EQ(window.currentDir(), -1);
    ASSERT_TRUE(waitFor([&] { return window.session().state() == State::Playing; }));
    const QStringList fromPause = words(id).mid(words(id).lastIndexOf(QStringLiteral("pause")));
    EXPECT_EQ(fromPause.mid(fromPause.size() - 3), QStringList({"speed", "rew", "play"}))
        << "speed and direction go again with the start";

    window.speedChanged(2);
    window.playDirectionChaged(1);
    window.speedChanged(8);
    EXPECT_EQ(window.currentSpeed(), 4) << "the session plays no faster, and is asked for that";
    EXPECT_EQ(window.currentDir(), 1);
    EXPECT_TRUE(recorderPlays(true, 4, 1)) << atRecorder().dump();
    // The recorder takes each command before the session hears its answer.
    EXPECT_TRUE(waitFor([&] { return shuttle.pbSpeed() == 4.0f; }))
        << "the shuttle shows what the session took: " << shuttle.pbSpeed();
}

TEST_F(InstantPlaybackTest, ClosingWhileTheOpenIsPendingClosesTheSessionOnceItAnswers)
{
    // The recorder opens the session and holds its answer until the test lets it go.
    sim.addFault({{"path", "/cgi-bin/kplay.cgi"}, {"hold", true}, {"times", 1}});
    auto &window = open();
    ASSERT_TRUE(waitFor([&] { return sessions().size() == 1; })) << "the server opened it, the answer waits";
    ASSERT_TRUE(waitFor([&] { return sim.controlGet("/sim/faults/held").at("held") == 1; }));
    window.window()->close();
    EXPECT_FALSE(window.window()->isVisible());
    ASSERT_TRUE(spinUntilQueuedWorkRan());
    EXPECT_TRUE(recorder.reports.empty()) << "a session is still open on the server";
    EXPECT_FALSE(controller.isNull());

    sim.control("/sim/faults/release");
    ASSERT_TRUE(waitFor([&] { return controller.isNull(); }));
    ASSERT_EQ(recorder.reports.size(), 1u);
    const auto log = sessions();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0]["state"], "closed");
    QStringList sent;
    for (const auto &command : log[0]["commands"])
        sent << QString::fromStdString(command["cmd"].get<std::string>());
    EXPECT_EQ(sent, QStringList({"open", "close"})) << "nothing is started for a closed window";
}

TEST_F(InstantPlaybackTest, AFailedOpenLeavesTheWindowEmptyAndItsCloseIsReportedAtOnce)
{
    sim.control("/sim/playback/faults", {{"cmd", "open"}, {"code", -2}});
    const LogCapture log;
    auto &window = open();
    ASSERT_TRUE(waitFor([&] { return log.has("[Window Controller] errorCode: -2"); }));
    EXPECT_FALSE(slider()->isEnabled());
    EXPECT_TRUE(text("currDateTime").isEmpty());
    EXPECT_FALSE(control<StretchedImageView>("video_view")->image().isNull()) << "the placeholder picture";

    window.window()->close();
    ASSERT_TRUE(spinUntil([&] { return controller.isNull(); }, 1s));
    EXPECT_EQ(recorder.reports.size(), 1u);
    EXPECT_TRUE(sessions().empty());
}

// A drag of the shuttle while nothing is open (the recorder refused the
// open): the label shows a speed the session plays, the pointer stands at
// its mark once let go, and Play plays exactly that.
TEST_F(InstantPlaybackTest, AShuttleDragWhileNothingIsOpenShowsWhatPlayAsksFor)
{
    sim.control("/sim/playback/faults", {{"cmd", "open"}, {"code", -2}});
    auto &window = open();
    using State = wp::media::PlaybackSession::State;
    ASSERT_TRUE(waitFor([&] { return window.session().state() == State::Failed; }));
    KLShuttleLayer &shuttle = *window.shuttle();
    SceneNode *pointer = shuttle.childNodeWithName(KLShuttleLayer::kShuttle);
    const auto *label =
        dynamic_cast<const wp::ui::LabelNode *>(pointer->childNodeWithName(KLShuttleLayer::kSpeedLabel));
    EXPECT_FALSE(shuttle.isPlaying()) << "nothing plays";

    // 3.2 times real time forward, as the drag's scale goes.
    const double x = shuttle.centralPoint() + 3.2 / 0.1 * 0.75;
    shuttle.mouseDown(pointOn(shuttle, *pointer));
    shuttle.mouseDragged({x, 40});
    shuttle.mouseUp({x, 40});
    EXPECT_EQ(label->text(), QStringLiteral("3.0x"));
    EXPECT_EQ(pointer->position().x, shuttle.centralPoint() + 7.5 * 3);

    const wp::ui::Point onButton = pointOn(shuttle, *pointer->childNodeWithName(KLShuttleLayer::kPlayButton));
    shuttle.mouseDown(onButton);
    shuttle.mouseUp(onButton);
    EXPECT_TRUE(shuttle.isPlaying());
    ASSERT_TRUE(spinUntilAsking([&] {
        const nlohmann::json open = sim.controlGet("/sim/playback/sessions").at("sessions");
        return open.size() == 1 && open[0].at("playing") == true && open[0].at("speed") == 3 &&
               open[0].at("direction") == 1;
    }, 20s)) << sim.controlGet("/sim/playback/sessions").dump();
    EXPECT_EQ(label->text(), QStringLiteral("3.0x"));
}

// Playing backwards at 1.0x, a drag of the shuttle to the right whose turn
// the recorder refuses during the drag: the session stops, the drag's later
// steps ask for nothing, and the label, the pointer and the next Play are on
// what played.
TEST_F(InstantPlaybackTest, ADragWhoseTurnIsRefusedLeavesTheShuttleOnWhatPlayed)
{
    auto &window = open();
    ASSERT_TRUE(waitForFirstPicture());
    using State = wp::media::PlaybackSession::State;
    ASSERT_EQ(window.session().state(), State::Playing);
    sim.control("/sim/playback/faults", {{"cmd", "ff"}, {"code", -8}});
    KLShuttleLayer &shuttle = *window.shuttle();
    SceneNode *pointer = shuttle.childNodeWithName(KLShuttleLayer::kShuttle);
    const auto *label =
        dynamic_cast<const wp::ui::LabelNode *>(pointer->childNodeWithName(KLShuttleLayer::kSpeedLabel));
    // Where a drag asks for that many times real time forward.
    const auto xOf = [&](double speed) { return shuttle.centralPoint() + speed / 0.1 * 0.75; };

    shuttle.mouseDown(pointOn(shuttle, *pointer));
    shuttle.mouseDragged({xOf(1.5), 40});
    ASSERT_TRUE(waitFor([&] { return window.session().state() == State::Failed; }));
    for (double speed = 2; speed <= 4.5; speed += 0.5)
        shuttle.mouseDragged({xOf(speed), 40});
    shuttle.mouseUp({xOf(4.5), 40});
    EXPECT_EQ(window.session().failureCode(), wp::media::PlaybackSession::kNothingThere);
    EXPECT_EQ(label->text(), QStringLiteral("-1.0x"));
    EXPECT_EQ(pointer->position().x, shuttle.centralPoint() - 7.5);
    EXPECT_EQ(window.currentSpeed(), 1);
    EXPECT_EQ(window.currentDir(), -1);

    const wp::ui::Point onButton = pointOn(shuttle, *pointer->childNodeWithName(KLShuttleLayer::kPlayButton));
    shuttle.mouseDown(onButton);
    shuttle.mouseUp(onButton);
    ASSERT_TRUE(spinUntilAsking([&] {
        const nlohmann::json open = sim.controlGet("/sim/playback/sessions").at("sessions");
        return open.size() == 1 && open[0].at("playing") == true && open[0].at("speed") == 1 &&
               open[0].at("direction") == -1;
    }, 20s)) << sim.controlGet("/sim/playback/sessions").dump();
    EXPECT_EQ(label->text(), QStringLiteral("-1.0x"));
}

TEST(InstantPlaybackWarning, FollowsTheLastRequestOnMxpegPicturesOnly)
{
    // No server answers here: only the window's own rule is at work.
    auto server = std::make_shared<KLNVRServer>(QStringLiteral("127.0.0.1"), 1, false);
    auto channel = std::make_shared<KLNVRChannel>(QStringLiteral("Yard"), 0, server);
    QWidget parentWindow;
    KLInstantPlaybackWindowController window(server, channel, QDateTime::currentDateTimeUtc(), false, &parentWindow);
    window.window()->show();
    auto *warning = window.window()->findChild<QLabel *>(QStringLiteral("notSupportWarming"));

    const auto picture = [&](CodecID codec) {
        ImageInfo info;
        info.codec = codec;
        info.timeStamp = QStringLiteral("2026-12-13 10:00:00");
        window.decodedFrameImage(quarteredPicture(32, 18), info);
    };
    const struct {
        const char *step;
        std::function<void()> request;
        CodecID codec;
        bool shown;
    } steps[] = {
        {"fresh: backwards at 1", [] {}, wp::media::kCodecMxPEG, true},
        {"forwards, H.264", [&] { window.playDirectionChaged(1); }, wp::media::kCodecH264, true},
        {"forwards at 1", [] {}, wp::media::kCodecMxPEG, false},
        {"forwards at 0", [&] { window.speedChanged(0); }, wp::media::kCodecMxPEG, false},
        {"forwards at 2", [&] { window.speedChanged(2); }, wp::media::kCodecMxPEG, true},
        {"back to 1, JPEG", [&] { window.speedChanged(1); }, wp::media::kCodecJpeg, true},
        {"forwards at 1 again", [] {}, wp::media::kCodecMxPEG, false},
        {"backwards, then play", [&] {
             window.playDirectionChaged(-1);
             window.startPlayback();
         },
         wp::media::kCodecMxPEG, true},
    };
    for (const auto &step : steps) {
        step.request();
        picture(step.codec);
        EXPECT_EQ(warning->isVisible(), step.shown) << step.step;
    }
}

} // namespace
} // namespace wp::test
