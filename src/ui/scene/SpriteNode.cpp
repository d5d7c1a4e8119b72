#include "scene/SpriteNode.h"

namespace wp::ui {

SpriteNode::SpriteNode(QString imageName, QSizeF size)
    : m_imageName(std::move(imageName)),
      m_size(size)
{
}

void SpriteNode::setImageName(const QString &imageName)
{
    m_imageName = imageName;
    changed();
}

void SpriteNode::setAnchorPoint(QPointF anchorPoint)
{
    m_anchorPoint = anchorPoint;
    changed();
}

QRectF SpriteNode::contentRect() const
{
    return QRectF(-m_anchorPoint.x() * m_size.width(), -m_anchorPoint.y() * m_size.height(), m_size.width(),
                  m_size.height());
}

} // namespace wp::ui
