/*
 * Widget placed at its given frame on construction that fills each region it is asked to repaint
 * with solid red.
 */
#include "ui/tile/KLRedAlarmView.h"

#include "ui/common/QtCoordinates.h"

#include <QPaintEvent>
#include <QPainter>

using namespace wp::ui;

KLRedAlarmView::KLRedAlarmView(const Rect &frame, QWidget *parent) : QWidget(parent)
{
    setFrame(this, frame);
}

void KLRedAlarmView::paintEvent(QPaintEvent *event)
{
    QPainter(this).fillRect(event->rect(), Qt::red);
}
