// What the window does with the service's channel changes and the server's
// events: per-channel notifications, the filter and the streams, the event
// list, the alert, and the mouse blocking of child windows.
#include "ui/mainwindow/KLMainWindowController.h"

#include "ui/common/ServiceBridge.h"
#include "service/core/KLLog.h"
#include "ui/common/UiLog.h"
#include "service/dataservice/KLNotificationCenter.h"
#include "ui/eventlog/AlertSound.h"
#include "ui/eventlog/EventAlertRule.h"
#include "ui/eventlog/EventLogWindow.h"
#include "service/eventlog/KLLogEvent.h"
#include "ui/mainwindow/KLWatchpostMainWindow.h"
#include "service/records/KLNVRServer.h"
#include "ui/tree/ChannelTreesController.h"
#include "ui/tile/KLVideoViewController.h"
#include "ui/widgets/KLCustomizedButton.h"

#include <QPushButton>
#include <QTimer>
#include <QTreeView>

using namespace wp::ui;

namespace {

constexpr char kChannelStatus[] = "getChannelStatusNotification%1";
constexpr char kConnectionStatus[] = "updateConnectionStatusNotification%1";
constexpr char kFloatingBtn[] = "updateFloatingBtnNotification%1";
constexpr char kContextMenu[] = "updateContextMenuNotification%1";

bool hasChannel(const std::shared_ptr<KLNVRServer> &server, qint64 channelIdx)
{
    return server && channelIdx >= 0 && channelIdx < server->channelCount() && server->channelAt(channelIdx);
}

} // namespace

void KLMainWindowController::connectBridge()
{
    ServiceBridge *bridge = bridge_.get();
    using B = ServiceBridge;
    using C = KLMainWindowController;
    connect(bridge, &B::nvrInformationChanged, this, &C::notifyNVRInformationChanged);
    connect(bridge, &B::channelInformationChanged, this, &C::notifyChannelInformationChanged);
    connect(bridge, &B::channelRemove, this, &C::notifyChannelRemove);
    connect(bridge, &B::channelIsSettingAbleChanged, this,
            qOverload<qint64, const std::shared_ptr<KLNVRServer> &>(&C::notifyIsSettingAbleChanged));
    connect(bridge, &B::serverIsSettingAbleChanged, this,
            qOverload<const std::shared_ptr<KLNVRServer> &>(&C::notifyIsSettingAbleChanged));
    connect(bridge, &B::channelStatusChanged, this, &C::notifyChannelStatusChanged);
    connect(bridge, &B::capabilityAudioChanged, this, &C::notifyCapabilityAudioChanged);
    connect(bridge, &B::capabilityPTZChanged, this, &C::notifyCapabilityPTZChanged);
    connect(bridge, &B::ptzCapbilitiesChanged, this, &C::notifyPTZCapbilitiesChanged);
    connect(bridge, &B::multiStreamInformationChanged, this, &C::notifyMultiStreamInformationChanged);
    connect(bridge, &B::presetArrayChanged, this, &C::notifyPresetArrayChanged);
    connect(bridge, &B::monitorPermissionChanged, this, &C::notifyMonitorPermissionChanged);
    connect(bridge, &B::playbackPermissionChanged, this, &C::notifyPlaybackPermissionChanged);
    connect(bridge, &B::channelAuthenChanged, this, &C::notifyChannelAuthenChanged);
    connect(bridge, &B::logEventUpdate, this, &C::notifyLogEventUpdate);
}

void KLMainWindowController::postChannelNotification(const char *pattern, qint64 channelIdx)
{
    KLNotificationCenter::defaultCenter().postNotificationName(QString::fromLatin1(pattern).arg(channelIdx));
}

void KLMainWindowController::reloadTrees(Trees trees)
{
    if (trees != Trees::Playback)
        trees_->reloadSourceList(views_.monitorSourceList);
    if (trees != Trees::Monitor)
        trees_->reloadSourceList(views_.playbackSourceList);
}

// --- Listener handlers ---

void KLMainWindowController::notifyNVRInformationChanged(const std::shared_ptr<KLNVRServer> &)
{
    reloadTrees(Trees::Both);
}

void KLMainWindowController::notifyChannelInformationChanged(qint64 channelIdx,
                                                             const std::shared_ptr<KLNVRServer> &server)
{
    if (!hasChannel(server, channelIdx))
        return;
    reloadTrees(Trees::Both);
    postChannelNotification(kFloatingBtn, channelIdx);
}

void KLMainWindowController::notifyChannelRemove(qint64 channelIdx, const std::shared_ptr<KLNVRServer> &server)
{
    if (hasChannel(server, channelIdx)) {
        reloadTrees(Trees::Both);
        if (KLVideoViewController *tile = tileOfChannel(channelIdx))
            tile->updateCameraName();
    }
    postChannelNotification(kChannelStatus, channelIdx);
    postChannelNotification(kConnectionStatus, channelIdx);
    postChannelNotification(kFloatingBtn, channelIdx);
}

void KLMainWindowController::notifyIsSettingAbleChanged(qint64 channelIdx,
                                                        const std::shared_ptr<KLNVRServer> &server)
{
    postChannelNotification(kChannelStatus, channelIdx);
    postChannelNotification(kConnectionStatus, channelIdx);
    postChannelNotification(kFloatingBtn, channelIdx);
    if (hasChannel(server, channelIdx))
        reloadTrees(Trees::Both);
}

void KLMainWindowController::notifyIsSettingAbleChanged(const std::shared_ptr<KLNVRServer> &)
{
    model_.refilterKeepingSelection();
    reloadPageSelector();
    reloadTrees(Trees::Both);
}

