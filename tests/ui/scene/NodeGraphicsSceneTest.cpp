// The Graphics View side of the scene node layer: what it shows follows the
// model, pointer events reach the model in its own coordinates, and either side
// may go first.
#include "FakeSceneMetrics.h"

#include "ui/common/QtCoordinates.h"

#include "ui/scene/NodeGraphicsItem.h"
#include "ui/scene/NodeGraphicsScene.h"
#include "ui/scene/NodeSceneView.h"
#include "ui/scene/SceneModel.h"

#include <QGraphicsItem>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace wp::ui;

// Records the pointer events that reach it.
class RecordingScene final : public SceneModel {
public:
    using SceneModel::SceneModel;
    QStringList events;

    void mouseDown(Point p) override { record("down", p); }
    void mouseMoved(Point p) override { record("moved", p); }
    void mouseDragged(Point p) override { record("dragged", p); }
    void mouseUp(Point p) override { record("up", p); }
    void rightMouseUp(Point p) override { record("rightUp", p); }

private:
    void record(const char *what, Point p)
    {
        events << QStringLiteral("%1 %2,%3").arg(QLatin1String(what)).arg(p.x).arg(p.y);
    }
};

class NodeGraphicsSceneTest : public ::testing::Test {
protected:
    NodeGraphicsSceneTest()
    {
        metrics.sizes = {{"button", {40, 20}}, {"icon", {10, 10}}};
        model = std::make_unique<RecordingScene>(Size{200, 100}, metrics);
    }

    SpriteNode &addSprite(SceneNode &parent, const char *name, Point position)
    {
        SpriteNode &node = parent.addChild(model->spriteNodeWithImageNamed(QString::fromLatin1(name)));
        node.setName(QString::fromLatin1(name));
        node.setPosition(position);
        node.setAnchorPoint({0, 0});
        return node;
    }

    // The node whose item Graphics View finds at a point given in the model's
    // bottom-left coordinates.
    static QString shownAt(const NodeGraphicsScene &scene, double x, double y)
    {
        const QPointF qtPoint = toTopLeft(Point{x, y}, scene.sceneRect().height());
        for (QGraphicsItem *item : scene.items(qtPoint, Qt::IntersectsItemBoundingRect, Qt::DescendingOrder)) {
            if (auto *nodeItem = dynamic_cast<NodeGraphicsItem *>(item); nodeItem && nodeItem->isVisible())
                return nodeItem->node()->name();
        }
        return QStringLiteral("<none>");
    }

    FakeSceneMetrics metrics;
    std::unique_ptr<RecordingScene> model;
};

TEST_F(NodeGraphicsSceneTest, ItemsFollowTheModelBeforeAndAfterTheSceneIsShown)
{
    SpriteNode &button = addSprite(*model, "button", {20, 10});
    addSprite(button, "icon", {5, 5});
    NodeGraphicsScene scene(*model);

    EXPECT_EQ(scene.sceneRect(), QRectF(0, 0, 200, 100));
    EXPECT_EQ(shownAt(scene, 27, 17), QStringLiteral("icon"));
    EXPECT_EQ(shownAt(scene, 50, 20), QStringLiteral("button"));

    button.setPosition({100, 60});
    button.setXScale(2);
    EXPECT_EQ(shownAt(scene, 50, 20), QStringLiteral("<none>"));
    EXPECT_EQ(shownAt(scene, 175, 70), QStringLiteral("button"));
    EXPECT_EQ(shownAt(scene, 112, 67), QStringLiteral("icon")) << "the parent's scale carries its child";

    SpriteNode &late = addSprite(*model, "icon", {170, 65});
    EXPECT_EQ(shownAt(scene, 175, 70), QStringLiteral("icon"));
    late.setZPosition(-1);
    EXPECT_EQ(shownAt(scene, 175, 70), QStringLiteral("button"));
    button.setHidden(true);
    EXPECT_EQ(shownAt(scene, 175, 70), QStringLiteral("icon"));
    EXPECT_EQ(shownAt(scene, 112, 67), QStringLiteral("<none>"));

    const auto before = scene.items().size();
    std::unique_ptr<SceneNode> gone = button.removeFromParent();
    EXPECT_EQ(scene.items().size(), before - 2);
    gone.reset();

    // Model and Graphics View agree on what is hit, wherever the nodes went.
    for (const Point p : {Point{171, 66}, Point{5, 5}, Point{179, 74}}) {
        SceneNode *hit = model->nodeAtPoint(p);
        EXPECT_EQ(shownAt(scene, p.x, p.y), hit ? hit->name() : QStringLiteral("<none>"));
    }
}

TEST_F(NodeGraphicsSceneTest, PointerEventsReachTheModelInBottomLeftCoordinates)
{
    NodeSceneView view;
    view.resize(400, 50); // stretched twice as wide, half as high
    view.presentScene(*model);
    view.show();
    QWidget *viewport = view.viewport();

    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(40, 10));
    QTest::mouseMove(viewport, QPoint(60, 10));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(60, 10));
    QTest::mouseMove(viewport, QPoint(100, 40));
    QTest::mouseClick(viewport, Qt::RightButton, {}, QPoint(100, 40));

    const QStringList expected = {
        QStringLiteral("down 20,80"),
        QStringLiteral("dragged 30,80"),
        QStringLiteral("up 30,80"),
        QStringLiteral("moved 50,20"),
        QStringLiteral("rightUp 50,20"),
    };
    EXPECT_EQ(model->events, expected);
}

TEST_F(NodeGraphicsSceneTest, EitherSideMayGoFirst)
{
    SpriteNode &button = addSprite(*model, "button", {20, 10});
    addSprite(button, "icon", {5, 5});

    {
        NodeSceneView view;
        view.presentScene(*model);
        view.presentScene(*model); // shown again: the old scene lets go first
        ASSERT_NE(view.nodeScene(), nullptr);
        EXPECT_EQ(shownAt(*view.nodeScene(), 27, 17), QStringLiteral("icon"));
    }
    // The view is gone: the model still works and can be shown anew.
    button.setPosition({0, 0});
    NodeSceneView view;
    view.presentScene(*model);
    EXPECT_EQ(shownAt(*view.nodeScene(), 7, 7), QStringLiteral("icon"));

    model.reset();
    EXPECT_EQ(view.nodeScene()->model(), nullptr);
    EXPECT_TRUE(view.nodeScene()->items().size() <= 1u) << "only the empty root is left";
    QTest::mouseClick(view.viewport(), Qt::LeftButton); // nothing to reach, nothing breaks
}

} // namespace
