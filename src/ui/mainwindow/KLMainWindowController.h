#pragma once

#include "ui/mainwindow/ChannelChangesHost.h"
#include "ui/mainwindow/FullScreenState.h"
#include "ui/mainwindow/KLWatchpostMainWindow.h"
#include "ui/mainwindow/KLWatchpostMainWindowDelegate.h"
#include "ui/mainwindow/MainWindowModel.h"
#include "ui/mainwindow/MainWindowSheets.h"
#include "ui/mainwindow/MainWindowViews.h"
#include "ui/mainwindow/ToolbarButtons.h"
#include "ui/playback/PlaybackPanelHost.h"
#include "ui/tile/KLViewControllerDelegate.h"
#include "ui/tree/ChannelTreesHost.h"
#include "ui/widgets/KLCustomButtonDelegate.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class AudioOutputDevice;
class ChannelChangesController;
class ChannelTreesController;
class ChildWindowsController;
class EventLogController;
class ExportSavePanel;
class GridPointerController;
class KLAudioQueuePlayer;
class KLCustomizedButton;
class KLDataService;
class QCloseEvent;
class KLNVRChannel;
class KLNVRServer;
class KLVideoViewController;
class MainWindowSettingsController;
class PlaybackPanelController;
class QSettings;
class SequentialPagingController;

namespace wp::ui {
class AlertSound;
class MainWindowGestures;
class ServiceBridge;
} // namespace wp::ui

