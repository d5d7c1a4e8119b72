#pragma once

#include "ui/instantplayback/InstantWindowCloseDelegate.h"

#include <QObject>
#include <QPointer>
#include <QString>

class KLNVRWebView;
class QWidget;

// The camera home-page window: a camera's own web page in an embedded
// browser. Closing the window reports closeAndRelease 2; releasing the
// controller stops the browser.
//
// Threads: main thread only; the browser loads on its own. The controller
// owns its window; the close delegate is not owned. The window is made, and
// starts loading, the first time window() is asked for.
//
// No Q_OBJECT: the meta-object would tie every program with a moc'd class to
// the browser's libraries (through this controller's destructor).
class KLNVRIPCAMHomePageWindowController : public QObject {
public:
    static constexpr int kWindowWidth = 960;
    static constexpr int kWindowHeight = 640;

    // `url`: the camera's address as cameraHomePageAddress() makes it;
    // `parentWindow`: the program's invisible parent window.
    explicit KLNVRIPCAMHomePageWindowController(const QString &url, QWidget *parentWindow = nullptr);
    ~KLNVRIPCAMHomePageWindowController() override;

    QWidget *window();
    // Null before the window is made and after it is gone.
    KLNVRWebView *mainWebview() const { return window_ ? mainWebview_ : nullptr; }
    QString webURL() const { return webURL_; }
    InstantWindowCloseDelegate *delegate() const { return delegate_; }
    void setDelegate(InstantWindowCloseDelegate *delegate) { delegate_ = delegate; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void windowDidLoad();
    void windowWillClose();

    const QString webURL_;
    InstantWindowCloseDelegate *delegate_ = nullptr;
    QPointer<QWidget> parentWindow_;
    QPointer<QWidget> window_;
    // Lives as long as window_.
    KLNVRWebView *mainWebview_ = nullptr;
    bool closed_ = false;
};
