#pragma once

#include "ui/scene/SceneNode.h"

namespace wp::ui {

class SceneMetrics;

// A line of text centred horizontally on its position; vertically its
// baseline (the default) or its middle sits there. Made by
// SceneModel::labelNodeWithFontNamed; the metrics measure it for hit tests.
class LabelNode : public SceneNode {
public:
    enum class VerticalAlignment { Baseline, Center };

    LabelNode(const SceneMetrics &metrics, QString fontName);

    const QString &text() const { return m_text; }
    void setText(const QString &text);
    const QString &fontName() const { return m_fontName; }
    double fontSize() const { return m_fontSize; }
    void setFontSize(double size);
    NodeColor fontColor() const { return m_fontColor; }
    void setFontColor(NodeColor color);
    VerticalAlignment verticalAlignment() const { return m_verticalAlignment; }
    void setVerticalAlignment(VerticalAlignment alignment);

    Rect contentRect() const override;

private:
    const SceneMetrics &m_metrics;
    QString m_fontName;
    QString m_text;
    double m_fontSize = 32;
    NodeColor m_fontColor{1, 1, 1, 1};
    VerticalAlignment m_verticalAlignment = VerticalAlignment::Baseline;
};

} // namespace wp::ui
