#pragma once

#include "scene/SceneNode.h"

#include <QSizeF>

namespace wp::ui {

// A node that shows a named image (SceneModel::spriteNodeWithImageNamed). Its
// anchor point, in fractions of its size, is what sits at its position. A new
// picture takes the place of the old one at the size the node already has.
class SpriteNode : public SceneNode {
public:
    SpriteNode(QString imageName, QSizeF size);

    const QString &imageName() const { return m_imageName; }
    void setImageName(const QString &imageName);
    QSizeF size() const { return m_size; }
    QPointF anchorPoint() const { return m_anchorPoint; }
    void setAnchorPoint(QPointF anchorPoint);

    QRectF contentRect() const override;

private:
    QString m_imageName;
    QSizeF m_size;
    QPointF m_anchorPoint{0.5, 0.5};
};

} // namespace wp::ui
