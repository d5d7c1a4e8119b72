// The three child windows a tile opens (instant playback, snapshot, camera
// home page) and their release when they are done.
#include "ui/mainwindow/KLMainWindowController.h"

#include "service/core/KLLog.h"
#include "ui/common/UiLog.h"
#include "ui/homepage/KLNVRIPCAMHomePageWindowController.h"
#include "ui/homepage/KLNVRWebView.h"
#include "ui/instantplayback/KLInstantPlaybackWindowController.h"
#include "ui/mainwindow/KLWatchpostMainWindow.h"
#include "service/records/KLNVRChannel.h"
#include "ui/snapshot/KLSnaphotWindowController.h"
#include "ui/snapshot/KLSnaphotWindowManager.h"

#include <QDateTime>

#include <algorithm>

namespace {

// Hands the controller that reported over to the event loop for deletion;
// false when `list` does not hold it.
template <class Controller>
bool release(std::vector<std::unique_ptr<Controller>> &list, const QObject &controller)
{
    // Matched by address, so only the very object that reported is found.
    const auto found = std::find_if(list.begin(), list.end(),
                                    [&](const auto &held) { return held.get() == &controller; });
    // A controller that is not in this list is left alone and not deleted.
    if (found == list.end())
        return false;
    (*found)->setDelegate(nullptr);
    // It is still on the stack of its own report.
    found->release()->deleteLater();
    // After release() the slot holds an empty pointer, so erasing it does not delete the
    // controller; deleteLater now owns it.
    list.erase(found);
    return true;
}

} // namespace

// The delegate is set before showing so the child's reports reach this controller; release clears
// it before deletion.
template <class Controller>
void KLMainWindowController::showChildWindow(Controller &controller)
{
    controller.setDelegate(this);
    QWidget *child = controller.window();
    child->show();
    child->raise();
    child->activateWindow();
}

void KLMainWindowController::popupPlaybackWindow(const std::shared_ptr<KLNVRServer> &server,
                                                 const std::shared_ptr<KLNVRChannel> &channel)
{
    // An unnamed channel gets a one-based label from its sort order, so order 0 becomes "Camera 1"
    // and order 4 "Camera 5"; the name is set on the channel object the tile passed.
    if (channel && channel->mChannelName().isEmpty())
        channel->setMChannelName(QStringLiteral("Camera %1").arg(channel->mSortOrder() + 1));
    // Each call adds a new controller, so several playback windows can be open at once; each
    // starts at the current time and is parented to the main window's parent.
    instantPBwinController_.push_back(std::make_unique<KLInstantPlaybackWindowController>(
        server, channel, QDateTime::currentDateTime(), false, window_->parentWidget()));
    showChildWindow(*instantPBwinController_.back());
}

void KLMainWindowController::popupSnapshotWindow(const QImage &picture)
{
    snapshotwinController_.push_back(std::make_unique<KLSnaphotWindowController>(picture, window_->parentWidget()));
    showChildWindow(*snapshotwinController_.back());
}

void KLMainWindowController::popupIPCAMHomePageWindow(const QString &url)
{
    KLLogDebug(wpUi(), QStringLiteral("MAIN WINDOWS popupIPCAMHomePageWindow - url = %1").arg(url));
    ipcamHomePageView_.push_back(std::make_unique<KLNVRIPCAMHomePageWindowController>(url, window_->parentWidget()));
    showChildWindow(*ipcamHomePageView_.back());
}

// Only the instant-playback controllers are released here; snapshot and home-page controllers stay
// in their lists.
void KLMainWindowController::closeAndRelease()
{
    for (auto &controller : instantPBwinController_) {
        // The delegate is cleared first so reports made while deletion waits do not reach this
        // window.
        controller->setDelegate(nullptr);
        controller.release()->deleteLater();
    }
    // Only empty pointers remain after the loop, so clearing deletes nothing.
    instantPBwinController_.clear();
}

// An unknown kind, or a controller absent from its kind's list, leaves every list unchanged.
void KLMainWindowController::closeAndRelease(qint64 windowKind, QObject &controller)
{
    switch (windowKind) {
    case kInstantPlaybackWindow: release(instantPBwinController_, controller); break;
    case kSnapshotWindow: release(snapshotwinController_, controller); break;
    case kCameraHomePageWindow: release(ipcamHomePageView_, controller); break;
    default: break;
    }
}

// Counts open windows of one kind; any unknown kind counts 0.
std::size_t KLMainWindowController::openChildWindows(qint64 windowKind) const
{
    switch (windowKind) {
    case kInstantPlaybackWindow: return instantPBwinController_.size();
    case kSnapshotWindow: return snapshotwinController_.size();
    case kCameraHomePageWindow: return ipcamHomePageView_.size();
    default: return 0;
    }
}
