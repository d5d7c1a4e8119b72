#include "login/DesktopLoginKeyring.h"
#include "login/KLLoginWindowController.h"
#include "records/KLNVRServer.h"
#include "startup/Watchpost_V2AppDelegate.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Stands in for the main window until it is built.
QWidget *makeMainWindow(const std::shared_ptr<KLNVRServer> &server, QWidget *parentWindow)
{
    auto *window = new QWidget(parentWindow, Qt::Window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QStringLiteral("Watchpost"));
    auto *layout = new QVBoxLayout(window);
    auto *text = new QLabel(QObject::tr("Logged in to %1").arg(server->mServerName()), window);
    text->setTextFormat(Qt::PlainText);
    layout->addWidget(text);
    window->resize(640, 400);
    return window;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    Watchpost_V2AppDelegate::installProductServices();
    // One keyring for every login window of the process, so that a missing
    // keyring is told once.
    const auto keyring = std::make_shared<wp::ui::DesktopLoginKeyring>(QCoreApplication::applicationName());
    Watchpost_V2AppDelegate delegate([keyring](QWidget *parentWindow) {
        return new KLLoginWindowController(parentWindow, makeMainWindow, keyring);
    });
    delegate.applicationDidFinishLaunching();
    return app.exec();
}
