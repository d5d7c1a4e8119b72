#pragma once

#include "GeometryPrinting.h"
#include "ui/scene/SceneMetrics.h"

#include <QHash>

// Image sizes stated by the test; every text is 6 units per character,
// 8 above and 2 below its baseline.
class FakeSceneMetrics final : public wp::ui::SceneMetrics {
public:
    QHash<QString, wp::ui::Size> sizes;

    wp::ui::Size imageSize(const QString &imageName) const override { return sizes.value(imageName); }
    wp::ui::TextExtent textExtent(const QString &, double, const QString &text) const override
    {
        return wp::ui::TextExtent{6.0 * double(text.size()), 8, 2};
    }
};