void KLMainWindowController::notifyChannelStatusChanged(qint64 channelIdx, const std::shared_ptr<KLNVRServer> &)
{
    postChannelNotification(kChannelStatus, channelIdx);
}

void KLMainWindowController::notifyCapabilityAudioChanged(qint64 channelIdx, const std::shared_ptr<KLNVRServer> &)
{
    postChannelNotification(kChannelStatus, channelIdx);
    postChannelNotification(kFloatingBtn, channelIdx);
}

void KLMainWindowController::notifyCapabilityPTZChanged(qint64 channelIdx, const std::shared_ptr<KLNVRServer> &)
{
    postChannelNotification(kChannelStatus, channelIdx);
    postChannelNotification(kFloatingBtn, channelIdx);
    reloadTrees(Trees::Both);
}

void KLMainWindowController::notifyPTZCapbilitiesChanged(qint64 channelIdx, const std::shared_ptr<KLNVRServer> &)
{
    postChannelNotification(kFloatingBtn, channelIdx);
}

void KLMainWindowController::notifyMultiStreamInformationChanged(qint64 channelIdx,
                                                                 const std::shared_ptr<KLNVRServer> &)
{
    postChannelNotification(kContextMenu, channelIdx);
}

void KLMainWindowController::notifyPresetArrayChanged(qint64 channelIdx, const std::shared_ptr<KLNVRServer> &)
{
    postChannelNotification(kContextMenu, channelIdx);
    postChannelNotification(kFloatingBtn, channelIdx);
}

void KLMainWindowController::notifyMonitorPermissionChanged(qint64 channelIdx, const std::shared_ptr<KLNVRServer> &)
{
    model_.monitorPermissionChanged(channelIdx);
    reloadTrees(Trees::Monitor);
    postChannelNotification(kConnectionStatus, channelIdx);
}

void KLMainWindowController::notifyPlaybackPermissionChanged(qint64, const std::shared_ptr<KLNVRServer> &)
{
    reloadTrees(Trees::Playback);
}

void KLMainWindowController::notifyChannelAuthenChanged(qint64 channelIdx,
                                                        const std::shared_ptr<KLNVRServer> &server)
{
    notifyMonitorPermissionChanged(channelIdx, server);
    reloadTrees(Trees::Playback);
    postChannelNotification(kFloatingBtn, channelIdx);
}

// --- Server events ---

void KLMainWindowController::notifyLogEventUpdate(qint32 newEventCount, qint32 diskEventCount,
                                                  const QList<std::shared_ptr<KLLogEvent>> &eventArray)
{
    KLLogDebug(wpUi(), QStringLiteral("new Log counter:%1").arg(newEventCount));
    if (newEventCount != 0) {
        const bool alert = isAlertDecided(newEventCount, diskEventCount,
                                          {bNotifyHardDiskEvent_, bNotifyMonitorEvent_}, fullScreen_.bIsFullScreen());
        logEventArray_.create();
        if (bEnableRedAlarmFrame_) {
            for (const auto &event : eventArray) {
                if (!logEventArray_.add(event))
                    continue;
                const qint64 channelIndex = event->cameraNum() - 1;
                if (model_.isChannelOnCurrentPage(channelIndex))
                    tileOfChannel(channelIndex)->showAlarmRedFrame();
            }
        }
        if (alert) {
            alertSound_->play();
            KLCustomizedButton *button = notifyBtn();
            button->changeButtonStateTo(2);
            button->show();
            // An earlier pending timer still fires; only the reference moves on.
            auto *timer = new QTimer(this);
            timer->setSingleShot(true);
            timer->setTimerType(Qt::PreciseTimer);
            connect(timer, &QTimer::timeout, this, [this, timer] {
                timer->deleteLater();
                notifyShowTimerFired();
            });
            timer->start(notifyShowDuration_);
            notifyShowTimer_ = timer;
        }
    }
    if (logEventWindow_)
        logEventWindow_->reloadData();
}

void KLMainWindowController::notifyShowTimerFired()
{
    notifyBtn()->changeButtonStateTo(0);
}

// --- The event-log window ---

void KLMainWindowController::initEventLogWindow()
{
    logEventWindow_ = new EventLogWindow(logEventArray_, window_);
    connect(logEventWindow_->btnEventClearAll(), &QAbstractButton::clicked, this,
            &KLMainWindowController::btnClearAllEventClicked);
    connect(logEventWindow_->btnEventLogClose(), &QAbstractButton::clicked, this,
            &KLMainWindowController::btnCloseLogEventClicked);
}

void KLMainWindowController::popupLogEventWindow()
{
    logEventWindow_->reloadData();
    logEventWindow_->show();
    logEventWindow_->raise();
    logEventWindow_->activateWindow();
}

void KLMainWindowController::btnClearAllEventClicked()
{
    logEventArray_.clear();
    logEventWindow_->reloadData();
    notifyBtn()->hide();
    notifyShowTimer_ = nullptr;
}

void KLMainWindowController::btnCloseLogEventClicked()
{
    logEventWindow_->hide();
}

// --- Mouse blocking ---

void KLMainWindowController::setWindowIgnoresMouseEvents(bool ignore)
{
    // Counted: one of two blocking windows closing leaves the window blocked.
    mouseBlockers_ = ignore ? mouseBlockers_ + 1 : std::max(0, mouseBlockers_ - 1);
    views_.mainView->setAttribute(Qt::WA_TransparentForMouseEvents, mouseBlockers_ > 0);
}

bool KLMainWindowController::windowIgnoresMouseEvents() const
{
    return views_.mainView->testAttribute(Qt::WA_TransparentForMouseEvents);
}
