#pragma once

// Sizes of scene content as a view shows it, in the view's pixels: what a
// user reads and hits, measured rather than looked at. For the user-interface
// suites only (it needs the scene views).
#include "ui/scene/LabelNode.h"
#include "ui/scene/NodeGraphicsScene.h"
#include "ui/scene/NodeSceneView.h"
#include "ui/scene/SceneModel.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTransform>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <vector>

namespace wp::test {

// A node's hit area in the coordinates of its scene (bottom left).
inline wp::ui::Rect hitFrameInScene(const wp::ui::SceneNode &node)
{
    const wp::ui::Rect local = node.hitRect();
    const wp::ui::Point a = node.convertToScene({local.minX(), local.minY()});
    const wp::ui::Point b = node.convertToScene({local.maxX(), local.maxY()});
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

// What the node shows (its picture) in the coordinates of its scene.
inline wp::ui::Rect pictureFrameInScene(const wp::ui::SceneNode &node)
{
    const wp::ui::Rect local = node.contentRect();
    const wp::ui::Point a = node.convertToScene({local.minX(), local.minY()});
    const wp::ui::Point b = node.convertToScene({local.maxX(), local.maxY()});
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

// How many pixels of a square of `side` px, centred on the node's hit area
// as the view shows it, a press would miss the node at: the pixel lies
// outside the view, or the node under it is another one (one drawn over it,
// say) or none. `alsoCounts` are nodes a press on which counts as one on
// this node (a button's own picture).
inline int pixelsMissedAround(const wp::ui::NodeSceneView &view, wp::ui::SceneModel &scene,
                              const wp::ui::SceneNode &node, int side,
                              const std::vector<const wp::ui::SceneNode *> &alsoCounts = {})
{
    const QPointF centre = view.viewportRectOf(hitFrameInScene(node)).center();
    const QTransform toScene = view.viewportTransform().inverted();
    const QRectF shown(view.viewport()->rect());
    int missed = 0;
    for (int dx = -side / 2; dx < side - side / 2; ++dx) {
        for (int dy = -side / 2; dy < side - side / 2; ++dy) {
            const QPointF pixel = centre + QPointF(dx + 0.5, dy + 0.5);
            const wp::ui::SceneNode *hit = scene.nodeAtPoint(view.nodeScene()->modelPoint(toScene.map(pixel)));
            if (!shown.contains(pixel) ||
                (hit != &node && std::find(alsoCounts.begin(), alsoCounts.end(), hit) == alsoCounts.end()))
                ++missed;
        }
    }
    return missed;
}

// The node's hit area on the view, in pixels.
inline QRectF hitAreaOnView(const wp::ui::NodeSceneView &view, const wp::ui::SceneNode &node)
{
    return view.viewportRectOf(hitFrameInScene(node));
}

// A point of the scene as a position in the view's viewport.
inline QPoint onViewport(const wp::ui::NodeSceneView &view, wp::ui::Point scenePoint)
{
    return view.viewport()->mapFromGlobal(view.globalPointOf(scenePoint));
}

// The scene's labels whose text is an hour of the day ("00" to "23").
inline std::vector<const wp::ui::LabelNode *> hourLabels(const wp::ui::SceneModel &scene)
{
    std::vector<const wp::ui::LabelNode *> labels;
    for (const auto &child : scene.children()) {
        const auto *label = dynamic_cast<const wp::ui::LabelNode *>(child.get());
        bool isNumber = false;
        if (label && label->text().size() == 2 && label->text().toInt(&isNumber) < 24 && isNumber)
            labels.push_back(label);
    }
    return labels;
}

// How many rows of the picture hold light text between a label's baseline
// and the top of its line: the height of its glyphs as drawn, in pixels.
inline int glyphHeightOnView(const wp::ui::NodeSceneView &view, const QImage &viewPicture,
                             const wp::ui::LabelNode &label)
{
    const wp::ui::Rect line = label.frame();
    const wp::ui::Rect aboveBaseline{line.x, label.position().y, line.width, line.maxY() - label.position().y};
    const QRect box = view.viewportRectOf(aboveBaseline).toAlignedRect().intersected(viewPicture.rect());
    int rows = 0;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        bool ink = false;
        for (int x = box.left(); x <= box.right() && !ink; ++x)
            ink = viewPicture.pixelColor(x, y).lightness() > 128;
        rows += ink ? 1 : 0;
    }
    return rows;
}

// A mouse event on a widget, as the window system delivers it.
inline void sendMouse(QWidget *widget, QEvent::Type type, QPoint at, Qt::MouseButton button,
                      Qt::MouseButtons held)
{
    QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

} // namespace wp::test
