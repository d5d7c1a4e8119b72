// The instant-playback shuttle as a scene model: geometry, drags, arrows and
// the play button as requests, and what the window draws, with image sizes
// stated here.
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
    void startPlayback() override { calls << "start"; }
    void pausePlayback() override { calls << "pause"; }
    void speedChanged(qint64 speed) override { calls << QStringLiteral("speed %1").arg(speed); }
    void playDirectionChaged(int direction) override { calls << QStringLiteral("direction %1").arg(direction); }
    void speedStepped(bool faster) override { calls << (faster ? "faster" : "slower"); }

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

// The pointer follows a drag and the window hears the speed, after the
// direction of the side at the first step off the centre; the label, and
// the pointer once let go, show what the window drew (here: -1.0x).
TEST_F(ShuttleLayerTest, DraggingThePointerAsksForSpeedAndDirection)
{
    const struct {
        double x;
        QStringList calls;
    } drags[] = {
        {380, {"direction 1", "speed 8"}},
        {322, {"direction 1", "speed 0"}},
        {440, {"direction 1", "speed 16"}},
        {445, {"direction 1", "speed 16"}},
        {320.5, {"speed 0"}},
        {297.5, {"direction -1", "speed 3"}},
        {195, {"direction -1", "speed 16"}},
        {194, {}},
        {446, {}},
    };
    for (const auto &drag : drags) {
        SCOPED_TRACE(drag.x);
        FixedMetrics fresh;
        KLShuttleLayer layer({640, 180}, fresh);
        Requests seen;
        layer.setDelegate(&seen);
        auto &hand = *dynamic_cast<SpriteNode *>(layer.childNodeWithName(KLShuttleLayer::kShuttle));
        layer.mouseDown({hand.position().x, hand.position().y + 14});
        layer.mouseDragged({drag.x, 40});
        const bool moved = !drag.calls.isEmpty();
        EXPECT_EQ(hand.position().x, moved ? drag.x : 312.5) << "the pointer follows the drag";
        layer.mouseUp({drag.x, 40});
        EXPECT_EQ(dynamic_cast<LabelNode *>(hand.childNodeWithName(KLShuttleLayer::kSpeedLabel))->text(), "-1.0x");
        EXPECT_FLOAT_EQ(layer.pbSpeed(), -1.0f);
        EXPECT_EQ(seen.calls, drag.calls);
        EXPECT_EQ(hand.position().x, 312.5) << "let go, at the mark of the speed shown";
    }
}

// With the pointer held at either end, its button and the arrow beyond it
// can each be hit all over: neither covers the other.
// A drag whose session refused what it asked (or failed) is cancelled by
// the window: the pointer goes to the mark of the speed shown, the rest of
// the drag and its release ask for nothing, and the next press drags again.
TEST_F(ShuttleLayerTest, ACancelledDragAsksForNothingMore)
{
    shuttle.mouseDown(onPointer());
    shuttle.mouseDragged({340, 40});
    ASSERT_EQ(requests.calls, QStringList({"direction 1", "speed 2"}));

    shuttle.cancelShuttleDrag();
    EXPECT_EQ(pointer().position().x, 312.5) << "at the -1.0 mark";
    shuttle.mouseDragged({360, 40});
    shuttle.mouseDragged({300, 40});
    shuttle.mouseUp({300, 40});
    EXPECT_EQ(requests.calls, QStringList({"direction 1", "speed 2"}));
    EXPECT_EQ(pointer().position().x, 312.5);
    EXPECT_EQ(label(), "-1.0x");

    shuttle.mouseDown(onPointer());
    shuttle.mouseDragged({340, 40});
    EXPECT_EQ(requests.calls.mid(2), QStringList({"direction 1", "speed 2"}));
    EXPECT_EQ(pointer().position().x, 340);
}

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
        ASSERT_EQ(pointer().position().x, end.x);
        EXPECT_EQ(hitAllOver(node(end.arrow), node(end.arrow).frame()), 0);
        const Point buttonAt = onButton();
        const Rect buttonFrame{buttonAt.x - 12, buttonAt.y - 12, 24, 24};
        EXPECT_EQ(hitAllOver(button(), buttonFrame), 0);
        shuttle.mouseUp({end.x, 40});
    }
}

