#include "tile/KLPictureView.h"

#include "common/QtCoordinates.h"
#include "tile/KLPictureRect.h"

#include <QPainter>

using namespace wp::ui;

KLPictureView::KLPictureView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void KLPictureView::setImage(const QImage &image)
{
    image_ = image;
    update();
}

Rect KLPictureView::pictureRect() const
{
    const QSize source = image_.deviceIndependentSize().toSize();
    return pictureRectangle({double(width()), double(height())},
                            {double(source.width()), double(source.height())});
}

void KLPictureView::paintEvent(QPaintEvent *)
{
    if (image_.isNull())
        return;
    QPainter painter(this);
    const QRectF target = toTopLeft(pictureRect(), height());
    if (target.size() != image_.deviceIndependentSize())
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image_);
}
