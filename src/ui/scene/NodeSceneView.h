#pragma once

#include "ui/common/Geometry.h"

#include <QGraphicsView>

#include <memory>

namespace wp::ui {

class NodeGraphicsScene;
class SceneModel;

// A view that presents one scene model stretched to fill it on both axes, and
// passes it the pointer, moves included. The model is not owned and may go
// before the view. Main thread only.
class NodeSceneView : public QGraphicsView {
public:
    explicit NodeSceneView(QWidget *parent = nullptr);
    ~NodeSceneView() override;

    // Replaces the scene shown before.
    void presentScene(SceneModel &model);
    NodeGraphicsScene *nodeScene() const { return m_scene.get(); }

    // Where a rectangle of the model (bottom-left scene units) lies in the
    // viewport's own pixels, as the view scales it.
    QRectF viewportRectOf(const Rect &modelRect) const;
    // Where a point of the model lies on the screen (global pixels, top left):
    // menus and popups open there.
    QPoint globalPointOf(Point modelPoint) const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitScene();

    std::unique_ptr<NodeGraphicsScene> m_scene;
};

} // namespace wp::ui
