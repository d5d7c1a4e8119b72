/*
 * Draws a hollow rectangle: four bands of `coloredWidth_` points along the widget's edges, filled
 * with `backgroundColor_`, with the middle left unpainted.
 */
#include "ui/tile/KLCropFrame.h"

#include "ui/common/QtCoordinates.h"

#include <QPaintEvent>
#include <QPainter>

using namespace wp::ui;

KLCropFrame::KLCropFrame(const Rect &frame, qint64 coloredWidth, QWidget *parent)
    : QWidget(parent), coloredWidth_(coloredWidth)
{
    setFrame(this, frame);
    // Presses go to the widgets beneath, so the frame never takes the drag that sizes it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void KLCropFrame::setBackgroundColor(const QColor &color)
{
    backgroundColor_ = color;
    update();
}

void KLCropFrame::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const double W = width(), H = height(), c = double(coloredWidth_);
    const Rect bands[] = {{0, H - c, W, c}, {0, 0, c, H}, {W - c, 0, c, H}, {0, 0, W, c}};
    for (const Rect &band : bands) {
        // Bands are in bottom-left coordinates and are turned into Qt's top-left ones. Only the
        // part inside the dirty rectangle is filled; with a width of 0 every band is empty and
        // nothing is painted.
        const QRectF area = toTopLeft(band, H).intersected(event->rect());
        if (!area.isEmpty())
            painter.fillRect(area, backgroundColor_);
    }
}
