// The toolbar's settings, about and logout buttons and their sheets.
#include "ui/mainwindow/KLMainWindowController.h"

#include "ui/playback/PlaybackExportController.h"

#include "ui/common/ServiceBridge.h"
#include "service/dataservice/KLDataService.h"
#include "ui/mainwindow/EventLogController.h"
#include "ui/mainwindow/KLWatchpostMainWindow.h"
#include "ui/mainwindow/MainWindowSettingsController.h"
#include "ui/mainwindow/SequentialPagingController.h"
#include "ui/mainwindow/ToolbarButtons.h"
#include "ui/playback/PlaybackPanelController.h"
#include "ui/tile/KLVideoViewController.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

using namespace wp::ui;

// --- Texts ---

void KLMainWindowController::initTitleValueInPanels()
{
    // The sheets are built and connected before their texts are set. The paging controller is
    // created last, once sheets_ exists.
    sheets_ = MainWindowSheets::build(window_);
    connectSheets();
    MainWindowSheets &s = sheets_;
    s.panelInterval->setWindowTitle(tr("Sequential"));
    s.lbInterval->setText(tr("Sequential Interval:"));
    s.lbSeconds->setText(tr("second(s)."));
    s.btnIntervalOK->setText(tr("OK"));
    s.btnIntervalCancel->setText(tr("Cancel"));
    s.panelSettings->setWindowTitle(tr("Settings"));
    s.tabSettings->setTabText(s.tabSettings->indexOf(s.itemGeneral), tr("General"));
    s.tabSettings->setTabText(s.tabSettings->indexOf(s.itemVideo), tr("Video"));
    s.lbEventNotification->setText(tr("Event Notification"));
    s.lbDisplayOrder->setText(tr("Display Order"));
    s.lbResetDescribe->setText(tr("Reset the display order of the monitoring channels."));
    s.lbVideoWindows->setText(tr("Video Windows"));
    s.lbPerformance->setText(tr("Performance Guard"));
    s.btnReset->setText(tr("Reset"));
    s.cheEnableDiskAlert->setText(tr("Enable alert for disk error and warning"));
    s.chbEnableWatchpostAlert->setText(tr("Enable alert for all watchpost events"));
    s.chbHighlightWindow->setText(tr("Highlight video window when an event is triggered"));
    s.chbDisplayUnAuthen->setText(tr("Display unauthorized channels"));
    s.chbDisplayUnConfigure->setText(tr("Display unconfigured channels"));
    s.chbEnableOnlyOneZoom->setText(tr("Enable digital zoom for only one channel"));
    s.btnSettingsOK->setText(tr("OK"));
    s.btnSettingsCancel->setText(tr("Cancel"));
    s.panelAbout->setWindowTitle(tr("About"));
    s.lbProduct->setText(QCoreApplication::applicationName());
    // The About sheet takes its name and version from QCoreApplication, not from fixed texts.
    s.lbVersion->setText(QStringLiteral("%1 %2").arg(tr("Version:"), QCoreApplication::applicationVersion()));
    s.btnAboutClose->setText(tr("Close"));
    sequence_ = std::make_unique<SequentialPagingController>(model_, sheets_);
}

void KLMainWindowController::connectSheets()
{
    const MainWindowSheets &s = sheets_;
    using C = KLMainWindowController;
    using Settings = MainWindowSettingsController;
    // settings_ must already exist here, because its OK and Cancel slots are connected by pointer.
    connect(s.btnSettingsOK, &QPushButton::clicked, settings_.get(), &Settings::btnSettingsOKClicked);
    connect(s.btnSettingsCancel, &QPushButton::clicked, settings_.get(), &Settings::btnSettingsCancelClicked);
    connect(s.btnReset, &QPushButton::clicked, this, &C::btnResetClicked);
    connect(s.btnAboutClose, &QPushButton::clicked, this, &C::btnAboutCloseClicked);
}

void KLMainWindowController::btnAboutCloseClicked()
{
    sheets_.panelAbout->accept();
}

void KLMainWindowController::btnResetClicked()
{
    model_.resetDisplayOrder();
}

// --- Logout ---

void KLMainWindowController::logoutBtnClicked()
{
    // If an export is running, the user is asked first. The callback sets leavingAgreed_ and
    // re-enters, so the second pass skips the question and logs out.
    if (!leavingAgreed_ && playbackPanel_->exportController().isExporting()) {
        playbackPanel_->exportController().askToEnd([this] {
            leavingAgreed_ = true;
            logoutBtnClicked();
        });
        return;
    }
    // Nothing of this window may run on: timers, streams, playback sessions,
    // the export, the service's calls.
    playbackPanel_->stopAllPlayback();
    sequence_->stopSequence();
    eventLog_->stopNotifyShowTimer();
    for (const auto &tile : monitorTiles_)
        tile->stopManager();
    if (currentPlaybackView_)
        currentPlaybackView_->stopManager();
    service_.logoutAndUnregister(bridge_);

    // The login window shows first, so the program never runs without a window.
    QWidget *parentWindow = window_->parentWidget();
    // If no factory is set, or it returns null, no login window shows, but window_ still closes.
    if (QWidget *login = loginWindowFactory_ ? loginWindowFactory_(parentWindow) : nullptr) {
        // A login window with another parent is moved under window_'s parent as a separate
        // top-level window.
        if (login->parentWidget() != parentWindow)
            login->setParent(parentWindow, login->windowFlags() | Qt::Window);
        login->show();
    }
    window_->close();
}
