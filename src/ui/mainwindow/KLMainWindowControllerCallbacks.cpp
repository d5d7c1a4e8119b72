// What the window does with the server's events (the event list, the alert)
// and the making of its listener's handling of channel changes.
#include "ui/mainwindow/KLMainWindowController.h"

#include "ui/common/ServiceBridge.h"
#include "service/core/KLLog.h"
#include "ui/common/UiLog.h"
#include "ui/eventlog/AlertSound.h"
#include "ui/eventlog/EventAlertRule.h"
#include "ui/eventlog/EventLogWindow.h"
#include "ui/mainwindow/ChannelChangesController.h"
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

void KLMainWindowController::connectBridge()
{
    ChannelChangesHost &host = *this;
    channelChanges_ = std::make_unique<ChannelChangesController>(*bridge_, model_, host);
    connect(bridge_.get(), &ServiceBridge::logEventUpdate, this, &KLMainWindowController::notifyLogEventUpdate);
}

void KLMainWindowController::reloadTrees(Trees trees)
{
    if (trees != Trees::Playback)
        trees_->reloadSourceList(views_.monitorSourceList);
    if (trees != Trees::Monitor)
        trees_->reloadSourceList(views_.playbackSourceList);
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
