/*
 * Bridges a SceneModel to a Graphics View scene: the scene observes the model, takes its size and
 * background from it, and keeps one NodeGraphicsItem per direct child under a root item, each
 * mirroring its own subtree. Pointer events are turned from the scene's top-left coordinates into
 * the model's bottom-left ones and passed on. detach(), reached from the destructor or from the
 * model's end, drops the observer link and all items, after which the handlers ignore input.
 */
#include "ui/scene/NodeGraphicsScene.h"

#include "ui/common/QtCoordinates.h"
#include "ui/scene/NodeGraphicsItem.h"
#include "ui/scene/SceneModel.h"

#include <QGraphicsSceneMouseEvent>

namespace wp::ui {

namespace {

// Has no area and draws nothing; it serves only as the common parent and origin of the node items.
class RootItem final : public QGraphicsItem {
public:
    QRectF boundingRect() const override { return {}; }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}
};

} // namespace

NodeGraphicsScene::NodeGraphicsScene(SceneModel &model, QObject *parent)
    : QGraphicsScene(parent),
      m_model(&model)
{
    m_root = new RootItem;
    addItem(m_root);
    model.setObserver(this);
    // Called once by hand, so the scene rect, root position and background are set before any
    // child item is made.
    nodeChanged(model);
    for (const auto &child : model.children())
        new NodeGraphicsItem(*child, m_root);
}

NodeGraphicsScene::~NodeGraphicsScene()
{
    detach();
}

void NodeGraphicsScene::detach()
{
    if (!m_model)
        return;
    // The model's destructor clears the observer itself before calling nodeDestroyed, so it is
    // only cleared here while it is still this scene.
    if (m_model->observer() == this)
        m_model->setObserver(nullptr);
    m_model = nullptr;
    // The items let go of their nodes as they are deleted.
    delete m_root;
    m_root = nullptr;
}

Point NodeGraphicsScene::modelPoint(QPointF scenePoint) const
{
    // In a scene 300 high, scene point (10, 50) becomes model point (10, 250).
    return toBottomLeft(scenePoint, sceneRect().height());
}

void NodeGraphicsScene::nodeChanged(SceneNode &)
{
    const Size size = m_model->size();
    setSceneRect(0, 0, size.width, size.height);
    // With the root on the bottom edge, a child at model y 40 in a scene 300 high sits at scene y
    // 260.
    m_root->setPos(0, size.height);
    const NodeColor c = m_model->backgroundColor();
    setBackgroundBrush(QColor::fromRgbF(float(c.red), float(c.green), float(c.blue), float(c.alpha)));
}

void NodeGraphicsScene::childAdded(SceneNode &, SceneNode &child)
{
    new NodeGraphicsItem(child, m_root);
}

void NodeGraphicsScene::childRemoved(SceneNode &, SceneNode &child)
{
    for (QGraphicsItem *item : m_root->childItems()) {
        // The cast relies on each item under the root being a NodeGraphicsItem made by this class.
        auto *childItem = static_cast<NodeGraphicsItem *>(item);
        if (childItem->node() == &child) {
            delete childItem;
            return;
        }
    }
}

void NodeGraphicsScene::nodeDestroyed(SceneNode &)
{
    detach();
}

// The model may end the scene or itself from inside a handler (a delegate
// that rebuilds its view), so nothing is touched after the call.
void NodeGraphicsScene::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    event->accept();
    // Only the left button reaches mouseDown; other presses are accepted and dropped.
    if (m_model && event->button() == Qt::LeftButton)
        m_model->mouseDown(modelPoint(event->scenePos()));
}

void NodeGraphicsScene::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    // A double click reaches the model as one more mouseDown, with no event of its own.
    mousePressEvent(event);
}

void NodeGraphicsScene::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    event->accept();
    if (!m_model)
        return;
    // Moves with the left button held are drags, moves with no button are hovers, and moves with
    // only other buttons held are dropped.
    if (event->buttons() & Qt::LeftButton)
        m_model->mouseDragged(modelPoint(event->scenePos()));
    else if (event->buttons() == Qt::NoButton)
        m_model->mouseMoved(modelPoint(event->scenePos()));
}

void NodeGraphicsScene::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    event->accept();
    if (!m_model)
        return;
    // Left and right releases go to separate model calls; other buttons' releases are dropped.
    if (event->button() == Qt::LeftButton)
        m_model->mouseUp(modelPoint(event->scenePos()));
    else if (event->button() == Qt::RightButton)
        m_model->rightMouseUp(modelPoint(event->scenePos()));
}

} // namespace wp::ui
