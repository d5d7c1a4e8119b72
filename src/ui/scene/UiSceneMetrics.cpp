/*
 * Answers the scene's size questions from the image library and from Qt font metrics, through one
 * process-wide instance, with the same font rule used for measuring and for drawing.
 */
#include "ui/scene/UiSceneMetrics.h"

#include "ui/common/UiImageLibrary.h"

#include <QFontMetricsF>

#include <cmath>

namespace wp::ui {

const UiSceneMetrics &UiSceneMetrics::shared()
{
    static const UiSceneMetrics metrics;
    return metrics;
}

Size UiSceneMetrics::imageSize(const QString &imageName) const
{
    const QSize size = UiImageLibrary::size(imageName);
    return Size{double(size.width()), double(size.height())};
}

TextExtent UiSceneMetrics::textExtent(const QString &fontName, double fontSize, const QString &text) const
{
    const QFontMetricsF metrics(sceneFont(fontName, fontSize));
    return TextExtent{metrics.horizontalAdvance(text), metrics.ascent(), metrics.descent()};
}

QFont UiSceneMetrics::sceneFont(const QString &fontName, double fontSize)
{
    QFont font(fontName);
    // Fractional sizes round to whole pixels with a floor of 1: 12.5 becomes 13 and 0.3 becomes 1.
    font.setPixelSize(std::max(1, int(std::lround(fontSize))));
    return font;
}

} // namespace wp::ui
