#include "ui/mainwindow/EventLogController.h"

#include "service/core/KLLog.h"
#include "service/eventlog/KLLogEvent.h"
#include "service/eventlog/KLNVRLogEventManager.h"
#include "ui/common/ServiceBridge.h"
#include "ui/common/UiLog.h"
#include "ui/eventlog/AlertSound.h"
#include "ui/eventlog/EventLogWindow.h"
#include "ui/mainwindow/FullScreenState.h"
#include "ui/mainwindow/MainWindowModel.h"
#include "ui/widgets/KLCustomizedButton.h"

#include <QPushButton>
#include <QTimer>

#include <algorithm>

using namespace wp::ui;

EventLogController::EventLogController(ServiceBridge &bridge, std::shared_ptr<AlertSound> alertSound,
                                       const MainWindowModel &model, const FullScreenState &fullScreen,
                                       const KLNVRLogEventManager &store, std::shared_ptr<KLNVRServer> server)
    : alertSound_(std::move(alertSound)), model_(model), fullScreen_(fullScreen), store_(store),
      server_(std::move(server))
{
    connect(&bridge, &ServiceBridge::logEventUpdate, this, &EventLogController::notifyLogEventUpdate);
}

EventLogController::~EventLogController() = default;

void EventLogController::initEventLogWindow(QWidget *window, KLCustomizedButton *notifyBtn)
{
    notifyBtn_ = notifyBtn;
    logEventWindow_ = new EventLogWindow(logEventArray_, window);
    connect(logEventWindow_->btnEventClearAll(), &QAbstractButton::clicked, this,
            &EventLogController::btnClearAllEventClicked);
    connect(logEventWindow_->btnEventLogClose(), &QAbstractButton::clicked, this,
            &EventLogController::btnCloseLogEventClicked);
}

void EventLogController::setSettings(EventAlertSettings alertSettings, bool bEnableRedAlarmFrame)
{
    alertSettings_ = alertSettings;
    bEnableRedAlarmFrame_ = bEnableRedAlarmFrame;
}

void EventLogController::notifyLogEventUpdate(qint32 newEventCount, qint32 diskEventCount,
                                              const QList<std::shared_ptr<KLLogEvent>> &eventArray)
{
    KLLogDebug(wpUi(), QStringLiteral("new Log counter:%1").arg(newEventCount));
    if (newEventCount != 0) {
        const bool alert = isAlertDecided(newEventCount, diskEventCount, alertSettings_, fullScreen_.bIsFullScreen());
        // The full-screen state keeps the alert quiet, not the button away for
        // good: leaving it shows what came meanwhile.
        if (isAlertDecided(newEventCount, diskEventCount, alertSettings_, false))
            bNotifyDue_ = true;
        logEventArray_.create();
        if (bEnableRedAlarmFrame_) {
            for (const auto &event : eventArray) {
                if (!logEventArray_.add(event))
                    continue;
                const qint64 channelIndex = event->cameraNum() - 1;
                if (model_.isChannelOnCurrentPage(channelIndex))
                    emit eventOnShownTile(channelIndex);
            }
        }
        if (alert) {
            alertSound_->play();
            notifyBtn_->changeButtonStateTo(2);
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
    showNotifyButton();
    refreshFromStore();
    if (logEventWindow_)
        logEventWindow_->reloadData();
    emit listChanged();
}

void EventLogController::takeWhatTheStoreHolds()
{
    // The window is made when the login succeeds, while the login's first
    // event-log query may already be under way: an answer stored before the
    // window listened reaches it only this way. One stored just as it began to
    // listen comes twice, and is listed once.
    KLNVRLogEventManager::EventList stored = store_.getLogEventsOfNVR(server_);
    if (stored.isEmpty())
        return;
    std::reverse(stored.begin(), stored.end());
    const auto disk = std::count_if(stored.cbegin(), stored.cend(),
                                    [](const std::shared_ptr<KLLogEvent> &event) { return event->isDiskEvent() != 0; });
    notifyLogEventUpdate(qint32(stored.size()), qint32(disk), stored);
}

void EventLogController::showNotifyButton()
{
    notifyBtn_->setHidden(!bNotifyDue_ || fullScreen_.bIsFullScreen());
}

void EventLogController::fullScreenChanged()
{
    showNotifyButton();
}

void EventLogController::refreshFromStore()
{
    // A record the server sent again changed under its number comes as an
    // update with nothing new: the listed records are read from the store.
    if (logEventArray_.count() != 0)
        logEventArray_.refresh(store_.getLogEventsOfNVR(server_));
}

void EventLogController::notifyShowTimerFired()
{
    notifyBtn_->changeButtonStateTo(0);
}

void EventLogController::stopNotifyShowTimer()
{
    delete notifyShowTimer_;
}

void EventLogController::popupLogEventWindow()
{
    refreshFromStore();
    logEventWindow_->reloadData();
    logEventWindow_->show();
    logEventWindow_->raise();
    logEventWindow_->activateWindow();
}

void EventLogController::btnClearAllEventClicked()
{
    logEventArray_.clear();
    logEventWindow_->reloadData();
    bNotifyDue_ = false;
    showNotifyButton();
    notifyShowTimer_ = nullptr;
    emit listChanged();
}

void EventLogController::btnCloseLogEventClicked()
{
    logEventWindow_->hide();
}
