#include "ui/common/DesktopUrlLaunch.h"

#include "ui/common/WatchedProcess.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QStandardPaths>

void DesktopUrlLaunch::launch(const QUrl &url, std::function<void(bool opened)> done)
{
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (xdgOpen.isEmpty()) {
        done(QDesktopServices::openUrl(url));
        return;
    }
    // xdg-open ends once the application has the address (or, started
    // straight, when it ends); it fails at once when nothing takes the scheme.
    // The application's child, so that it is let go when the application ends.
    auto *process = new WatchedProcess(QCoreApplication::instance());
    QObject::connect(process, &WatchedProcess::ended, process, [process, done](bool opened) {
        process->deleteLater();
        done(opened);
    });
    if (!process->start(xdgOpen, {url.toString(QUrl::FullyEncoded)})) {
        delete process;
        done(false);
    }
}
