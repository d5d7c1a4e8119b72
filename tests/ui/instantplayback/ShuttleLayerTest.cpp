// The instant-playback shuttle as a scene model: geometry, drags, arrows and
// the play button, with image sizes stated here.
#include "ui/instantplayback/KLShuttleLayer.h"
#include "ui/scene/SceneMetrics.h"
#include "ui/timeline/KLTimeSliderShuttleDelegate.h"

#include <QHash>
#include <QSizeF>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

using wp::ui::LabelNode;
using wp::ui::Point;
using wp::ui::Rect;
using wp::ui::SpriteNode;

// Every text is 6 units per character, 8 above and 2 below its baseline.
class FixedMetrics final : public wp::ui::SceneMetrics {
public:
    wp::ui::Size imageSize(const QString &imageName) const override
    {
        static const QHash<QString, QSizeF> sizes = {
            {"TimeSliderDlgBk", {1000, 100}}, {"shuttleframe", {340, 56}},   {"HSliderBK_00", {250, 10}},
            {"PointerNormal", {12, 54}},      {"PauseNormal", {24, 24}},     {"arrow_left_normal", {20, 24}},
            {"arrow_right_normal", {20, 24}},
        };
        const QSizeF size = sizes.value(imageName);
        return {size.width(), size.height()};
    }
    wp::ui::TextExtent textExtent(const QString &, double, const QString &text) const override
    {
        return {6.0 * double(text.size()), 8, 2};
    }
};

class Requests : public KLTimeSliderShuttleDelegate {
public:
    void startPlayback(float speed, int direction) override
    {
        calls << QStringLiteral("start %1 %2").arg(double(speed), 0, 'f', 1).arg(direction);
    }
    void pausePlayback() override { calls << "pause"; }
    void speedChanged(qint64 speed) override { calls << QStringLiteral("speed %1").arg(speed); }
    void playDirectionChaged(int direction) override { calls << QStringLiteral("direction %1").arg(direction); }

    QStringList calls;
};

class ShuttleLayerTest : public ::testing::Test {
protected:
    ShuttleLayerTest() { shuttle.setDelegate(&requests); }

    SpriteNode &node(QLatin1String name) const { return *dynamic_cast<SpriteNode *>(shuttle.childNodeWithName(name)); }
    SpriteNode &pointer() const { return node(KLShuttleLayer::kShuttle); }
    SpriteNode &button() const
    {
        return *dynamic_cast<SpriteNode *>(pointer().childNodeWithName(KLShuttleLayer::kPlayButton));
    }
    QString label() const
    {
        return dynamic_cast<LabelNode *>(pointer().childNodeWithName(KLShuttleLayer::kSpeedLabel))->text();
    }
    // Points on the nodes, in scene coordinates.
    Point onPointer() const { return {pointer().position().x, pointer().position().y + 14}; }
    Point onButton() const { return pointer().convertToScene(button().position()); }
    Point onArrow(QLatin1String name) const
    {
        const Rect frame = node(name).frame();
        return {frame.x + frame.width / 2, frame.y + frame.height / 2};
    }

    void click(Point at)
    {
        shuttle.mouseDown(at);
        shuttle.mouseUp(at);
    }

    FixedMetrics metrics;
    KLShuttleLayer shuttle{{640, 180}, metrics};
    Requests requests;
};

TEST_F(ShuttleLayerTest, StartsBackwardsAtOneWithThePointerAtItsMark)
{
    EXPECT_EQ(shuttle.centralPoint(), 320);
    EXPECT_FLOAT_EQ(shuttle.pbSpeed(), -1.0f);
    EXPECT_EQ(shuttle.pbDir(), -1);
    EXPECT_TRUE(shuttle.isPlaying());
    EXPECT_TRUE(shuttle.mUserControlPemission());

    const SpriteNode &bar = node(KLShuttleLayer::kShuttleBar);
    EXPECT_EQ(bar.position(), (Point{320, 85}));
    EXPECT_EQ(bar.frame(), (Rect{195, 82.5, 250, 10}));
    EXPECT_EQ(pointer().position(), (Point{312.5, 65})) << "the -1.0 mark, half the bar's height above 60";
    EXPECT_EQ(pointer().frame(), (Rect{306.5, 65, 12, 54}));
    EXPECT_EQ(button().position(), (Point{0, 30})) << "the pointer's height less the button's";
    EXPECT_EQ(button().imageName(), "PauseNormal");
    EXPECT_EQ(label(), "-1.0x");
    EXPECT_EQ(node(KLShuttleLayer::kSpeedMinus).frame(), (Rect{162, 75.5, 20, 24}))
        << "half the button and one unit beyond the bar's end";
    EXPECT_EQ(node(KLShuttleLayer::kSpeedAdd).frame(), (Rect{458, 75.5, 20, 24}));
    EXPECT_EQ(shuttle.nodeAtPoint(onButton())->name(), KLShuttleLayer::kPlayButton);
    EXPECT_EQ(shuttle.nodeAtPoint(onPointer())->name(), KLShuttleLayer::kShuttle);
}

