#pragma once

#include "ui/common/Geometry.h"

#include <QString>

namespace wp::ui {

// How far a line of text reaches from its baseline, in scene units.
struct TextExtent {
    double width = 0;
    double ascent = 0;
    double descent = 0;
};

// The sizes that scene geometry depends on: images by name and text in a font.
// The program measures its own artwork and fonts (UiSceneMetrics); a model
// test may state the sizes itself. Main thread only.
class SceneMetrics {
public:
    virtual ~SceneMetrics() = default;

    // Empty when there is no image of that name.
    virtual Size imageSize(const QString &imageName) const = 0;
    virtual TextExtent textExtent(const QString &fontName, double fontSize, const QString &text) const = 0;
};

} // namespace wp::ui
