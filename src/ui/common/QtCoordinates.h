#pragma once

#include "ui/common/Geometry.h"

#include <QPointF>
#include <QRectF>

class QWidget;

// The one crossing between the bottom-left geometry of the models and Qt's
// top-left widgets. `containerHeight` is the height of the widget the
// rectangle or point is measured in.
namespace wp::ui {

QRectF toTopLeft(const Rect &rect, double containerHeight);
Rect toBottomLeft(const QRectF &rect, double containerHeight);
QPointF toTopLeft(Point point, double containerHeight);
Point toBottomLeft(const QPointF &point, double containerHeight);

// Gives `widget` the frame `frame`, measured from the bottom left of its
// parent (rounded to whole pixels as Qt widgets need). A widget without a
// parent takes the frame as it stands.
void setFrame(QWidget *widget, const Rect &frame);
// The widget's frame in its parent, bottom-left.
Rect frameOf(const QWidget *widget);

} // namespace wp::ui
