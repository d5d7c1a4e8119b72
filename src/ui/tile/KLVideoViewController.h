#pragma once

#include "ui/common/Geometry.h"
#include "ui/tile/KLCameraCommands.h"
#include "ui/tile/KLDigitalZoomModel.h"
#include "ui/tile/KLLiveTileHost.h"
#include "ui/tile/KLTileMenuActions.h"
#include "ui/tile/KLViewControllerDelegate.h"
#include "ui/widgets/KLCustomButtonDelegate.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QStringList>

#include <memory>

class ChannelRecordChanges;
class KLCameraStatusView;
class KLCustomizedButton;
class KLDataService;
class KLLiveStreamManager;
class KLLiveTileController;
class KLNVRChannel;
class KLNVRServer;
class KLPictureView;
class KLPtzOverlay;
class KLStreamInformation;
class KLTileMenus;
class KLTileToolbar;
class KLTileView;
class QMessageBox;
class QTimer;
class QWidget;

// One video tile, live or playback, as the main window holds it: the
// channel it shows, its capabilities, the floating toolbar (KLTileToolbar),
// popover menus (KLTileMenus) and PTZ overlay (KLPtzOverlay), digital zoom
// and click-and-go (KLDigitalZoomModel), and the reports to the main window.
// What it shows is its view (KLTileView), which the playback panel draws
// into; a monitor tile's live stream is its KLLiveTileController (the
// playback tile has none); camera commands go through its KLCameraCommands.
// It reads its capability fields, buttons, menus and status icons from the
// channel record again whenever its window reports a change of that record,
// and its manual-recording button when the window reports a status change
// of the channel that changed it, or the end of a manual-recording command.
//
// Threads: main thread only; the stream manager delivers there. The main
// window owns its tiles; a tile owns its view, live controller, camera
// commands, toolbar, menus and overlay; it shares the server and channel
// records; its delegates and the service are not owned. A tile that goes
// stops its stream and drops its connections, so nothing reaches it afterwards.
class KLVideoViewController : public QObject,
                              public KLViewControllerDelegate,
                              public KLCustomButtonDelegate,
                              public KLTileMenuActions,
                              private KLLiveTileHost {
    Q_OBJECT
public:
    // `frame` in the bottom-left coordinates of `container` (the view's parent).
    // Camera commands go to `service`, which outlives the tile.
    KLVideoViewController(const wp::ui::Rect &frame, qint64 channelIndex, std::shared_ptr<KLNVRServer> server,
                          bool isMonitorWindow, KLDataService &service, QWidget *container = nullptr);
    ~KLVideoViewController() override;

    QWidget *view() const;
    // What the tile shows; the playback panel draws into it.
    KLTileView *tileView() const { return tileView_.get(); }
    // A monitor tile's live stream; null for the playback tile.
    KLLiveTileController *liveController() const { return liveController_.get(); }

    void startManager();
    void stopManager();
    void updateFontSize();
    void changeBackgroundColor(const QColor &color);
    void showAlarmRedFrame();
    void setSelectedWindow(bool selected) { bIsSelectedWindow_ = selected; }
    void updateCameraName();
    // Shows the server's channel at `channelIndex` from now on (the playback
    // tile changes channel this way); `channelIndex()` stays as it was.
    void changeChannelName(qint64 channelIndex);
    // Follows the window's `changes` of the channel it shows, its status
    // icons too; `changes` outlives the tile or disconnects it as it goes.
    void followChanges(const ChannelRecordChanges &changes);

    // Change handlers; each also shows the channel's name as it is now.
    void updateConnectionStatus();
    // Re-reads the capabilities, rebuilds the popover menus and lists and
    // then the toolbar.
    void updateFloatingBtns();
    // Re-reads the capabilities and rebuilds the popover menus and lists.
    void updateChannelCapibility();

    // Toolbar, overlay and menus.
    void initFloatingBtns();
    void adjustPositionOfFloatingBtns();
    void initPtzBtns();
    void initButtonMenus();
    void initPresetItems();
    void initStreamItems();
    void updateCheckedState();
    // The pointer entered / left the tile; `exitPoint` in the tile's
    // bottom-left coordinates. A leave onto something over the tile (a
    // popover, a child window) keeps the toolbar until the pointer is seen
    // elsewhere with none of the tile's popovers open.
    void mouseEntered();
    void mouseExited(wp::ui::Point exitPoint);
    void changeAudioEnableStatus();
    // Hand the picture now shown (at the camera's size) or the channel to the
    // main window; nothing before the current stream's first picture.
    using KLViewControllerDelegate::popupSnapshotWindow;
    void popupSnapshotWindow();
    void popupInstantPlaybackWindow();

    // KLCustomButtonDelegate: the toolbar's and the overlay's buttons.
    void customBtnClickedInside(KLCustomizedButton *sender) override;

    // KLTileMenuActions: the popover rows.
    void cameraConfigureMenuItemClicked() override;
    void removeMenuItemClicked() override;
    void propertiesMenuItemClicked() override;
    void showStreamInfoMenuItemClicked() override;
    void connectToCameraHomepageMenuItemClicked() override;
    void clickGoMenuItemClicked() override;
    void ptzControlPanelMenuItemClicked() override;
    void trackingMenuItemClicked() override;
    void trackSettingMenuItemClicked() override;
    void enableTrackingMenuItemClicked() override;
    void presetSelected(qint64 tag) override;
    void streamSelected(qint64 tag) override;

    // Digital zoom and click-and-go. Points and rectangles are in the tile
    // view's bottom-left coordinates, as the main window measures them; the
    // tile tests them against the picture where it is drawn.
    // 1 pick up the tile, 2 draw a zoom rectangle, 3 click-and-go, 0 nothing.
    qint64 getMouseAction(wp::ui::Point point) const;
    // The picture's rectangle in the tile (empty while there is none), to
    // hold a zoom rectangle inside it.
    wp::ui::Rect pictureRectInTile() const;
    void drawCropFrame(const wp::ui::Rect &rect);
    void hideCropFrame();
    void updateCropRect(const wp::ui::Rect &rect);
    void clickGoToPosition(wp::ui::Point point);
    // Ends zoom at once (history and all) and shows the "screen" image until
    // the next picture.
    void forceDisableCropMode();
    void updateFloatingCropBtns();
    bool bIsCropEnable() const { return zoom_.bIsCropEnable(); }
    void setBIsCropEnable(bool enable) { zoom_.setBIsCropEnable(enable); }
    const KLDigitalZoomModel &zoom() const { return zoom_; }

    // KLViewControllerDelegate, as the background view's delegate.
    void userChangedSelection(qint64 windowIndex, qint64 filteredIndex) override;
    void userDoubleClickOnPoint(wp::ui::Point point, qint64 windowNumber, qint64 filteredIndex) override;

    std::shared_ptr<KLNVRServer> mainServer() const { return mainServer_; }
    std::shared_ptr<KLNVRChannel> mainChannel() const { return mainChannel_; }
    qint64 channelIndex() const { return channelIndex_; }
    qint64 windowIndex() const { return windowIndex_; }
    void setWindowIndex(qint64 index) { windowIndex_ = index; }
    qint64 filteredIndex() const { return filteredIndex_; }
    void setFilteredIndex(qint64 index) { filteredIndex_ = index; }
    qint64 filteredChannelIndex() const { return filteredChannelIndex_; }
    void setFilteredChannelIndex(qint64 index) { filteredChannelIndex_ = index; }
    bool bIsMonitorWindow() const { return bIsMonitorWindow_; }
    KLViewControllerDelegate *viewControllerDelegate() const { return viewControllerDelegate_; }
    void setViewControllerDelegate(KLViewControllerDelegate *delegate) { viewControllerDelegate_ = delegate; }
    KLCustomButtonDelegate *customButtonDelegate() const { return customButtonDelegate_; }
    void setCustomButtonDelegate(KLCustomButtonDelegate *delegate) { customButtonDelegate_ = delegate; }
    KLLiveStreamManager *m_manager() const;
    KLPictureView *video_view() const;

    bool b_Init() const;
    bool isStarted() const;
    bool getFrame() const;
    qint64 currentStreamID() const;
    bool bIsAudioSupported() const { return bIsAudioSupported_; }
    bool bAudioEnable() const { return bAudioEnable_; }
    void setBAudioEnable(bool enable) { bAudioEnable_ = enable; }
    bool bIsSelectedWindow() const { return bIsSelectedWindow_; }
    bool bShowStreamInfo() const;
    void setBShowStreamInfo(bool show);
    QImage latestPlaybackImg() const;
    qint64 nManualRecordingState() const { return nManualRecordingState_; }
    bool bIsPTZSupported() const { return bIsPTZSupported_; }
    bool bIsPresetSupported() const { return bIsPresetSupported_; }
    bool bIsMultiStreamSupported() const { return bIsMultiStreamSupported_; }
    bool bIsClickGoSupported() const { return zoom_.bIsClickGoSupported(); }
    bool bClickGoEnable() const { return zoom_.bClickGoEnable(); }
    bool bTempDisableClickGo() const { return zoom_.bTempDisableClickGo(); }
    QStringList presetArray() const { return presetArray_; }
    QList<std::shared_ptr<KLStreamInformation>> streamArray() const { return streamArray_; }
    bool bSkipOnce() const { return bSkipOnce_; }

    // What the tile shows, for the main window and tests.
    QString cameraNameText() const;
    QString statusText() const;
    bool isAlarmFrameShown() const;
    KLCameraStatusView *cameraStatusView() const;
    KLTileToolbar *toolbar() const { return toolbar_.get(); }
    KLTileMenus *menus() const { return menus_.get(); }
    KLPtzOverlay *ptzOverlay() const { return ptzOverlay_.get(); }
    // The removal question while it is open.
    QMessageBox *removeAlert() const { return cameraCommands_.removeAlert(); }

private:
    // KLLiveTileHost
    bool liveAudioSupported() const override;
    void liveAudioArrived(const QByteArray &audio, const AudioInfo &audioInfo) override;
    void liveSnapshotTaken(const QImage &picture) override;

    // The picture view took a new frame: the PTZ overlay and the stream's
    // picture size follow it.
    void picturePlaced();
    void rebuildToolbar();
    // The manual-recording button on (recording by hand) or off.
    void showManualRecordingState(bool on);
    // The button showed what a press asked for: the channel's state, the
    // recorder's word, replaces it, also when that state did not change.
    void showRecordersManualRecording();
    void switchDigitalZoom();
    void zoomChanged();
    void showClickGoChange(KLDigitalZoomModel::ClickGoChange change);
    void showClickGoState();
    void showStreamInfoCheck();
    void followZoomIcon();
    void showPtzOverlay(bool shown);
    // While the pointer is away on something over the tile, no leave tells
    // when it goes on elsewhere: its place is looked at until then.
    void watchPointer();
    void stopWatchingPointer();
    void pointerWatchFired();
    bool isPointerOverTile() const;
    bool channelIsSetUp() const;
    // The channel record's manual-recording state, 0 for a channel without a camera.
    qint64 recordedManualRecordingState() const;
    void nameChannelIfUnnamed();
    void releaseStreamAndObservers();

    const std::shared_ptr<KLNVRServer> mainServer_;
    std::shared_ptr<KLNVRChannel> mainChannel_;
    const qint64 channelIndex_;
    // The channel shown, whose changes the tile follows.
    qint64 shownChannelIndex_;
    qint64 windowIndex_;
    qint64 filteredIndex_ = -1;
    qint64 filteredChannelIndex_ = -1;
    const bool bIsMonitorWindow_;
    KLCameraCommands cameraCommands_;
    KLViewControllerDelegate *viewControllerDelegate_ = nullptr;
    KLCustomButtonDelegate *customButtonDelegate_ = nullptr;
    bool bIsAudioSupported_ = false;
    bool bAudioEnable_ = false;
    bool bIsSelectedWindow_ = false;
    qint64 nManualRecordingState_ = 0;
    bool bIsPTZSupported_ = false;
    bool bIsPresetSupported_ = false;
    bool bIsMultiStreamSupported_ = false;
    QStringList presetArray_;
    QList<std::shared_ptr<KLStreamInformation>> streamArray_;
    bool bSkipOnce_ = false;
    KLDigitalZoomModel zoom_;
    QTimer *pointerWatch_ = nullptr;
    QList<QMetaObject::Connection> changeConnections_;

    std::unique_ptr<KLTileView> tileView_;
    std::unique_ptr<KLLiveTileController> liveController_;
    std::unique_ptr<KLTileToolbar> toolbar_;
    std::unique_ptr<KLTileMenus> menus_;
    std::unique_ptr<KLPtzOverlay> ptzOverlay_;
};
