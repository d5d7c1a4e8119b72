/*
 * Keeps a scene's size, background colour and metrics, and makes sprite and label nodes that take
 * their sizes from those metrics.
 */
#include "ui/scene/SceneModel.h"

#include "ui/scene/SceneMetrics.h"
#include "ui/scene/SceneNodeObserver.h"

namespace wp::ui {

SceneModel::SceneModel(Size size, const SceneMetrics &metrics)
    : m_size(size),
      m_metrics(metrics)
{
}

// The view hears of the end while the whole scene still stands.
SceneModel::~SceneModel()
{
    if (SceneNodeObserver *watcher = observer()) {
        // Clearing the observer first keeps the SceneNode destructor that runs next from reporting
        // the end a second time.
        setObserver(nullptr);
        watcher->nodeDestroyed(*this);
    }
}

void SceneModel::setBackgroundColor(NodeColor color)
{
    m_backgroundColor = color;
    changed();
}

std::unique_ptr<SpriteNode> SceneModel::spriteNodeWithImageNamed(const QString &imageName) const
{
    // The sprite's size is looked up once here; a name with no image gives an empty size.
    return std::make_unique<SpriteNode>(imageName, m_metrics.imageSize(imageName));
}

std::unique_ptr<LabelNode> SceneModel::labelNodeWithFontNamed(const QString &fontName) const
{
    return std::make_unique<LabelNode>(m_metrics, fontName);
}

} // namespace wp::ui
