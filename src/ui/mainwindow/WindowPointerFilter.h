#pragma once

#include "ui/common/Geometry.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;
class QWindow;

// Hands a window's left-button presses, drags and releases to a handler
// before any widget of the window sees them, in the window's bottom-left
// coordinates. The press handler gets the widget the press landed on and
// says whether the drags and the release that follow are wanted too.
//
// Threads: main thread only. The filter belongs to the window's widget.
class WindowPointerFilter : public QObject {
    Q_OBJECT
public:
    struct Handlers {
        std::function<bool(wp::ui::Point point, QWidget *target)> press;
        std::function<void(wp::ui::Point point)> drag;
        std::function<void(wp::ui::Point point)> release;
    };

    WindowPointerFilter(QWidget *window, Handlers handlers);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchWindowHandle();

    QWidget *window_;
    QPointer<QWindow> handle_;
    Handlers handlers_;
    bool tracking_ = false;
};
