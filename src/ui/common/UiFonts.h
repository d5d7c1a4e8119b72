#pragma once

#include <QFont>

// Fonts the windows and scenes name. Sizes are given in the same points as
// the geometry, where one point is one pixel, so a font is sized in pixels
// (a Qt point would follow the screen's DPI and outgrow the frames). "Arial"
// is drawn with the metric-compatible Liberation Sans, so text measured
// against the original sizes still fits.
namespace wp::ui {

void installFontSubstitutions();
// The application's standard font at `points` (whole pixels); 0 asks for its
// standard size.
QFont systemFont(double points);
// "Arial" at `points`.
QFont arialFont(double points);

} // namespace wp::ui
