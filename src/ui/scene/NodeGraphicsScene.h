#pragma once

#include "ui/common/Geometry.h"
#include "ui/scene/SceneNodeObserver.h"

#include <QGraphicsScene>

namespace wp::ui {

class SceneModel;

// A Graphics View scene that shows a SceneModel and hands it the pointer
// events, in the model's bottom-left coordinates. It does not own the model:
// whichever of the two goes first, the other is left consistent (a scene
// whose model is gone shows nothing and ignores the pointer). Main thread only.
class NodeGraphicsScene final : public QGraphicsScene, private SceneNodeObserver {
public:
    explicit NodeGraphicsScene(SceneModel &model, QObject *parent = nullptr);
    ~NodeGraphicsScene() override;

    SceneModel *model() const { return m_model; }
    // A point of this Graphics View scene (top left, y down) in the model.
    Point modelPoint(QPointF scenePoint) const;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

private:
    void nodeChanged(SceneNode &node) override;
    void childAdded(SceneNode &parent, SceneNode &child) override;
    void childRemoved(SceneNode &parent, SceneNode &child) override;
    void nodeDestroyed(SceneNode &node) override;

    void detach();

    SceneModel *m_model;
    // Holds the items of the model's children; sits at the scene's bottom
    // edge so that a child item's position is its node's with y negated.
    QGraphicsItem *m_root = nullptr;
};

} // namespace wp::ui
