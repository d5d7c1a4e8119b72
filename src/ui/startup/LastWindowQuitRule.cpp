/*
 * Replaces Qt's quit-on-last-window with an application-wide event filter: any window's hide or
 * close schedules one deferred check of all top-level windows.
 */
#include "ui/startup/LastWindowQuitRule.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

LastWindowQuitRule::LastWindowQuitRule(std::function<void()> quit, QObject *parent)
    : QObject(parent), quit_(quit ? std::move(quit) : [] { QCoreApplication::quit(); })
{
    // Qt's own rule is switched off so that only check() ends the program.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    qApp->installEventFilter(this);
}

LastWindowQuitRule::~LastWindowQuitRule()
{
    qApp->removeEventFilter(this);
}

bool LastWindowQuitRule::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Hide || event->type() == QEvent::Close) {
        if (const auto *widget = qobject_cast<QWidget *>(watched); widget && widget->isWindow())
            checkSoon();
    }
    return QObject::eventFilter(watched, event);
}

void LastWindowQuitRule::checkSoon()
{
    // Several windows hiding in the same pass share one check.
    if (checkPending_)
        return;
    checkPending_ = true;
    // A zero timer runs after the current events, giving a window shown right after another closes
    // time to become visible.
    QTimer::singleShot(0, this, [this] { check(); });
}

void LastWindowQuitRule::check()
{
    checkPending_ = false;
    for (const QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible())
            return;
    }
    quit_();
}
