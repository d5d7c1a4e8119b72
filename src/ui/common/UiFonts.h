#pragma once

#include <QFont>

// Fonts the windows and scenes name. "Arial" is drawn with the metric-
// compatible Liberation Sans, so text measured against the original sizes
// still fits.
namespace wp::ui {

void installFontSubstitutions();
// The application's standard font at `points`; 0 asks for its standard size.
QFont systemFont(double points);
// "Arial" at `points`.
QFont arialFont(double points);

} // namespace wp::ui
