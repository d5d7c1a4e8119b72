#pragma once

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

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitScene();

    std::unique_ptr<NodeGraphicsScene> m_scene;
};

} // namespace wp::ui
