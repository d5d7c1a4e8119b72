/*
 * Flips the rectangle to top-left in the parent, maps its corner up the widget tree to the window,
 * then flips back with the window's height. With no sender or no parent, the rectangle comes back
 * unchanged.
 */
#include "ui/widgets/KLCustomButtonDelegate.h"

#include "ui/common/QtCoordinates.h"
#include "ui/widgets/KLCustomizedButton.h"

wp::ui::Rect KLCustomButtonDelegate::convertRectToMainWindow(const wp::ui::Rect &rect, KLCustomizedButton *sender)
{
    const QWidget *parent = sender ? sender->parentWidget() : nullptr;
    if (!parent)
        return rect;
    const QWidget *window = parent->window();
    const QRectF inParent = wp::ui::toTopLeft(rect, parent->height());
    const QPointF origin = parent->mapTo(window, inParent.topLeft());
    return wp::ui::toBottomLeft(QRectF(origin, inParent.size()), window->height());
}
