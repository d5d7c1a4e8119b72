#pragma once

#include "ui/common/Geometry.h"

// Where a picture view draws a picture of a given size, in the view's own
// bottom-left coordinates. Pointer tests, zoom selections and click-and-go
// all measure against this same rectangle, so it is one function.
namespace wp::ui {

enum class PictureScaling {
    None = 0,                   // drawn at its own size, centred
    AxesIndependently = 1,      // stretched to the bounds
    ProportionallyUpOrDown = 3, // the tiles' setting
};

// Converts to a 32-bit float and takes the nearest whole number, halves away
// from zero.
double nearestWhole(double value);

// An empty source (no picture) gives an empty rectangle.
Rect pictureRectangle(Size bounds, Size source, PictureScaling scaling = PictureScaling::ProportionallyUpOrDown);

} // namespace wp::ui
