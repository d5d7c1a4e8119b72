#include "ui/common/DesktopUrlOpener.h"

#include "service/core/KLLog.h"
#include "ui/common/DesktopUrlLaunch.h"
#include "ui/common/UiLog.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

namespace {

// A main, login or child window; an alert, sheet or popup belongs to the
// window under it.
bool isOwnWindow(const QWidget &window)
{
    const Qt::WindowType type = window.windowType();
    return type == Qt::Window || type == Qt::Tool;
}

} // namespace

DesktopUrlOpener::DesktopUrlOpener(Launch launch)
    : launch_(launch ? std::move(launch) : Launch(&DesktopUrlLaunch::launch))
{
}

void DesktopUrlOpener::openURL(const QUrl &url)
{
    // The answer may come long after the ask (xdg-open answers when a browser
    // it started ends): it speaks for the window that asked, and only while
    // that is on screen.
    const QPointer<QWidget> askedFrom = windowSpokenFor();
    launch_(url, [url, askedFrom, fromWindow = !askedFrom.isNull()](bool opened) {
        if (opened)
            return;
        const bool gone = fromWindow && (!askedFrom || !askedFrom->isVisible());
        const QString line = QStringLiteral("[Web page] the desktop could not open %1").arg(shownAddress(url));
        if (gone) {
            KLLogWarning(wpUi(), line + QStringLiteral(" (not told: the window that asked for it is gone)"));
            return;
        }
        KLLogWarning(wpUi(), line);
        tellNotOpened(url, askedFrom);
    });
}

QString DesktopUrlOpener::shownAddress(const QUrl &url)
{
    return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment)
        .toString(QUrl::PrettyDecoded);
}

QWidget *DesktopUrlOpener::windowSpokenFor()
{
    QWidget *window = QApplication::activeWindow();
    while (window && !isOwnWindow(*window) && window->parentWidget())
        window = window->parentWidget()->window();
    if (window && window->isVisible() && isOwnWindow(*window))
        return window;
    // None is active yet (the desktop activates a window on its own time) or
    // the active one is closing: the program's window on screen.
    for (QWidget *candidate : QApplication::topLevelWidgets()) {
        if (candidate->isVisible() && candidate->windowType() == Qt::Window)
            return candidate;
    }
    return nullptr;
}

QMessageBox *DesktopUrlOpener::tellNotOpened(const QUrl &url, QWidget *window)
{
    const QString address = shownAddress(url);
    auto *alert = new QMessageBox(
        QMessageBox::Warning, QString(),
        QCoreApplication::translate("DesktopUrlOpener", "The desktop could not open %1.").arg(address),
        QMessageBox::Ok, window);
    alert->setObjectName(QStringLiteral("urlNotOpenedAlert"));
    alert->setInformativeText(
        QCoreApplication::translate("DesktopUrlOpener",
                                    "No application is set up here for %1 addresses, or the one set up did not start.")
            .arg(url.scheme()));
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    alert->open();
    return alert;
}
