#pragma once

#include "ui/common/Geometry.h"

#include <QColor>
#include <QWidget>

// The rectangle the user drags for digital zoom: a border of `coloredWidth`
// points in `backgroundColor` (red), transparent inside. Main thread only.
class KLCropFrame : public QWidget {
    Q_OBJECT
public:
    KLCropFrame(const wp::ui::Rect &frame, qint64 coloredWidth, QWidget *parent = nullptr);
    explicit KLCropFrame(const wp::ui::Rect &frame, QWidget *parent = nullptr) : KLCropFrame(frame, 0, parent) {}

    QColor backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(const QColor &color);
    qint64 coloredWidth() const { return coloredWidth_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor backgroundColor_ = Qt::red;
    const qint64 coloredWidth_;
};