// The window of one logged-in server: the toolbar with its settings and
// about sheets and the logout, the live grid of one tile per channel with its
// layouts, pages and selection, the playback tile and the in-window
// full-screen state. Its other sections are controllers of their own that
// the window owns: the channel trees (ChannelTreesController), what the
// window does with the service's channel changes (ChannelChangesController),
// the event list with its alert (EventLogController), the six settings and
// their sheet (MainWindowSettingsController), the sequence through the pages
// (SequentialPagingController), the child windows the tiles open
// (ChildWindowsController), the pointer on the grid (GridPointerController)
// and the playback panel below the playback tile (PlaybackPanelController).
// Paging, selection and filter live in the Qt-free MainWindowModel and the
// grid's gestures in MainWindowGestures; this class makes the widgets and
// applies what they decide.
//
// Threads: main thread only. The service's calls reach it and its
// controllers on the main thread through its ServiceBridge (the three that
// the service makes on other threads included), and none reaches them once
// the window is gone. The controller owns its window, tiles, audio output
// and section controllers, and shares the server record; it is deleted with
// its window (and deletes the window when it goes first).
class KLMainWindowController : public QObject,
                               public KLViewControllerDelegate,
                               public KLCustomButtonDelegate,
                               public KLWatchpostMainWindowDelegate,
                               private wp::ui::MainWindowModelHost,
                               private ChannelTreesHost,
                               private ChannelChangesHost,
                               private PlaybackPanelHost {
    Q_OBJECT
public:
    // What the window uses from outside; each has a default for the program.
    struct Environment {
        QSettings *settings = nullptr;                      // the application's own when null; not owned
        KLDataService *service = nullptr;                   // the shared service when null
        std::shared_ptr<wp::ui::AlertSound> alertSound;     // the program's alert when null
        std::shared_ptr<AudioOutputDevice> audioDevice;     // the default output when null
        // Makes the login window that logout opens, a child of the given
        // parent window; none is opened when null.
        std::function<QWidget *(QWidget *parentWindow)> loginWindowFactory;
        std::shared_ptr<ExportSavePanel> exportSavePanel;   // the platform's file dialog when null
    };

    KLMainWindowController(std::shared_ptr<KLNVRServer> server, QWidget *parentWindow, Environment environment);
    KLMainWindowController(std::shared_ptr<KLNVRServer> server, QWidget *parentWindow)
        : KLMainWindowController(std::move(server), parentWindow, Environment{})
    {
    }
    ~KLMainWindowController() override;

    // The window of the server just logged in to, as a child window of
    // `parentWindow`, not shown yet; its controller goes with it. Logout
    // opens the window that `loginWindowFactory` makes.
    static QWidget *makeWindow(const std::shared_ptr<KLNVRServer> &server, QWidget *parentWindow,
                               std::function<QWidget *(QWidget *parentWindow)> loginWindowFactory = {});

    KLWatchpostMainWindow *window() const { return window_; }
    const wp::ui::MainWindowViews &views() const { return views_; }
    const wp::ui::MainWindowModel &model() const { return model_; }
    std::shared_ptr<KLNVRServer> mainServer() const { return mainServer_; }
    // The live tile of the channel, if it has one.
    KLVideoViewController *tileOfChannel(qint64 channelIndex) const override;
    KLVideoViewController *currentPlaybackView() const { return currentPlaybackView_.get(); }
    KLCustomizedButton *toolbarButton(qint64 tag) const;
    KLCustomizedButton *notifyBtn() const { return toolbarButton(wp::ui::kNotifyTag); }
    const std::shared_ptr<wp::ui::ServiceBridge> &serviceBridge() const { return bridge_; }

    bool bIsMonitoring() const { return bIsMonitoring_; }
    bool bIsFullScreen() const { return fullScreen_.bIsFullScreen(); }

    // The sections the window owns.
    MainWindowSettingsController &settings() const { return *settings_; }
    EventLogController &eventLog() const { return *eventLog_; }
    SequentialPagingController &sequence() const { return *sequence_; }
    ChildWindowsController &childWindows() const { return *childWindows_; }
    ChannelChangesController &channelChanges() const { return *channelChanges_; }
    ChannelTreesController &channelTrees() const { return *trees_; }
    PlaybackPanelController &playbackPanel() const { return *playbackPanel_; }
    const wp::ui::MainWindowGestures &gestures() const;
    const wp::ui::MainWindowSheets &sheets() const { return sheets_; }

    // Toolbar, layouts and pages.
    void switchToLayout(qint64 layout);
    void updateLayoutBtnImages();
    void comboBoxSelected(int index);
    void changeMonitorViewContentToPage(qint64 page, qint64 position);

    // Full screen, Escape and resizing.
    void switchFullScreenState();
    void cancelOperation();

    // The toolbar's sheets and logout (KLMainWindowControllerToolbar.cpp).
    void btnResetClicked();
    void btnAboutCloseClicked();
    void logoutBtnClicked();

    // Playback mode: the toolbar's tags 2 and 3.
    void playbackBtnClicked();
    void monitorBtnClicked();
    // Tree double-clicks. The playback tree passes the channel of its one
    // selected row (null when not exactly one row is selected or the row is
    // no channel), which the panel plays; the monitor tree passes its
    // selected row, channels from 2.
    void playbackSourceListDoubleClicked(const std::shared_ptr<KLNVRChannel> &channel);
    void monitorSourceListDoubleClicked(qint64 selectedRow);

    // KLViewControllerDelegate
    void userChangedSelection(qint64 windowIndex, qint64 filteredIndex) override;
    void userDoubleClickOnPoint(wp::ui::Point point, qint64 windowNumber, qint64 filteredIndex) override;
    void cropModeEnabledNotify() override;
    void didReceiveEncodedFrameAudio(const QByteArray &audio, const AudioInfo &audioInfo) override;
    void popupPlaybackWindow(const std::shared_ptr<KLNVRServer> &server,
                             const std::shared_ptr<KLNVRChannel> &channel) override;
    void popupSnapshotWindow(const QImage &picture) override;
    void popupIPCAMHomePageWindow(const QString &url) override;
    // From the playback tile.
    void changePlaybackAudioStatus(bool enable) override;

    // KLCustomButtonDelegate
    void customBtnClickedInside(KLCustomizedButton *sender) override;
    // KLWatchpostMainWindowDelegate
    void notifyToogleFullScreen(bool isFullScreen) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Whether the close is held back (to ask about a running export first).
    bool windowShouldClose(QCloseEvent *event);

private:
    void awakeFromNib();
    void windowDidLoad();
    void initTopToolBarBtns();
    void makeTiles();
    void connectBridge();

    // Playback mode.
    void setMonitorToolbarItemsHidden(bool hidden);
    // After the playback tree was listed again.
    void namePlaybackChannelInTree();
    // PlaybackPanelHost
    double playbackDividerPosition() const override;

    // Layout of the view tree (Qt has no autoresizing).
    void layoutMainView();
    void placeToolbarButtons();
    void viewIsResizing();
    void layoutPlaybackTile();
    wp::ui::Point gridPaneOrigin() const;
    double treePaneWidth(const QSplitter *splitter) const;
    void setDividerPosition(QSplitter *splitter, double position);
    void splitViewDidResizeSubviews();
    void hideForFullScreen(bool hidden);

    // ChannelChangesHost (tileOfChannel above answers it too)
    void reloadTrees(Trees trees) override;

    // MainWindowModelHost
    std::int64_t channelCount() const override;
    wp::ui::ChannelAccess channelAccess(std::int64_t channelIndex) const override;
    wp::ui::Size gridAreaSize(bool live) const override;
    wp::ui::TileFractions tileFractions(std::int64_t layout, std::int64_t position) const override;
    void tileIndicesChanged(const wp::ui::GridTile &tile) override;
    void showTile(std::int64_t channelIndex, const wp::ui::Rect &frame) override;
    void hideTile(std::int64_t channelIndex) override;
    bool isTileShown(std::int64_t channelIndex) const override;
    void startTile(std::int64_t channelIndex) override;
    void stopTile(std::int64_t channelIndex) override;
    void colourTile(std::int64_t channelIndex, bool selected) override;
    void setTileSelected(std::int64_t channelIndex, bool selected) override;
    bool isTileCropEnabled(std::int64_t channelIndex) const override;
    void forceDisableCropMode(std::int64_t channelIndex) override;
    void pagesChanged(std::int64_t numberOfPages, std::int64_t currentSelectedPage) override;
    void log(const std::string &line) override;

    // Toolbar, sheets and logout.
    void initTitleValueInPanels();
    void connectSheets();

    // ChannelTreesHost
    bool isLiveMode() const override { return bIsMonitoring_; }
    std::shared_ptr<KLNVRChannel> channelOfTile(qint64 channelIndex) const override;
    qint64 numberOfListedEvents() const override;
    bool beginRowDrag(qint64 channelSortOrder) override;
    void endRowDrag(wp::ui::Point point) override;

    const std::shared_ptr<KLNVRServer> mainServer_;
    KLDataService &service_;
    std::shared_ptr<wp::ui::AlertSound> alertSound_;
    std::unique_ptr<KLAudioQueuePlayer> audioQueuePlayer_;
    std::shared_ptr<wp::ui::ServiceBridge> bridge_;

    QPointer<KLWatchpostMainWindow> window_;
    wp::ui::MainWindowViews views_;
    std::vector<KLCustomizedButton *> toolbarButtons_;
    std::vector<std::unique_ptr<KLVideoViewController>> monitorTiles_; // by channel index
    std::unique_ptr<KLVideoViewController> currentPlaybackView_;
    wp::ui::MainWindowModel model_;
    wp::ui::FullScreenState fullScreen_;
    bool bIsMonitoring_ = true;

    // Playback mode.
    std::shared_ptr<ExportSavePanel> exportSavePanel_; // until the panel takes it
    std::unique_ptr<PlaybackPanelController> playbackPanel_;
    // The user agreed to stop a running export to close or log out.
    bool leavingAgreed_ = false;
    // Made with the window's views.
    std::unique_ptr<ChildWindowsController> childWindows_;

    // Toolbar, sheets and logout.
    wp::ui::MainWindowSheets sheets_;
    // Made with the sheets.
    std::unique_ptr<SequentialPagingController> sequence_;
    std::function<QWidget *(QWidget *parentWindow)> loginWindowFactory_;

    // Made when the window loads.
    std::unique_ptr<GridPointerController> gridPointer_;

    // Channel trees; made when the window loads.
    std::unique_ptr<ChannelTreesController> trees_;
    // Made with the bridge, before the window is built.
    std::unique_ptr<ChannelChangesController> channelChanges_;
    std::unique_ptr<EventLogController> eventLog_;
    // Made with the bridge; reads the store as the window loads.
    std::unique_ptr<MainWindowSettingsController> settings_;
};
