#pragma once

#include "ui/common/Geometry.h"

#include <QImage>

namespace wp::ui {

// The part `sourceRect` (bottom-left, in the pixels of a picture of
// `wholePicture`'s size) of `picture`, pixel for pixel: no interpolation, no
// blending. A picture delivered at another size than `wholePicture` is cut
// at the same place relative to its size. Where the rectangle reaches beyond
// the picture the result is green.
QImage cutPicture(const QImage &picture, const Rect &sourceRect, Size wholePicture);

} // namespace wp::ui
