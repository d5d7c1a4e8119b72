#pragma once

#include "ui/scene/SceneNodeObserver.h"

#include <QGraphicsItem>

namespace wp::ui {

class SceneNode;

// Shows one scene node, and through child items its children, in a Graphics
// View scene: it mirrors the node's position (y turned downward), scale, z,
// visibility and content as they change, and goes away with the node. The
// node does not own it; the parent item (or NodeGraphicsScene) does.
// Main thread only.
class NodeGraphicsItem final : public QGraphicsItem, private SceneNodeObserver {
public:
    NodeGraphicsItem(SceneNode &node, QGraphicsItem *parent);
    ~NodeGraphicsItem() override;

    // Null once the node is gone.
    SceneNode *node() const { return m_node; }

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    void nodeChanged(SceneNode &node) override;
    void childAdded(SceneNode &parent, SceneNode &child) override;
    void childRemoved(SceneNode &parent, SceneNode &child) override;
    void nodeDestroyed(SceneNode &node) override;

    void takeGeometry();

    SceneNode *m_node;
    QRectF m_bounds;
};

} // namespace wp::ui
