/*
 * Builds the camera home-page window lazily around a KLNVRWebView and reports its closing to the
 * delegate through a queued call. window() makes the widget on first request, and windowDidLoad()
 * fills it and starts the load. The event filter it installs turns the window's first accepted
 * close into windowWillClose(), which posts closeAndRelease with kCameraHomePageWindow.
 */
#include "ui/homepage/KLNVRIPCAMHomePageWindowController.h"

#include "ui/common/ChildWindowStyle.h"
#include "service/core/KLLog.h"
#include "ui/common/UiLog.h"
#include "ui/homepage/KLNVRWebView.h"

#include <QCoreApplication>
#include <QEvent>
#include <QVBoxLayout>
#include <QWidget>

using namespace wp::ui;

KLNVRIPCAMHomePageWindowController::KLNVRIPCAMHomePageWindowController(const QString &url, QWidget *parentWindow)
    : webURL_(url)
    , parentWindow_(parentWindow)
{
}

KLNVRIPCAMHomePageWindowController::~KLNVRIPCAMHomePageWindowController()
{
    delegate_ = nullptr;
    if (KLNVRWebView *webview = mainWebview()) {
        webview->stop();
        webview->close();
    }
    // Deleting a null QPointer does nothing, so this covers a window never made or already
    // destroyed.
    delete window_;
}

QWidget *KLNVRIPCAMHomePageWindowController::window()
{
    if (!window_) {
        window_ = new QWidget(parentWindow_);
        windowDidLoad();
    }
    return window_;
}

void KLNVRIPCAMHomePageWindowController::windowDidLoad()
{
    applyChildWindowStyle(window_);
    window_->setWindowTitle(QCoreApplication::translate("KLNVRIPCAMHomePageWindowController", "IPCAM Home Page"));
    window_->resize(kWindowWidth, kWindowHeight);
    window_->installEventFilter(this);
    auto *layout = new QVBoxLayout(window_);
    layout->setContentsMargins(0, 0, 0, 0);
    // The view is a child of the window and goes with it; mainWebview() then returns null because
    // window_ is null, instead of this stale pointer.
    mainWebview_ = new KLNVRWebView(window_);
    layout->addWidget(mainWebview_);
    mainWebview_->setURL(webURL_);
    mainWebview_->connectHomePage();
}

bool KLNVRIPCAMHomePageWindowController::eventFilter(QObject *watched, QEvent *event)
{
    // Qt sends a close to a window that is already closed, too; it ends once.
    if (watched == window_ && event->type() == QEvent::Close && event->isAccepted() && !closed_) {
        closed_ = true;
        windowWillClose();
    }
    return QObject::eventFilter(watched, event);
}

void KLNVRIPCAMHomePageWindowController::windowWillClose()
{
    KLLogDebug(wpUi(), QStringLiteral("=== IP CAM HOME Page CLOSE WINDOW ==="));
    postCloseAndRelease(*this, InstantWindowCloseDelegate::kCameraHomePageWindow);
}
