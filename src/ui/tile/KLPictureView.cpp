/*
 * Stores the latest picture and the size of the camera picture it stands for. It draws the picture
 * into the rectangle that pictureRectangle() gives for that size.
 */
#include "ui/tile/KLPictureView.h"

#include "ui/common/QtCoordinates.h"
#include "ui/tile/KLPictureRect.h"

#include <QPainter>

using namespace wp::ui;

KLPictureView::KLPictureView(QWidget *parent) : QWidget(parent)
{
    // The view does not claim to paint every pixel, so the area outside the picture rectangle is
    // not left with stale pixels.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void KLPictureView::setImage(const QImage &image, const QSize &sourceSize)
{
    image_ = image;
    // A null image leaves no size. An empty `sourceSize` falls back to the image's own size.
    sourceSize_ = image.isNull() ? QSize() : sourceSize.isEmpty() ? image.deviceIndependentSize().toSize() : sourceSize;
    update();
}

Rect KLPictureView::pictureRect() const
{
    return pictureRectangle({double(width()), double(height())},
                            {double(sourceSize_.width()), double(sourceSize_.height())});
}

void KLPictureView::paintEvent(QPaintEvent *)
{
    if (image_.isNull())
        return;
    QPainter painter(this);
    const QRectF target = toTopLeft(pictureRect(), height());
    // Smooth scaling is used only when the picture is scaled. A picture delivered at its drawn
    // size is copied without filtering.
    if (target.size() != image_.deviceIndependentSize())
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image_);
}
