/*
 * Converts between the models' bottom-left geometry and Qt's top-left form by flipping y within
 * the container's height: a rectangle flips by its top edge, a point by itself. setFrame and
 * frameOf apply the same flip to a widget within its parent.
 */
#include "ui/common/QtCoordinates.h"

#include <QWidget>

#include <cmath>

namespace wp::ui {

QRectF toTopLeft(const Rect &rect, double containerHeight)
{
    // Example: in a container 100 high, a rectangle with y 10 and height 20 has its top 30 from
    // the bottom, which is 70 from the top.
    return QRectF(rect.x, containerHeight - rect.y - rect.height, rect.width, rect.height);
}

Rect toBottomLeft(const QRectF &rect, double containerHeight)
{
    return {rect.x(), containerHeight - rect.y() - rect.height(), rect.width(), rect.height()};
}

QPointF toTopLeft(Point point, double containerHeight)
{
    return QPointF(point.x, containerHeight - point.y);
}

Point toBottomLeft(const QPointF &point, double containerHeight)
{
    return {point.x(), containerHeight - point.y()};
}

void setFrame(QWidget *widget, const Rect &frame)
{
    const QWidget *parent = widget->parentWidget();
    const QRectF topLeft = parent ? toTopLeft(frame, parent->height()) : QRectF(frame.x, frame.y, frame.width, frame.height);
    // Rounded to the nearest pixel; a negative width or height becomes zero.
    const QRect pixels(int(std::lround(topLeft.x())), int(std::lround(topLeft.y())),
                       int(std::lround(std::max(0.0, topLeft.width()))),
                       int(std::lround(std::max(0.0, topLeft.height()))));
    // An unchanged frame makes no setGeometry call.
    if (widget->geometry() != pixels)
        widget->setGeometry(pixels);
}

Rect frameOf(const QWidget *widget)
{
    const QWidget *parent = widget->parentWidget();
    const QRectF geometry = widget->geometry();
    return parent ? toBottomLeft(geometry, parent->height())
                  : Rect{geometry.x(), geometry.y(), geometry.width(), geometry.height()};
}

} // namespace wp::ui
