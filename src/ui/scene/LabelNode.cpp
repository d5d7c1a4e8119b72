/*
 * Holds a label's text and font settings; each setter reports a change so an observing view
 * redraws, and contentRect measures the text through the scene metrics so frames and hit tests
 * match the drawn text.
 */
#include "ui/scene/LabelNode.h"

#include "ui/scene/SceneMetrics.h"

namespace wp::ui {

LabelNode::LabelNode(const SceneMetrics &metrics, QString fontName)
    : m_metrics(metrics),
      m_fontName(std::move(fontName))
{
}

void LabelNode::setText(const QString &text)
{
    m_text = text;
    changed();
}

void LabelNode::setFontSize(double size)
{
    m_fontSize = size;
    changed();
}

void LabelNode::setFontColor(NodeColor color)
{
    m_fontColor = color;
    changed();
}

void LabelNode::setVerticalAlignment(VerticalAlignment alignment)
{
    m_verticalAlignment = alignment;
    changed();
}

Rect LabelNode::contentRect() const
{
    // Empty text or a non-positive size has no area, so the default Rect is returned.
    if (m_text.isEmpty() || m_fontSize <= 0)
        return {};
    const TextExtent extent = m_metrics.textExtent(m_fontName, m_fontSize, m_text);
    const double height = extent.ascent + extent.descent;
    // With ascent 24 and descent 8 the height is 32; baseline alignment gives a rect from y -8 to
    // 24, centre alignment one from -16 to 16.
    const double bottom = m_verticalAlignment == VerticalAlignment::Baseline ? -extent.descent : -height / 2;
    return Rect{-extent.width / 2, bottom, extent.width, height};
}

} // namespace wp::ui
