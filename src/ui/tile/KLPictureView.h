#pragma once

#include "ui/common/Geometry.h"

#include <QImage>
#include <QWidget>

// The picture area of a tile: keeps only the latest picture and draws it,
// scaled proportionally, into the picture rectangle on the next paint, so a
// burst of pictures costs one paint per screen refresh. Raster painting only.
// Main thread only.
class KLPictureView : public QWidget {
    Q_OBJECT
public:
    explicit KLPictureView(QWidget *parent = nullptr);

    // A null image clears the view. `sourceSize` is the camera's own picture
    // size when the image was delivered scaled (empty: the image's size); the
    // picture rectangle and everything measured against it use it.
    void setImage(const QImage &image, const QSize &sourceSize = QSize());
    QImage image() const { return image_; }
    QSize sourceSize() const { return sourceSize_; }
    // The rectangle the picture is drawn in, bottom-left in this view.
    wp::ui::Rect pictureRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage image_;
    QSize sourceSize_;
};
