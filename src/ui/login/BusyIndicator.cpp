/*
 * Draws a spinning arc driven by a QBasicTimer. The timer runs only while animating_ is set and
 * the widget is visible, and followVisibility() reconciles the two after each start, stop, show
 * and hide.
 */
#include "ui/login/BusyIndicator.h"

#include <QPainter>
#include <QTimerEvent>

namespace wp::ui {
namespace {
// Each 40 ms tick turns the arc 30 degrees, so a full turn takes 12 ticks, or 480 ms.
constexpr int kStepMs = 40;
constexpr int kStepDegrees = 30;
} // namespace

BusyIndicator::BusyIndicator(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void BusyIndicator::startAnimation()
{
    animating_ = true;
    followVisibility();
}

void BusyIndicator::stopAnimation()
{
    animating_ = false;
    followVisibility();
}

void BusyIndicator::followVisibility()
{
    if (animating_ && isVisible())
        timer_.start(kStepMs, this);
    else
        timer_.stop();
}

void BusyIndicator::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    followVisibility();
}

void BusyIndicator::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    followVisibility();
}

void BusyIndicator::timerEvent(QTimerEvent *event)
{
    // Timers other than this one are passed on to QWidget.
    if (event->timerId() != timer_.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    angle_ = (angle_ + kStepDegrees) % 360;
    update();
}

void BusyIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The ring is 4 less than the shorter side, which keeps the 2.5-wide pen inside the widget.
    const qreal side = std::min(width(), height()) - 4.0;
    const QRectF ring((width() - side) / 2, (height() - side) / 2, side, side);
    painter.setPen(QPen(QColor(0x3a, 0x40, 0x48), 2.5));
    painter.drawEllipse(ring);
    painter.setPen(QPen(QColor(0x2d, 0x8c, 0xf0), 2.5, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arcs in sixteenths of a degree, counter-clockwise.
    painter.drawArc(ring, -angle_ * 16, 100 * 16);
}

} // namespace wp::ui
