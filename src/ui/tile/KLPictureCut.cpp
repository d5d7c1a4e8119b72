/*
 * Cuts a rectangle out of a picture by copying pixels, without scaling them. The rectangle is
 * given in the pixels of the full-size picture and is scaled to the size the picture was delivered
 * at.
 */
#include "ui/tile/KLPictureCut.h"

#include "ui/tile/KLPictureRect.h"

#include <QPainter>

#include <algorithm>

namespace wp::ui {

QImage cutPicture(const QImage &picture, const Rect &sourceRect, Size wholePicture)
{
    if (picture.isNull() || sourceRect.isEmpty())
        return {};
    // Example: an 800 x 600 picture of a 1600 x 1200 camera, cut at {400,200,800,600}, gives sx =
    // sy = 0.5. The QRect is then (200, 600 - 100 - 300 = 200, 400, 300).
    const double sx = wholePicture.isEmpty() ? 1.0 : picture.width() / wholePicture.width;
    const double sy = wholePicture.isEmpty() ? 1.0 : picture.height() / wholePicture.height;
    const int x = int(nearestWhole(sourceRect.x * sx));
    const int y = int(nearestWhole(sourceRect.y * sy));
    // At least one pixel each way, so a tiny rectangle still gives an image.
    const int w = std::max(1, int(nearestWhole(sourceRect.width * sx)));
    const int h = std::max(1, int(nearestWhole(sourceRect.height * sy)));
    // Picture rows run downwards.
    const QRect source(x, picture.height() - y - h, w, h);

    QImage cut(w, h, picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    cut.fill(Qt::green);
    const QRect inside = source.intersected(picture.rect());
    if (!inside.isEmpty()) {
        QPainter painter(&cut);
        // Source mode copies the pixels, alpha included, over the green, without blending.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.setRenderHint(QPainter::Antialiasing, false);
        // Only the part inside the picture is drawn, moved by the same offset, so the green stays
        // where the rectangle went past the edge.
        painter.drawImage(inside.topLeft() - source.topLeft(), picture, inside);
    }
    return cut;
}

} // namespace wp::ui
