/*
 * Filters both a widget and its platform window. The widget's Show and WinIdChange events move the
 * filter onto the current QWindow, and that QWindow's mouse events become press, drag and release
 * handler calls. tracking_ links those calls: the press handler's answer sets it, and the
 * left-button release clears it.
 */
#include "ui/mainwindow/WindowPointerFilter.h"

#include "ui/common/QtCoordinates.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

WindowPointerFilter::WindowPointerFilter(QWidget *window, Handlers handlers)
    : QObject(window), window_(window), handlers_(std::move(handlers))
{
    // The platform window exists once the widget is shown; until then the
    // widget says when it comes.
    window_->installEventFilter(this);
    watchWindowHandle();
}

void WindowPointerFilter::watchWindowHandle()
{
    QWindow *handle = window_->windowHandle();
    // A handle that is already watched, or no handle yet, leaves things as they are; a new handle
    // replaces the old one, so events are not reported twice.
    if (!handle || handle == handle_)
        return;
    if (handle_)
        handle_->removeEventFilter(this);
    handle_ = handle;
    handle_->installEventFilter(this);
}

bool WindowPointerFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window_) {
        if (event->type() == QEvent::Show || event->type() == QEvent::WinIdChange)
            watchWindowHandle();
        return false;
    }
    if (watched != handle_)
        return false;
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    const wp::ui::Point point = wp::ui::toBottomLeft(mouse->position(), window_->height());
    if (type == QEvent::MouseButtonPress) {
        if (mouse->button() != Qt::LeftButton)
            return false;
        // The press position is local to the window, so childAt finds the deepest child widget
        // under it, or null over the window itself.
        QWidget *target = window_->childAt(mouse->position().toPoint());
        // A missing press handler counts as a refusal, so no drag or release follows.
        tracking_ = handlers_.press && handlers_.press(point, target);
    } else if (type == QEvent::MouseMove) {
        // A move counts only while a left-button gesture that the press handler accepted is still
        // held.
        if (tracking_ && (mouse->buttons() & Qt::LeftButton) && handlers_.drag)
            handlers_.drag(point);
    } else if (mouse->button() == Qt::LeftButton && tracking_) {
        tracking_ = false;
        if (handlers_.release)
            handlers_.release(point);
    }
    // The widgets get every event as well.
    return false;
}
