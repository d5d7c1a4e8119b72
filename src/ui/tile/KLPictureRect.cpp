/*
 * Rounds the way the tiles need and places a picture of a given size inside the bounds of a view,
 * centred.
 */
#include "ui/tile/KLPictureRect.h"

#include <algorithm>
#include <cmath>

namespace wp::ui {

double nearestWhole(double value)
{
    return double(std::round(float(value)));
}

Rect pictureRectangle(Size bounds, Size source, PictureScaling scaling)
{
    if (source.isEmpty())
        return {};
    // The smaller ratio keeps both sides inside the bounds. Example: bounds 400 x 300 and source
    // 1920 x 1080 give r of about 0.208, so the picture is drawn 400 x 225.
    const float r = std::min(float(bounds.width / source.width), float(bounds.height / source.height));
    double drawnWidth = source.width, drawnHeight = source.height;
    if (scaling == PictureScaling::AxesIndependently) {
        drawnWidth = bounds.width;
        drawnHeight = bounds.height;
    } else if (scaling == PictureScaling::ProportionallyUpOrDown) {
        drawnWidth = source.width * double(r);
        drawnHeight = source.height * double(r);
    }
    // Centring splits the space that is left. In the example above, (300 - 225) * 0.5 = 37.5
    // rounds to a y of 38.
    return {nearestWhole((bounds.width - drawnWidth) * 0.5), nearestWhole((bounds.height - drawnHeight) * 0.5),
            nearestWhole(drawnWidth), nearestWhole(drawnHeight)};
}

} // namespace wp::ui
