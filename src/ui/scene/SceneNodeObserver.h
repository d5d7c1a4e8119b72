#pragma once

namespace wp::ui {

class SceneNode;

// What shows a scene node hears of it. Called on the main thread, from inside
// the node's own setters; a node has at most one observer and does not own it.
class SceneNodeObserver {
public:
    virtual ~SceneNodeObserver() = default;

    // Position, scale, z, visibility, name or content changed.
    virtual void nodeChanged(SceneNode &node) = 0;
    // The child is in the tree (with its own children) when this is called.
    virtual void childAdded(SceneNode &parent, SceneNode &child) = 0;
    // The child is still in the tree when this is called; it leaves right after.
    virtual void childRemoved(SceneNode &parent, SceneNode &child) = 0;
    // The node is being destroyed: only its SceneNode part is left, to be let go.
    virtual void nodeDestroyed(SceneNode &node) = 0;
};

} // namespace wp::ui
