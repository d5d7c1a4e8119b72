#pragma once

#include "service/dataservice/KLDataServiceDelegate.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class LastWindowQuitRule;
class QSettings;
class QWidget;

// Starts the client: writes the first-launch login settings and the
// tile-geometry table, pins the server certificates the user trusted, makes
// the invisible parent window that every window the program opens belongs
// to, and opens the login window as its child.
//
// Threads: main thread only. It keeps the parent window for the rest of the
// process; the login window belongs to the parent window.
class Watchpost_V2AppDelegate : public QObject, public KLDataServiceDelegate {
    Q_OBJECT
public:
    // Makes the login window as a child of the given parent window.
    using LoginWindowFactory = std::function<QWidget *(QWidget *parentWindow)>;

    // `settings`: where the user defaults live (the application's own when null).
    explicit Watchpost_V2AppDelegate(LoginWindowFactory loginWindowFactory, QSettings *settings = nullptr);
    ~Watchpost_V2AppDelegate() override;

    // What the libraries expect of the product before anything else runs:
    // large picture buffers in mappings of their own (MallocArenas),
    // application and organisation names (settings and standard paths), the
    // filter that keeps secrets out of the log, the browser engine's quiet
    // start (BrowserEngineLog), the desktop side of the URL opener, the
    // timeline thumbnail maker (until the application ends), the translation
    // and the font substitutions.
    static void installProductServices();

    void applicationDidFinishLaunching();
    bool applicationShouldTerminateAfterLastWindowClosed() const { return true; }
    // The platform's full-screen command has no effect here: the main window
    // has a full-screen mode of its own.
    void toggleFullScreen() {}

    static void initUserDefault(QSettings &settings);

    QWidget *parentWindow() const { return parentWindow_; }

private:
    LoginWindowFactory loginWindowFactory_;
    QSettings *settings_;
    QPointer<QWidget> parentWindow_;
    LastWindowQuitRule *quitRule_ = nullptr;
};
