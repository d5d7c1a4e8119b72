#include "startup/Watchpost_V2AppDelegate.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Stands in for the login window until it is built.
QWidget *makeLoginWindow(QWidget *parentWindow)
{
    auto *window = new QWidget(parentWindow, Qt::Window);
    window->setWindowTitle(QStringLiteral("Watchpost"));
    auto *layout = new QVBoxLayout(window);
    layout->addWidget(new QLabel(QObject::tr("Login"), window));
    window->resize(420, 260);
    return window;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    Watchpost_V2AppDelegate::installProductServices();
    Watchpost_V2AppDelegate delegate(makeLoginWindow);
    delegate.applicationDidFinishLaunching();
    return app.exec();
}