TEST_F(ShuttleLayerTest, DraggingThePointerSetsSpeedAndDirection)
{
    const struct {
        double x;
        const char *label;
        float speed;
        QStringList calls;
    } drags[] = {
        {380, "4.0x", 8.0f, {"direction 1", "speed 8"}},
        {322, "0.3x", 0.26666667f, {"direction 1", "speed 0"}},
        {440, "4.0x", 16.0f, {"direction 1", "speed 16"}},
        {445, "4.0x", 16.0f, {"direction 1", "speed 16"}},
        {320.5, "0.0x", 0.0f, {"speed 0"}},
        {297.5, "-3.0x", -3.0f, {"speed 3"}},
        {195, "-4.0x", -16.0f, {"speed 16"}},
        {194, "-1.0x", -1.0f, {}},
        {446, "-1.0x", -1.0f, {}},
    };
    for (const auto &drag : drags) {
        FixedMetrics fresh;
        KLShuttleLayer layer({640, 180}, fresh);
        Requests seen;
        layer.setDelegate(&seen);
        auto &hand = *dynamic_cast<SpriteNode *>(layer.childNodeWithName(KLShuttleLayer::kShuttle));
        layer.mouseDown({hand.position().x, hand.position().y + 14});
        layer.mouseDragged({drag.x, 40});
        layer.mouseUp({drag.x, 40});
        const bool moved = !drag.calls.isEmpty();
        EXPECT_EQ(dynamic_cast<LabelNode *>(hand.childNodeWithName(KLShuttleLayer::kSpeedLabel))->text(), drag.label)
            << drag.x;
        EXPECT_FLOAT_EQ(layer.pbSpeed(), drag.speed) << drag.x;
        EXPECT_EQ(seen.calls, drag.calls) << drag.x;
        EXPECT_EQ(hand.position().x, moved ? drag.x : 312.5) << "the pointer follows, and stays on release";
    }
}

// With the pointer dragged to either end, its button and the arrow beyond
// it can each be hit all over: neither covers the other.
TEST_F(ShuttleLayerTest, AtEitherEndThePointersButtonLeavesTheArrowWhole)
{
    const auto hitAllOver = [&](const wp::ui::SceneNode &node, Rect frame) {
        int missed = 0;
        for (double x = frame.x + 0.5; x < frame.maxX(); x += 1)
            for (double y = frame.y + 0.5; y < frame.maxY(); y += 1)
                missed += shuttle.nodeAtPoint({x, y}) == &node ? 0 : 1;
        return missed;
    };
    const struct {
        double x;
        QLatin1String arrow;
    } ends[] = {{445, KLShuttleLayer::kSpeedAdd}, {195, KLShuttleLayer::kSpeedMinus}};
    for (const auto &end : ends) {
        SCOPED_TRACE(end.x);
        shuttle.mouseDown(onPointer());
        shuttle.mouseDragged({end.x, 40});
        shuttle.mouseUp({end.x, 40});
        ASSERT_EQ(pointer().position().x, end.x);
        EXPECT_EQ(hitAllOver(node(end.arrow), node(end.arrow).frame()), 0);
        const Point buttonAt = onButton();
        const Rect buttonFrame{buttonAt.x - 12, buttonAt.y - 12, 24, 24};
        EXPECT_EQ(hitAllOver(button(), buttonFrame), 0);
    }
}

// The arrows step through the speeds the session plays, and each release
// asks for the speed shown.
TEST_F(ShuttleLayerTest, ThePlusArrowStepsThroughTheSessionsSpeedsAndCrossesZeroToOne)
{
    QStringList labels;
    for (int press = 1; press <= 6; ++press) {
        shuttle.mouseDown(onArrow(KLShuttleLayer::kSpeedAdd));
        EXPECT_EQ(node(KLShuttleLayer::kSpeedAdd).imageName(), "arrow_right_click.png");
        shuttle.mouseUp(onArrow(KLShuttleLayer::kSpeedAdd));
        EXPECT_EQ(node(KLShuttleLayer::kSpeedAdd).imageName(), "arrow_right_normal.png");
        labels << label();
        if (press == 2) {
            EXPECT_EQ(pointer().position().x, 327.5) << "at the +1.0 mark";
        }
    }
    EXPECT_EQ(labels, QStringList({"-0.5x", "1.0x", "2.0x", "3.0x", "4.0x", "4.0x"}));
    EXPECT_EQ(requests.calls, QStringList({"speed 0", "direction 1", "speed 1", "speed 2", "speed 3", "speed 4",
                                           "speed 4"}));
    EXPECT_EQ(shuttle.pbDir(), 1);
    EXPECT_EQ(button().imageName(), "PauseNormal") << "playing: the button keeps its pause picture";
}