// An arrow asks for one step of speed and shows nothing of it before the
// window draws what the session took; any release puts the pointer back on
// the mark of the speed shown, and asks nothing.
TEST_F(ShuttleLayerTest, TheArrowsAskForAStepAndShowWhatTheWindowDraws)
{
    shuttle.mouseDown(onArrow(KLShuttleLayer::kSpeedAdd));
    EXPECT_EQ(node(KLShuttleLayer::kSpeedAdd).imageName(), "arrow_right_click.png");
    shuttle.mouseUp(onArrow(KLShuttleLayer::kSpeedAdd));
    EXPECT_EQ(node(KLShuttleLayer::kSpeedAdd).imageName(), "arrow_right_normal.png");
    shuttle.mouseDown(onArrow(KLShuttleLayer::kSpeedMinus));
    EXPECT_EQ(node(KLShuttleLayer::kSpeedMinus).imageName(), "arrow_left_click");
    shuttle.mouseUp(onArrow(KLShuttleLayer::kSpeedMinus));
    EXPECT_EQ(node(KLShuttleLayer::kSpeedMinus).imageName(), "arrow_left_normal");
    EXPECT_EQ(requests.calls, QStringList({"faster", "slower"}));
    EXPECT_EQ(label(), "-1.0x");
    EXPECT_EQ(pointer().position().x, 312.5);

    shuttle.showMotion(4);
    pointer().setPosition({400, pointer().position().y});
    requests.calls.clear();
    click({40, 160});
    EXPECT_EQ(pointer().position().x, 350) << "at the +4.0 mark";
    EXPECT_TRUE(requests.calls.isEmpty());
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

    // A pointer held in a drag stays under the pointer until it is let go;
    // its label shows the speed at once.
    shuttle.mouseDown(onPointer());
    shuttle.mouseDragged({305, 40});
    shuttle.showMotion(-0.5);
    EXPECT_EQ(pointer().position().x, 305);
    EXPECT_EQ(label(), "-0.5x");
    shuttle.mouseUp({305, 40});
    EXPECT_EQ(pointer().position().x, 316.25);
}

// The play button asks for a pause, or for play (at the motion the window's
// session wants, which is shown), and shows what the window draws.
TEST_F(ShuttleLayerTest, ThePlayButtonAsksToPauseOrToStart)
{
    click(onButton());
    EXPECT_EQ(requests.calls, QStringList({"pause"}));
    EXPECT_TRUE(shuttle.isPlaying()) << "until the window draws the answer";
    EXPECT_EQ(button().imageName(), "PauseNormal");

    shuttle.showPlaying(false);
    shuttle.showMotion(-3);
    requests.calls.clear();
    click(onButton());
    EXPECT_EQ(requests.calls, QStringList({"start"}));
    EXPECT_FALSE(shuttle.isPlaying());
    EXPECT_EQ(button().imageName(), "PlayNormalR");
}

TEST_F(ShuttleLayerTest, HoverShowsThePlayPictureOfTheDirectionWhileStopped)
{
    const Point elsewhere{40, 160};
    shuttle.mouseMoved(onPointer());
    EXPECT_EQ(button().imageName(), "PauseNormal") << "playing";
    shuttle.showPlaying(false);
    shuttle.mouseMoved(onPointer());
    EXPECT_EQ(button().imageName(), "PlayHoverR");
    shuttle.mouseMoved(elsewhere);
    EXPECT_EQ(button().imageName(), "PlayNormalR");
    shuttle.showMotion(1);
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
    EXPECT_EQ(pointer().position().x, 312.5);
}

} // namespace
