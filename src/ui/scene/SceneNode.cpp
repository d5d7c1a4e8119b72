/*
 * Keeps a tree of scene nodes: each node owns its children, knows its parent, and holds a
 * position, scale, z and hidden flag relative to that parent. Each change, addition or removal is
 * reported to the node's one observer, so a view can mirror the tree. The geometry helpers map
 * points and rectangles through the chain of parent positions and scales, and hit testing walks
 * the children from the topmost drawn one down.
 */
#include "ui/scene/SceneNode.h"

#include "ui/scene/SceneNodeObserver.h"

#include <algorithm>
#include <cassert>

namespace wp::ui {

namespace {

// A rectangle of negative width or height (a node flipped by its scale) as
// the same area with positive ones.
Rect normalized(Rect r)
{
    if (r.width < 0) {
        // For example, x 10 with width -4 becomes x 6 with width 4.
        r.x += r.width;
        r.width = -r.width;
    }
    if (r.height < 0) {
        r.y += r.height;
        r.height = -r.height;
    }
    return r;
}

} // namespace

SceneNode::SceneNode(QString name)
    : m_name(std::move(name))
{
}

SceneNode::~SceneNode()
{
    if (m_observer)
        m_observer->nodeDestroyed(*this);
}

void SceneNode::changed()
{
    if (m_observer)
        m_observer->nodeChanged(*this);
}

void SceneNode::setName(const QString &name)
{
    m_name = name;
    changed();
}

void SceneNode::setPosition(Point position)
{
    m_position = position;
    changed();
}

void SceneNode::setXScale(double scale)
{
    m_xScale = scale;
    changed();
}

void SceneNode::setYScale(double scale)
{
    m_yScale = scale;
    changed();
}

void SceneNode::setScale(double scale)
{
    m_xScale = scale;
    m_yScale = scale;
    changed();
}

void SceneNode::setZPosition(double z)
{
    m_zPosition = z;
    changed();
}

void SceneNode::setHidden(bool hidden)
{
    m_hidden = hidden;
    changed();
}

void SceneNode::adopt(std::unique_ptr<SceneNode> child)
{
    // A child that still has a parent must be removed from it first; from here this node holds the
    // child's only owner.
    assert(child && !child->m_parent);
    SceneNode &added = *child;
    added.m_parent = this;
    m_children.push_back(std::move(child));
    // The observer is told after the child is in m_children, so children() already holds it.
    if (m_observer)
        m_observer->childAdded(*this, added);
}

std::unique_ptr<SceneNode> SceneNode::removeFromParent()
{
    SceneNode *parent = m_parent;
    if (!parent)
        return {};
    // The observer is told before the child leaves m_children, while parent and child are still
    // linked.
    if (parent->m_observer)
        parent->m_observer->childRemoved(*parent, *this);
    auto &siblings = parent->m_children;
    auto it = std::find_if(siblings.begin(), siblings.end(), [this](const auto &c) { return c.get() == this; });
    // Ownership moves out of the parent's list to the caller, who decides whether the node lives
    // on.
    std::unique_ptr<SceneNode> self = std::move(*it);
    siblings.erase(it);
    m_parent = nullptr;
    return self;
}

SceneNode *SceneNode::childNodeWithName(const QString &name) const
{
    for (const auto &child : m_children) {
        // The first child of that name wins; names need not be unique.
        if (child->m_name == name)
            return child.get();
    }
    return nullptr;
}

Rect SceneNode::frame() const
{
    const Rect r = contentRect();
    // Content x -10 and width 20 at position x 100 with xScale -2 give x 120 and width -40,
    // normalized to x 80 and width 40.
    return normalized(Rect{m_position.x + r.x * m_xScale, m_position.y + r.y * m_yScale, r.width * m_xScale,
                           r.height * m_yScale});
}

Point SceneNode::convertToScene(Point point) const
{
    // Each node's own position and scale are applied, stopping below the root, so a point reaches
    // the space of the model's direct children, which is scene coordinates.
    for (const SceneNode *node = this; node->m_parent; node = node->m_parent)
        point = Point{node->m_position.x + point.x * node->m_xScale, node->m_position.y + point.y * node->m_yScale};
    return point;
}

std::vector<SceneNode *> SceneNode::childrenInDrawingOrder() const
{
    std::vector<SceneNode *> ordered;
    ordered.reserve(m_children.size());
    for (const auto &child : m_children)
        ordered.push_back(child.get());
    // stable_sort keeps children of equal z in the order they were added, so a later one draws
    // above an earlier one.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const SceneNode *a, const SceneNode *b) { return a->m_zPosition < b->m_zPosition; });
    return ordered;
}

SceneNode *SceneNode::nodeAtPoint(Point point)
{
    const std::vector<SceneNode *> ordered = childrenInDrawingOrder();
    // Walking the list backwards tests the child drawn on top first.
    for (auto it = ordered.rbegin(); it != ordered.rend(); ++it) {
        SceneNode *child = *it;
        // A node squeezed to nothing on an axis shows nothing there.
        if (child->m_hidden || child->m_xScale == 0 || child->m_yScale == 0)
            continue;
        // Undoing the child's position and scale puts the point in the child's space: point (110,
        // 50) with the child at (100, 40) and scale 2 becomes (5, 5); a zero scale was skipped
        // above, so nothing is divided by zero.
        const Point local{(point.x - child->m_position.x) / child->m_xScale,
                          (point.y - child->m_position.y) / child->m_yScale};
        if (SceneNode *hit = child->nodeAtPoint(local))
            return hit;
    }
    // When no child is hit, this node answers only if the point lies in its own hit rect, which is
    // in the same space as the point.
    return normalized(hitRect()).contains(point) ? this : nullptr;
}

} // namespace wp::ui
