/*
 * Turns a left press off the knob into a jump. The knob is moved to the pressed point first, so
 * QSlider's own press handling finds it under the pointer and drags it.
 */
#include "ui/widgets/SeekSlider.h"

#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>

SeekSlider::SeekSlider(QWidget *parent) : QSlider(Qt::Horizontal, parent) {}

void SeekSlider::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        QStyleOptionSlider option;
        initStyleOption(&option);
        const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
        if (!handle.contains(event->position().toPoint())) {
            const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
            const int span = groove.width() - handle.width();
            // x is the knob's left edge when the knob is centred on the pointer, measured from the
            // groove. The span is kept at least 1 for a groove no wider than the knob.
            const int x = int(event->position().x()) - groove.x() - handle.width() / 2;
            setSliderPosition(QStyle::sliderValueFromPosition(minimum(), maximum(), x, std::max(span, 1)));
        }
    }
    // The knob is under the pointer now: the press holds it.
    QSlider::mousePressEvent(event);
}
