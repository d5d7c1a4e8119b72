#pragma once

#include "ui/common/Geometry.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace wp::ui {

class SceneNodeObserver;

// A colour of scene content, components 0…1.
struct NodeColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    friend bool operator==(const NodeColor &, const NodeColor &) = default;
};

// One node of a 2-D scene in bottom-left coordinates (origin bottom left, y up).
// A node sits at its position in its parent's coordinates and scales itself and
// its children about that point; children draw over their parent, siblings in
// order of z and then of addition. Geometry and hit tests need no graphics
// system: a Graphics View adapter only observes the tree (NodeGraphicsScene).
// Main thread only, like everything that is drawn.
class SceneNode {
public:
    explicit SceneNode(QString name = {});
    virtual ~SceneNode();
    SceneNode(const SceneNode &) = delete;
    SceneNode &operator=(const SceneNode &) = delete;

    const QString &name() const { return m_name; }
    void setName(const QString &name);

    Point position() const { return m_position; }
    void setPosition(Point position);
    double xScale() const { return m_xScale; }
    double yScale() const { return m_yScale; }
    void setXScale(double scale);
    void setYScale(double scale);
    void setScale(double scale);
    double zPosition() const { return m_zPosition; }
    void setZPosition(double z);
    bool isHidden() const { return m_hidden; }
    void setHidden(bool hidden);

    SceneNode *parent() const { return m_parent; }
    const std::vector<std::unique_ptr<SceneNode>> &children() const { return m_children; }
    // Takes the node in (it must have no parent yet) and hands it back for
    // further set-up.
    template <class T> T &addChild(std::unique_ptr<T> child)
    {
        T &added = *child;
        adopt(std::move(child));
        return added;
    }
    // The node leaves its parent; the caller gets it (and may drop it).
    std::unique_ptr<SceneNode> removeFromParent();
    // A direct child by name; the first one added when several share it.
    SceneNode *childNodeWithName(const QString &name) const;

    // What the node itself shows, in its own coordinates before its scale
    // (relative to its position); empty for a node that only groups others.
    virtual Rect contentRect() const { return {}; }
    // contentRect() placed and scaled into the parent's coordinates.
    Rect frame() const;
    // Where the pointer hits the node, in its own coordinates: its content
    // unless set otherwise, so that a small button can take a larger area.
    Rect hitRect() const { return m_hitRect ? *m_hitRect : contentRect(); }
    void setHitRect(const Rect &rect) { m_hitRect = rect; }
    // A point of this node's own coordinates in the coordinates of the top of
    // its tree (the scene's).
    Point convertToScene(Point point) const;

    // The topmost node shown at a point of this node's own coordinates: of
    // everything drawn there, the one drawn last, so a child wins over its
    // parent. A node is hit within its hitRect(); hidden nodes and their
    // children are never hit; edges are half-open as Rect::contains has them.
    // Null for none.
    SceneNode *nodeAtPoint(Point point);

    void setObserver(SceneNodeObserver *observer) { m_observer = observer; }
    SceneNodeObserver *observer() const { return m_observer; }
    // Children in drawing order (z, then order of addition).
    std::vector<SceneNode *> childrenInDrawingOrder() const;

protected:
    // Tells the observer that what it shows of this node has changed.
    void changed();

private:
    void adopt(std::unique_ptr<SceneNode> child);

    QString m_name;
    Point m_position;
    double m_xScale = 1;
    double m_yScale = 1;
    double m_zPosition = 0;
    bool m_hidden = false;
    std::optional<Rect> m_hitRect;
    SceneNode *m_parent = nullptr;
    std::vector<std::unique_ptr<SceneNode>> m_children;
    SceneNodeObserver *m_observer = nullptr;
};

} // namespace wp::ui
