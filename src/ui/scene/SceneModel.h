#pragma once

#include "ui/scene/LabelNode.h"
#include "ui/scene/SceneNode.h"
#include "ui/scene/SpriteNode.h"

#include <memory>

namespace wp::ui {

class SceneMetrics;

// The top of a scene: its size, its background colour and the pointer events
// that reach it. Scenes of the program derive from it; a NodeSceneView shows
// one. Positions of its direct children are scene coordinates (bottom left).
// Main thread only.
class SceneModel : public SceneNode {
public:
    // The metrics must outlive the scene.
    SceneModel(Size size, const SceneMetrics &metrics);
    ~SceneModel() override;

    Size size() const { return m_size; }
    NodeColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(NodeColor color);
    const SceneMetrics &metrics() const { return m_metrics; }

    // A sprite of the image's own size, anchored at its centre.
    std::unique_ptr<SpriteNode> spriteNodeWithImageNamed(const QString &imageName) const;
    std::unique_ptr<LabelNode> labelNodeWithFontNamed(const QString &fontName) const;

    // Pointer events at a point of the scene, from the view that shows it.
    // Secondary-button presses and other events do not reach the scene.
    virtual void mouseDown(Point) {}
    virtual void mouseMoved(Point) {}
    virtual void mouseDragged(Point) {}
    virtual void mouseUp(Point) {}
    virtual void rightMouseUp(Point) {}

private:
    Size m_size;
    const SceneMetrics &m_metrics;
    NodeColor m_backgroundColor{0, 0, 0, 1};
};

} // namespace wp::ui
