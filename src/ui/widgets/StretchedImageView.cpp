/*
 * Keeps the latest picture and paints it over the whole widget, smoothing the scaling only when
 * the picture's device-independent size differs from the widget's.
 */
#include "ui/widgets/StretchedImageView.h"

#include <QPainter>

StretchedImageView::StretchedImageView(QWidget *parent) : QWidget(parent) {}

void StretchedImageView::setImage(const QImage &image)
{
    image_ = image;
    update();
}

void StretchedImageView::paintEvent(QPaintEvent *)
{
    if (image_.isNull())
        return;
    QPainter painter(this);
    if (image_.deviceIndependentSize() != QSizeF(size()))
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(rect()), image_);
}