TEST_F(ShuttleLayerTest, TheArrowsStopAtFourAndTheMinusArrowTurnsBackwards)
{
    shuttle.setPbDir(1);
    shuttle.setPbSpeed(4.0f);
    click(onArrow(KLShuttleLayer::kSpeedAdd));
    EXPECT_EQ(label(), "4.0x") << "the session plays no faster";
    EXPECT_EQ(pointer().position().x, 350);

    shuttle.setIsPlaying(false);
    shuttle.setPbSpeed(0.5f);
    requests.calls.clear();
    click(onArrow(KLShuttleLayer::kSpeedMinus));
    EXPECT_EQ(label(), "-1.0x");
    EXPECT_EQ(shuttle.pbDir(), -1);
    EXPECT_EQ(button().imageName(), "PlayNormalR") << "stopped: the button shows the new direction";
    EXPECT_EQ(requests.calls, QStringList({"direction -1", "speed 1"}));

    shuttle.setPbSpeed(-4.0f);
    click(onArrow(KLShuttleLayer::kSpeedMinus));
    EXPECT_EQ(label(), "-4.0x");
}

// What the window shows of the session: the play button and the speed it took.
TEST_F(ShuttleLayerTest, ShowsWhatTheSessionDoes)
{
    shuttle.showPlaying(false);
    EXPECT_EQ(button().imageName(), "PlayNormalR");
    shuttle.showMotion(2);
    EXPECT_EQ(label(), "2.0x");
    EXPECT_EQ(pointer().position().x, 335);
    EXPECT_EQ(button().imageName(), "PlayNormal");
    shuttle.showPlaying(true);
    EXPECT_EQ(button().imageName(), "PauseNormal");

    // A pointer held in a drag stays under the pointer until it is let go.
    shuttle.mouseDown(onPointer());
    shuttle.mouseDragged({305, 40});
    shuttle.showMotion(-0.5);
    EXPECT_EQ(pointer().position().x, 305);
    shuttle.mouseUp({305, 40});
    EXPECT_EQ(label(), "-0.5x");
    EXPECT_EQ(pointer().position().x, 316.25);
}

TEST_F(ShuttleLayerTest, ThePlayButtonPausesAndRestartsAtTheShownSpeed)
{
    click(onButton());
    EXPECT_FALSE(shuttle.isPlaying());
    EXPECT_EQ(button().imageName(), "PlayNormal");

    // Paused at -3.0x backwards.
    shuttle.mouseDown(onPointer());
    shuttle.mouseDragged({297.5, 40});
    shuttle.mouseUp({297.5, 40});
    requests.calls.clear();
    click(onButton());
    EXPECT_EQ(requests.calls, QStringList({"start 3.0 -1"}));
    EXPECT_TRUE(shuttle.isPlaying());
    EXPECT_EQ(button().imageName(), "PauseNormal.png");
}

TEST_F(ShuttleLayerTest, HoverShowsThePlayPictureOfTheDirectionWhileStopped)
{
    const Point elsewhere{40, 160};
    shuttle.mouseMoved(onPointer());
    EXPECT_EQ(button().imageName(), "PauseNormal") << "playing";
    shuttle.setIsPlaying(false);
    shuttle.mouseMoved(onPointer());
    EXPECT_EQ(button().imageName(), "PlayHoverR");
    shuttle.mouseMoved(elsewhere);
    EXPECT_EQ(button().imageName(), "PlayNormalR");
    shuttle.setPbDir(1);
    shuttle.mouseMoved(onButton());
    EXPECT_EQ(button().imageName(), "PlayHover");
    shuttle.mouseMoved(elsewhere);
    EXPECT_EQ(button().imageName(), "PlayNormal");
}

TEST_F(ShuttleLayerTest, WithoutPermissionThePointerDoesNothing)
{
    shuttle.setMUserControlPemission(false);
    click(onButton());
    shuttle.mouseDown(onPointer());
    shuttle.mouseDragged({380, 40});
    shuttle.mouseUp({380, 40});
    click(onArrow(KLShuttleLayer::kSpeedAdd));
    EXPECT_TRUE(requests.calls.isEmpty());
    EXPECT_TRUE(shuttle.isPlaying());
    EXPECT_EQ(label(), "-1.0x");
}

} // namespace
