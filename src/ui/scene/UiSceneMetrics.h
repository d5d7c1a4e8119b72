#pragma once

#include "ui/scene/SceneMetrics.h"

#include <QFont>

namespace wp::ui {

// Sizes of the program's own artwork (UiImageLibrary) and of text as the
// scenes draw it. Needs the GUI application; main thread only.
class UiSceneMetrics final : public SceneMetrics {
public:
    static const UiSceneMetrics &shared();

    Size imageSize(const QString &imageName) const override;
    TextExtent textExtent(const QString &fontName, double fontSize, const QString &text) const override;

    // A scene unit is one pixel of the unscaled scene, so sizes are pixel sizes.
    static QFont sceneFont(const QString &fontName, double fontSize);
};

} // namespace wp::ui
