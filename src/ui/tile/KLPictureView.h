#pragma once

#include "common/Geometry.h"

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

    // A null image clears the view.
    void setImage(const QImage &image);
    QImage image() const { return image_; }
    // The rectangle the picture is drawn in, bottom-left in this view.
    wp::ui::Rect pictureRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage image_;
};
