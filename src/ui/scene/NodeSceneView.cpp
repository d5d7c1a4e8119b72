/*
 * Shows one SceneModel through a NodeGraphicsScene that it owns, stretched to the viewport with no
 * frame, scroll bars or margin, and tracks the mouse so hovers reach the model. Each resize refits
 * the scene, and the mapping helpers turn model points and rectangles into viewport or screen
 * positions through the same transform.
 */
#include "ui/scene/NodeSceneView.h"

#include "ui/common/QtCoordinates.h"
#include "ui/scene/NodeGraphicsScene.h"

namespace wp::ui {

NodeSceneView::NodeSceneView(QWidget *parent)
    : QGraphicsView(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setMouseTracking(true);
    // Pointer events arrive at the viewport, so it needs tracking too for moves with no button
    // pressed to reach the scene.
    viewport()->setMouseTracking(true);
}

NodeSceneView::~NodeSceneView()
{
    // The view lets go of the scene before m_scene's destructor deletes it.
    setScene(nullptr);
}

void NodeSceneView::presentScene(SceneModel &model)
{
    // The old scene lets go of its model before the new one takes it.
    setScene(nullptr);
    m_scene.reset();
    m_scene = std::make_unique<NodeGraphicsScene>(model);
    setScene(m_scene.get());
    fitScene();
}

QRectF NodeSceneView::viewportRectOf(const Rect &modelRect) const
{
    if (!m_scene)
        return {};
    return viewportTransform().mapRect(toTopLeft(modelRect, m_scene->sceneRect().height()));
}

QPoint NodeSceneView::globalPointOf(Point modelPoint) const
{
    // With no scene, the screen position of the viewport's top-left corner is returned.
    if (!m_scene)
        return viewport()->mapToGlobal(QPoint());
    const QPointF inViewport = viewportTransform().map(toTopLeft(modelPoint, m_scene->sceneRect().height()));
    return viewport()->mapToGlobal(inViewport).toPoint();
}

void NodeSceneView::resizeEvent(QResizeEvent *event)
{
    QGraphicsView::resizeEvent(event);
    fitScene();
}

void NodeSceneView::fitScene()
{
    // An empty scene rect would put a zero width or height into the divisions below.
    if (!m_scene || m_scene->sceneRect().isEmpty())
        return;
    // fitInView() would keep a margin; the scene fills the view edge to edge.
    const QRectF rect = m_scene->sceneRect();
    // Each axis gets its own factor: a 400 by 100 scene in an 800 by 100 viewport is scaled 2 wide
    // and 1 high, so the aspect can change.
    setTransform(QTransform::fromScale(viewport()->width() / rect.width(), viewport()->height() / rect.height()));
    // Centring on the scene's middle removes any scroll offset, so the scene lines up with the
    // viewport's edges.
    centerOn(rect.center());
}

} // namespace wp::ui
