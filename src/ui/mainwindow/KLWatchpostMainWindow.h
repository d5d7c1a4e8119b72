#pragma once

#include <QMainWindow>

class KLWatchpostMainWindowDelegate;

// The main window: passes the system full-screen and zoom commands on to its
// controller. Threads: main thread only; the callback is not owned.
class KLWatchpostMainWindow : public QMainWindow {
    Q_OBJECT
public:
    using QMainWindow::QMainWindow;

    bool bIsFullScreen() const { return bIsFullScreen_; }
    KLWatchpostMainWindowDelegate *fullscreenCallback() const { return fullscreenCallback_; }
    void setFullscreenCallback(KLWatchpostMainWindowDelegate *callback) { fullscreenCallback_ = callback; }

public slots:
    void toggleFullScreen();
    void zoom();

private:
    bool bIsFullScreen_ = false;
    KLWatchpostMainWindowDelegate *fullscreenCallback_ = nullptr;
};
