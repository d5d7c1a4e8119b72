// Starts as the client does, with a plain window in place of the login
// window, and hands a page to the desktop from that window. A SIGTERM then
// closes the window and the program ends as after its last window, whether
// or not the desktop has answered. DesktopUrlOpenerTest runs it with an
// xdg-open that has not answered yet.
#include "service/dataservice/KLURLOpener.h"
#include "ui/startup/TerminationSignals.h"
#include "ui/startup/Watchpost_V2AppDelegate.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QUrl>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    Watchpost_V2AppDelegate::installProductServices();
    const QTemporaryDir settingsFolder;
    QSettings settings(settingsFolder.filePath(QStringLiteral("Watchpost.conf")), QSettings::IniFormat);
    Watchpost_V2AppDelegate delegate([](QWidget *parentWindow) { return new QWidget(parentWindow, Qt::Window); },
                                     &settings);
    const TerminationSignals termination(&TerminationSignals::closeEveryWindow);
    delegate.applicationDidFinishLaunching();
    KLURLOpener::open(QUrl(QStringLiteral("http://127.0.0.1:9/cgi-bin/server/server.cgi")));
    return app.exec();
}
