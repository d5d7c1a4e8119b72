#pragma once

#include "ui/common/Geometry.h"

#include <QWidget>

// One red bar of a tile's alarm frame. Main thread only.
class KLRedAlarmView : public QWidget {
    Q_OBJECT
public:
    explicit KLRedAlarmView(const wp::ui::Rect &frame, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
