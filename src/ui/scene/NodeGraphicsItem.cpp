/*
 * Mirrors a tree of scene nodes as Graphics View items: each item observes its node, copies the
 * node's geometry whenever it changes, and makes or deletes child items as children come and go.
 * Painting depends on the node's type: sprites are drawn from the image library at a pixel ratio
 * fitted to the painter, labels with the shared scene metrics and font. When the node is destroyed
 * the item deletes itself, and an item deleted first stops observing its node.
 */
#include "ui/scene/NodeGraphicsItem.h"

#include "ui/common/QtCoordinates.h"
#include "ui/common/UiImageLibrary.h"
#include "ui/scene/LabelNode.h"
#include "ui/scene/SceneNode.h"
#include "ui/scene/SpriteNode.h"
#include "ui/scene/UiSceneMetrics.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace wp::ui {

namespace {

QColor qtColor(const NodeColor &color)
{
    return QColor::fromRgbF(float(color.red), float(color.green), float(color.blue), float(color.alpha));
}

// Artwork is drawn at whole multiples of its size, as close as that gets to
// the pixels it lands on; a bar stretched a hundredfold needs no more than 4.
qreal pixelRatioFor(const QPainter &painter)
{
    const QTransform t = painter.deviceTransform();
    // The longer of the transform's two axis vectors gives device pixels per scene unit.
    const qreal scale = std::max(std::hypot(t.m11(), t.m12()), std::hypot(t.m21(), t.m22()));
    // A scale of 2.5 gives ratio 3, while 2.005 gives 2 because of the small slack taken off
    // before rounding up.
    return std::clamp(std::ceil(scale - 0.01), 1.0, 4.0);
}

} // namespace

NodeGraphicsItem::NodeGraphicsItem(SceneNode &node, QGraphicsItem *parent)
    : QGraphicsItem(parent),
      m_node(&node)
{
    // From here on the node reports its changes and children to this item.
    node.setObserver(this);
    takeGeometry();
    // Items for the children present now are made here; later ones come through childAdded, and
    // each is owned by this item as its parent item.
    for (const auto &child : node.children())
        new NodeGraphicsItem(*child, this);
}

NodeGraphicsItem::~NodeGraphicsItem()
{
    // The node is left alone once nodeDestroyed has cleared m_node, or when it already reports to
    // another observer.
    if (m_node && m_node->observer() == this)
        m_node->setObserver(nullptr);
}

QRectF NodeGraphicsItem::boundingRect() const
{
    return m_bounds;
}

void NodeGraphicsItem::takeGeometry()
{
    // prepareGeometryChange must come before m_bounds changes, so the scene updates its index for
    // the old bounds.
    prepareGeometryChange();
    // An item's origin is its node's position, so it is measured from a
    // container of no height: y turns downward about that point.
    m_bounds = toTopLeft(m_node->contentRect(), 0);
    setPos(toTopLeft(m_node->position(), 0));
    // The scale applies about the item's origin, which is the node's position.
    setTransform(QTransform::fromScale(m_node->xScale(), m_node->yScale()));
    setZValue(m_node->zPosition());
    setVisible(!m_node->isHidden());
    update();
}

void NodeGraphicsItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    // Only sprite and label nodes paint anything here; other node types draw nothing.
    if (auto *sprite = dynamic_cast<SpriteNode *>(m_node)) {
        const QImage image = UiImageLibrary::image(sprite->imageName(), pixelRatioFor(*painter));
        if (!image.isNull()) {
            painter->setRenderHint(QPainter::SmoothPixmapTransform);
            // The image is scaled into m_bounds, so its pixel ratio only sets how sharp it looks.
            painter->drawImage(m_bounds, image);
        }
    } else if (auto *label = dynamic_cast<LabelNode *>(m_node)) {
        if (label->text().isEmpty() || label->fontSize() <= 0)
            return;
        const TextExtent extent = UiSceneMetrics::shared().textExtent(label->fontName(), label->fontSize(),
                                                                      label->text());
        // Painter y runs downward, so baseline 0 puts the baseline on the node's position; for
        // centring, ascent 24 and descent 8 move the baseline down by 8, placing the text from -16
        // to 16.
        const double baseline =
            label->verticalAlignment() == LabelNode::VerticalAlignment::Baseline ? 0 : (extent.ascent - extent.descent) / 2;
        painter->setRenderHint(QPainter::TextAntialiasing);
        painter->setFont(UiSceneMetrics::sceneFont(label->fontName(), label->fontSize()));
        painter->setPen(qtColor(label->fontColor()));
        painter->drawText(QPointF(-extent.width / 2, baseline), label->text());
    }
}

void NodeGraphicsItem::nodeChanged(SceneNode &)
{
    takeGeometry();
}

void NodeGraphicsItem::childAdded(SceneNode &, SceneNode &child)
{
    new NodeGraphicsItem(child, this);
}

void NodeGraphicsItem::childRemoved(SceneNode &, SceneNode &child)
{
    for (QGraphicsItem *item : childItems()) {
        // The cast relies on each child item of this class being a NodeGraphicsItem made by this
        // class.
        auto *childItem = static_cast<NodeGraphicsItem *>(item);
        if (childItem->node() == &child) {
            // The child's destructor stops it observing its node, and its own child items go with
            // it.
            delete childItem;
            return;
        }
    }
}

void NodeGraphicsItem::nodeDestroyed(SceneNode &)
{
    // Clearing m_node first keeps the destructor from calling into the node that is ending.
    m_node = nullptr;
    delete this;
}

} // namespace wp::ui
