#pragma once

#include <QImage>
#include <QWidget>

// Shows a picture stretched to the whole view on both axes (the child windows'
// image views). Keeps only the latest picture, so a burst of pictures costs
// one paint. Main thread only.
class StretchedImageView : public QWidget {
    Q_OBJECT
public:
    explicit StretchedImageView(QWidget *parent = nullptr);

    // A null image leaves the view empty.
    void setImage(const QImage &image);
    QImage image() const { return image_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage image_;
};
