#include "ui/tile/KLBackgroundView.h"

#include "ui/common/QtCoordinates.h"
#include "ui/tile/KLViewControllerDelegate.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>

using namespace wp::ui;

KLBackgroundView::KLBackgroundView(const Rect &frame, qint64 channelIndex, QWidget *parent)
    : QWidget(parent), channelIndex_(channelIndex)
{
    setFrame(this, frame);
    setAcceptDrops(true);
}

void KLBackgroundView::setBoundColor(const QColor &color)
{
    if (color == boundColor_)
        return;
    boundColor_ = color;
    update();
}

void KLBackgroundView::paintEvent(QPaintEvent *event)
{
    const QRect dirty = event->rect();
    if (boundColor_.alpha() == 0)
        return; // the colour is see-through: the view stays transparent
    QPainter painter(this);
    painter.fillRect(dirty, Qt::black);
    const double W = width(), H = height();
    const Rect bands[] = {
        {0, H - 25, W, 25},    // title band
        {0, 0, 2, H - 25},     // left border
        {W - 2, 0, 2, H - 25}, // right border
        {0, 0, W, 2},          // bottom border
    };
    for (const Rect &band : bands) {
        const QRectF area = toTopLeft(band, H).intersected(dirty);
        if (!area.isEmpty())
            painter.fillRect(area, boundColor_);
    }
}

void KLBackgroundView::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    if (viewControllerDelegate_)
        viewControllerDelegate_->userChangedSelection(-1, -1);
}

void KLBackgroundView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click; it selects like any press and the
    // double click is reported when it is released.
    doubleClickPending_ = true;
    mousePressEvent(event);
}

void KLBackgroundView::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    if (!doubleClickPending_)
        return;
    doubleClickPending_ = false;
    if (!viewControllerDelegate_)
        return;
    const QWidget *top = window();
    viewControllerDelegate_->userDoubleClickOnPoint(toBottomLeft(mapTo(top, event->position()), top->height()), -1,
                                                    -1);
}

void KLBackgroundView::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasText())
        event->acceptProposedAction();
    else
        event->ignore();
}

void KLBackgroundView::dropEvent(QDropEvent *event)
{
    // The main window works out the target tile when the tree's drag ends.
    event->acceptProposedAction();
}
