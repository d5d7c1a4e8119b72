#pragma once

#include "ui/eventlog/EventAlertRule.h"
#include "ui/eventlog/EventLogList.h"
#include "ui/eventlog/EventLogWindow.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <memory>

class KLCustomizedButton;
class KLLogEvent;
class KLNVRLogEventManager;
class KLNVRServer;
class QTimer;
class QWidget;

namespace wp::ui {
class AlertSound;
class FullScreenState;
class MainWindowModel;
class ServiceBridge;
} // namespace wp::ui

// The main window's list of the server's events: the list and its window
// ("Clear All", "Close"), the alert with the toolbar's notify button lit for
// a while after it, and the red frame on the tiles of the shown page, as the
// three event settings say. A red frame is the window's to draw and is
// passed on as a signal. The notify button is this controller's alone: it is
// shown whenever an alert is due since the last "Clear All" and the window is
// not in its full-screen state, which only hides it for a while. The list
// shows each record as the event-log store holds it now.
//
// Threads: main thread only; the updates are the service's event-log
// listener calls as the window's ServiceBridge emits them there. Owned by
// the main window's controller, which outlives it together with the bridge,
// the grid's model, the full-screen state and the notify button; the
// event-log window belongs to the main window; the store is the service's,
// which outlives every window.
class EventLogController : public QObject {
    Q_OBJECT
public:
    EventLogController(wp::ui::ServiceBridge &bridge, std::shared_ptr<wp::ui::AlertSound> alertSound,
                       const wp::ui::MainWindowModel &model, const wp::ui::FullScreenState &fullScreen,
                       const KLNVRLogEventManager &store, std::shared_ptr<KLNVRServer> server);
    ~EventLogController() override;

    // Makes the (hidden) event-log window over `window`; the alert lights `notifyBtn`.
    void initEventLogWindow(QWidget *window, KLCustomizedButton *notifyBtn);

    // Two of the main window's settings: which events sound the alert, and
    // whether events are listed and frame their tiles in red.
    const wp::ui::EventAlertSettings &alertSettings() const { return alertSettings_; }
    bool bEnableRedAlarmFrame() const { return bEnableRedAlarmFrame_; }
    void setSettings(wp::ui::EventAlertSettings alertSettings, bool bEnableRedAlarmFrame);

    void notifyLogEventUpdate(qint32 newEventCount, qint32 diskEventCount,
                              const QList<std::shared_ptr<KLLogEvent>> &eventArray);
    // Once the window listens and is built: what the store took for the
    // server before comes as one update, as the store announces a first answer.
    void takeWhatTheStoreHolds();
    void popupLogEventWindow();
    void btnClearAllEventClicked();
    void btnCloseLogEventClicked();
    // The notify button keeps whatever picture it has now.
    void stopNotifyShowTimer();
    // The full-screen state changed: the notify button shows again on leaving
    // it when an alert is due.
    void fullScreenChanged();

    wp::ui::EventLogWindow *logEventWindow() const { return logEventWindow_; }
    const wp::ui::EventLogList &eventList() const { return logEventArray_; }
    // How long the notify button keeps its lit picture after an alert.
    void setNotifyShowDuration(std::chrono::milliseconds duration) { notifyShowDuration_ = duration; }

signals:
    // A new listed event of the channel whose tile the shown page holds.
    void eventOnShownTile(qint64 channelIndex);
    // The list may have grown or been emptied: what counts it is drawn again.
    void listChanged();

private:
    void notifyShowTimerFired();
    void showNotifyButton();
    // The listed records become the ones the store holds under their numbers now.
    void refreshFromStore();

    const std::shared_ptr<wp::ui::AlertSound> alertSound_;
    const wp::ui::MainWindowModel &model_;
    const wp::ui::FullScreenState &fullScreen_;
    const KLNVRLogEventManager &store_;
    const std::shared_ptr<KLNVRServer> server_;
    KLCustomizedButton *notifyBtn_ = nullptr;
    // An alert came (or would have, but for the full-screen state) since the
    // last "Clear All": the notify button belongs on the toolbar.
    bool bNotifyDue_ = false;

    wp::ui::EventAlertSettings alertSettings_;
    bool bEnableRedAlarmFrame_ = false;
    wp::ui::EventLogList logEventArray_;
    QPointer<wp::ui::EventLogWindow> logEventWindow_;
    QPointer<QTimer> notifyShowTimer_;
    std::chrono::milliseconds notifyShowDuration_{2000};
};
