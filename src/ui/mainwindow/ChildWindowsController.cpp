/*
 * Opens the child windows a tile asks for and holds each one's controller in one of three vectors,
 * one per kind of window. A popup creates the controller, makes this its delegate and shows its
 * window. When the window reports through closeAndRelease, its controller is taken out of its
 * vector and deleted after control returns to the event loop. Separately, two notification-centre
 * observers count the windows that block the main view. The main view ignores the pointer while
 * that count is above zero.
 */
#include "ui/mainwindow/ChildWindowsController.h"

#include "service/core/KLLog.h"
#include "service/dataservice/KLNotificationCenter.h"
#include "service/records/KLNVRChannel.h"
#include "ui/common/UiLog.h"
#include "ui/homepage/KLNVRIPCAMHomePageWindowController.h"
#include "ui/homepage/KLNVRWebView.h"
#include "ui/instantplayback/KLInstantPlaybackWindowController.h"
#include "ui/snapshot/KLSnaphotWindowController.h"
#include "ui/snapshot/KLSnaphotWindowManager.h"

#include <QDateTime>
#include <QWidget>

#include <algorithm>

namespace {

// Hands the controller that reported over to the event loop for deletion;
// false when `list` does not hold it.
template <class Controller>
bool release(std::vector<std::unique_ptr<Controller>> &list, const QObject &controller)
{
    // A controller is matched by address, so one that belongs to another vector is not found.
    const auto found = std::find_if(list.begin(), list.end(),
                                    [&](const auto &held) { return held.get() == &controller; });
    // An unknown controller is ignored; no caller in this file checks the result.
    if (found == list.end())
        return false;
    (*found)->setDelegate(nullptr);
    // It is still on the stack of its own report.
    found->release()->deleteLater();
    // The pointer was released just above, so erasing the entry does not delete the object while
    // its own report is still running.
    list.erase(found);
    return true;
}

// Unlike release, this deletes each controller at once as the vector clears. Each one's delegate
// is cleared first so it cannot report back into a controller that is being destroyed.
template <class Controller>
void closeAll(std::vector<std::unique_ptr<Controller>> &list)
{
    for (auto &child : list)
        child->setDelegate(nullptr);
    list.clear();
}

} // namespace

ChildWindowsController::ChildWindowsController(QWidget *mainWindow, QWidget *mainView)
    : mainWindow_(mainWindow), mainView_(mainView)
{
    // Child windows that block the main window announce their load and close.
    auto &center = KLNotificationCenter::defaultCenter();
    // Each lambda captures `this`, so the destructor removes the observers before anything else.
    center.addObserver(this, QStringLiteral("setWindowIgnoresMouseEventsTrue"),
                       [this] { setWindowIgnoresMouseEvents(true); });
    center.addObserver(this, QStringLiteral("setWindowIgnoresMouseEventsFalse"),
                       [this] { setWindowIgnoresMouseEvents(false); });
}

ChildWindowsController::~ChildWindowsController()
{
    KLNotificationCenter::defaultCenter().removeObserver(this);
    closeAll(instantPBwinController_);
    closeAll(snapshotwinController_);
    closeAll(ipcamHomePageView_);
}

template <class Controller>
void ChildWindowsController::showChildWindow(Controller &controller)
{
    // The delegate is set before the window shows, so a window closed right away can still report.
    controller.setDelegate(this);
    QWidget *child = controller.window();
    child->show();
    child->raise();
    child->activateWindow();
}

void ChildWindowsController::popupPlaybackWindow(const std::shared_ptr<KLNVRServer> &server,
                                                 const std::shared_ptr<KLNVRChannel> &channel)
{
    // An unnamed channel is named from its sort order, e.g. sort order 0 gives "Camera 1". The
    // name is written into the shared channel object, not only into this window.
    if (channel && channel->mChannelName().isEmpty())
        channel->setMChannelName(QStringLiteral("Camera %1").arg(channel->mSortOrder() + 1));
    instantPBwinController_.push_back(std::make_unique<KLInstantPlaybackWindowController>(
        server, channel, QDateTime::currentDateTime(), false, mainWindow_->parentWidget()));
    showChildWindow(*instantPBwinController_.back());
}

void ChildWindowsController::popupSnapshotWindow(const QImage &picture)
{
    snapshotwinController_.push_back(
        std::make_unique<KLSnaphotWindowController>(picture, mainWindow_->parentWidget()));
    showChildWindow(*snapshotwinController_.back());
}

void ChildWindowsController::popupIPCAMHomePageWindow(const QString &url)
{
    KLLogDebug(wpUi(), QStringLiteral("MAIN WINDOWS popupIPCAMHomePageWindow - url = %1").arg(url));
    ipcamHomePageView_.push_back(
        std::make_unique<KLNVRIPCAMHomePageWindowController>(url, mainWindow_->parentWidget()));
    showChildWindow(*ipcamHomePageView_.back());
}

void ChildWindowsController::closeAndRelease()
{
    // This overload releases only the instant-playback controllers; snapshot and home-page windows
    // stay open.
    for (auto &controller : instantPBwinController_) {
        controller->setDelegate(nullptr);
        controller.release()->deleteLater();
    }
    instantPBwinController_.clear();
}

void ChildWindowsController::closeAndRelease(qint64 windowKind, QObject &controller)
{
    // An unknown kind does nothing.
    switch (windowKind) {
    case kInstantPlaybackWindow: release(instantPBwinController_, controller); break;
    case kSnapshotWindow: release(snapshotwinController_, controller); break;
    case kCameraHomePageWindow: release(ipcamHomePageView_, controller); break;
    default: break;
    }
}

std::size_t ChildWindowsController::openChildWindows(qint64 windowKind) const
{
    switch (windowKind) {
    // This counts the controllers still held; a window that has reported but is not yet deleted no
    // longer counts.
    case kInstantPlaybackWindow: return instantPBwinController_.size();
    case kSnapshotWindow: return snapshotwinController_.size();
    case kCameraHomePageWindow: return ipcamHomePageView_.size();
    default: return 0;
    }
}

void ChildWindowsController::setWindowIgnoresMouseEvents(bool ignore)
{
    // Counted: one of two blocking windows closing leaves the window blocked.
    mouseBlockers_ = ignore ? mouseBlockers_ + 1 : std::max(0, mouseBlockers_ - 1);
    mainView_->setAttribute(Qt::WA_TransparentForMouseEvents, mouseBlockers_ > 0);
}

bool ChildWindowsController::windowIgnoresMouseEvents() const
{
    // This reads the widget attribute, not the counter, so it also reflects anything else that set
    // the attribute.
    return mainView_->testAttribute(Qt::WA_TransparentForMouseEvents);
}
