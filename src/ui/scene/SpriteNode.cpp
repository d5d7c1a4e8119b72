/*
 * Keeps a sprite's image name and anchor, telling the observer after each change, and offsets its
 * content so the anchor lands on the node's position.
 */
#include "ui/scene/SpriteNode.h"

namespace wp::ui {

SpriteNode::SpriteNode(QString imageName, Size size)
    : m_imageName(std::move(imageName)),
      m_size(size)
{
}

void SpriteNode::setImageName(const QString &imageName)
{
    m_imageName = imageName;
    changed();
}

void SpriteNode::setAnchorPoint(Point anchorPoint)
{
    m_anchorPoint = anchorPoint;
    changed();
}

Rect SpriteNode::contentRect() const
{
    // Anchor (0.5, 0.5) with size 100×40 gives the rect (-50, -20, 100, 40), centred on the
    // position.
    return Rect{-m_anchorPoint.x * m_size.width, -m_anchorPoint.y * m_size.height, m_size.width, m_size.height};
}

} // namespace wp::ui
