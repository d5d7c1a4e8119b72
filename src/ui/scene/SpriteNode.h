#pragma once

#include "ui/scene/SceneNode.h"

namespace wp::ui {

// A node that shows a named image (SceneModel::spriteNodeWithImageNamed). Its
// anchor point, in fractions of its size, is what sits at its position. A new
// picture takes the place of the old one at the size the node already has.
class SpriteNode : public SceneNode {
public:
    SpriteNode(QString imageName, Size size);

    const QString &imageName() const { return m_imageName; }
    void setImageName(const QString &imageName);
    Size size() const { return m_size; }
    Point anchorPoint() const { return m_anchorPoint; }
    void setAnchorPoint(Point anchorPoint);

    Rect contentRect() const override;

private:
    QString m_imageName;
    Size m_size;
    Point m_anchorPoint{0.5, 0.5};
};

} // namespace wp::ui
