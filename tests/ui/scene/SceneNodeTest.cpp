// Geometry, tree and hit tests of the scene node model, without a graphics system.
#include "FakeSceneMetrics.h"

#include "ui/scene/SceneModel.h"

#include <gtest/gtest.h>

namespace {

using namespace wp::ui;

class SceneNodeTest : public ::testing::Test {
protected:
    SceneNodeTest()
    {
        metrics.sizes = {{"panel", {200, 100}}, {"button", {40, 20}}, {"icon", {10, 10}}, {"chip", {30, 30}}};
    }

    SpriteNode &addSprite(SceneNode &parent, const char *image, const char *name, Point position,
                          Point anchor = {0, 0})
    {
        SpriteNode &node = parent.addChild(scene.spriteNodeWithImageNamed(QString::fromLatin1(image)));
        node.setName(QString::fromLatin1(name));
        node.setPosition(position);
        node.setAnchorPoint(anchor);
        return node;
    }

    QString nameAt(double x, double y)
    {
        SceneNode *hit = scene.nodeAtPoint({x, y});
        return hit ? hit->name() : QStringLiteral("<none>");
    }

    FakeSceneMetrics metrics;
    SceneModel scene{Size{400, 200}, metrics};
};

TEST_F(SceneNodeTest, FramesFollowAnchorScaleAndTheParentsPlacement)
{
    SpriteNode &button = addSprite(scene, "button", "button", {100, 10}, {0.25, 0});
    button.setXScale(2);
    EXPECT_EQ(button.frame(), (Rect{80, 10, 80, 20}));

    // A child is placed in its parent's scaled coordinates.
    SpriteNode &icon = addSprite(button, "icon", "icon", {10, 5}, {0.5, 0.5});
    EXPECT_EQ(icon.frame(), (Rect{5, 0, 10, 10}));
    EXPECT_EQ(icon.convertToScene({0, 0}), (Point{120, 15}));

    // A new picture keeps the size the sprite has.
    button.setImageName(QStringLiteral("chip"));
    EXPECT_EQ(button.size(), (Size{40, 20}));

    auto label = scene.labelNodeWithFontNamed(QStringLiteral("Arial"));
    label->setText(QStringLiteral("12345"));
    label->setPosition({50, 20});
    EXPECT_EQ(label->frame(), (Rect{35, 18, 30, 10})) << "centred on its baseline";
    label->setVerticalAlignment(LabelNode::VerticalAlignment::Center);
    EXPECT_EQ(label->frame(), (Rect{35, 15, 30, 10}));
}

TEST_F(SceneNodeTest, HitTestFindsTheTopmostNodeShownAtAPoint)
{
    addSprite(scene, "panel", "background", {0, 0});
    SpriteNode &button = addSprite(scene, "button", "button", {20, 20});
    SpriteNode &icon = addSprite(button, "icon", "icon", {5, 5});
    addSprite(button, "icon", "outside", {50, 0}); // a child beyond its parent's picture
    SpriteNode &low = addSprite(scene, "chip", "high z, added first", {100, 20});
    low.setZPosition(2);
    addSprite(scene, "chip", "low z, added later", {110, 20});
    addSprite(scene, "chip", "tie, first", {150, 60});
    addSprite(scene, "chip", "tie, later", {160, 60});
    SpriteNode &hidden = addSprite(scene, "button", "hidden", {20, 60});
    hidden.setHidden(true);
    addSprite(hidden, "icon", "child of hidden", {5, 5});
    SpriteNode &flat = addSprite(scene, "button", "no height", {100, 70});
    flat.setYScale(0);
    // A small picture hit over a larger area, given in its own (scaled) units.
    SpriteNode &small = addSprite(scene, "icon", "wide hit", {300, 20});
    small.setXScale(0.5);
    small.setHitRect({-10, -5, 30, 20});
    (void)icon;

    struct Case {
        double x, y;
        const char *name;
    };
    const Case cases[] = {
        {27, 27, "icon"},                      // a child wins over its parent
        {50, 30, "button"},
        {72, 22, "outside"},
        {115, 30, "high z, added first"},      // z before order of addition
        {135, 30, "low z, added later"},
        {165, 70, "tie, later"},               // equal z: the later one draws on top
        {27, 67, "background"},                // hidden, children included, is never hit
        {110, 75, "background"},
        {20, 20, "button"},                    // left and bottom edges belong to a node…
        {60, 30, "background"},                // …right and top edges do not
        {30, 40, "background"},
        {295, 15, "wide hit"},                 // beyond its picture (300…305, 20…30)
        {309, 34, "wide hit"},
        {310, 25, "<none>"},
        {200, 50, "<none>"},
        {-1, 10, "<none>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        EXPECT_EQ(nameAt(c.x, c.y), QString::fromLatin1(c.name));
    }
}

TEST_F(SceneNodeTest, LookupIsByDirectChildAndRemovalHandsTheNodeBack)
{
    SpriteNode &button = addSprite(scene, "button", "button", {0, 0});
    addSprite(button, "icon", "icon", {0, 0});
    addSprite(scene, "icon", "button", {300, 0}); // same name, added later

    EXPECT_EQ(scene.childNodeWithName(QStringLiteral("button")), &button);
    EXPECT_EQ(scene.childNodeWithName(QStringLiteral("icon")), nullptr);
    ASSERT_NE(button.childNodeWithName(QStringLiteral("icon")), nullptr);

    std::unique_ptr<SceneNode> removed = button.removeFromParent();
    EXPECT_EQ(removed.get(), &button);
    EXPECT_EQ(button.parent(), nullptr);
    EXPECT_EQ(scene.children().size(), 1u);
    EXPECT_EQ(nameAt(5, 5), QStringLiteral("<none>"));
    EXPECT_EQ(button.removeFromParent(), nullptr);

    scene.addChild(std::move(removed));
    EXPECT_EQ(nameAt(5, 5), QStringLiteral("icon"));
}

} // namespace
