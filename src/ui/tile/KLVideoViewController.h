#pragma once

#include "ui/common/Geometry.h"
#include "media/stream/KLLiveStreamManagerDelegate.h"
#include "ui/tile/KLCameraCommands.h"
#include "ui/tile/KLDigitalZoomModel.h"
#include "ui/tile/KLTileMenuActions.h"
#include "ui/tile/KLViewControllerDelegate.h"
#include "ui/widgets/KLCustomButtonDelegate.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

class KLBackgroundView;
class KLCameraStatusView;
class KLCropFrame;
class KLCustomizedButton;
class KLDataService;
class KLLiveStreamManager;
class KLNVRChannel;
class KLNVRServer;
class KLPictureView;
class KLPtzOverlay;
class KLRedAlarmView;
class KLStreamInformation;
class KLTileMenus;
class KLTileToolbar;
class QLabel;
class QMessageBox;
class QTimer;
class QWidget;

// One video tile: a channel's live picture (or, for the playback tile, the
// pictures the main window pushes in) with its name, status text, stream
// information, status icons and red alarm frame. A monitor tile runs the
// channel's live stream while the main window asks it to and follows the
// channel's per-channel notifications. Its floating toolbar (KLTileToolbar),
// popover menus (KLTileMenus) and PTZ overlay (KLPtzOverlay) send camera
// commands through the data service; digital zoom and click-and-go follow
// KLDigitalZoomModel.
//
// Threads: main thread only; the stream manager delivers there. The tile
// owns its view and its stream manager; it shares the server and channel
// records; its delegates are not owned. A tile that goes stops its stream and
// drops its observers, so nothing reaches it afterwards.
class KLVideoViewController : public QObject,
                              public KLLiveStreamManagerDelegate,
                              public KLViewControllerDelegate,
                              public KLCustomButtonDelegate,
                              public KLTileMenuActions {
    Q_OBJECT
public:
    // Measures the width a text needs in a font (the font fitting's only
    // platform dependency; tests give their own).
    using TextMeasurer = std::function<double(const QString &text, const QFont &font)>;

    // `frame` in the bottom-left coordinates of `container` (the view's parent).
    // Camera commands go to `service`, which outlives the tile.
    KLVideoViewController(const wp::ui::Rect &frame, qint64 channelIndex, std::shared_ptr<KLNVRServer> server,
                          bool isMonitorWindow, KLDataService &service, QWidget *container = nullptr);
    ~KLVideoViewController() override;

    QWidget *view() const { return view_; }

    void startManager();
    void stopManager();
    void updateFontSize();
    void changeBackgroundColor(const QColor &color);
    void setSelectedWindow(bool selected) { bIsSelectedWindow_ = selected; }
    void updateCameraName();
    // Places the channel's name in the title bar, ending before the status icons.
    void layoutCameraName();
    // Shows the server's channel at `channelIndex` from now on (the playback
    // tile changes channel this way); `channelIndex()` stays as it was.
    void changeChannelName(qint64 channelIndex);
    // A playback picture.
    void updateView(const QImage &picture);
    void showNotSupportingWarming(bool show);
    // What the playback tile says over its picture; empty says nothing.
    void showPlaybackStatus(const QString &text);
    void showAlarmRedFrame();
    // `sourceSize`: the camera's picture size when `picture` came scaled.
    // While zoomed the picture is cut to the zoom rectangle first.
    void setVideoViewImage(const QImage &picture, const QSize &sourceSize = QSize());

    // Notification handlers; each also shows the channel's name as it is now.
    void updateConnectionStatus();
    // Re-reads the capabilities and rebuilds the toolbar.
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

    // KLLiveStreamManagerDelegate
    void decodedFrameImage(const QImage &picture, const ImageInfo &imageInfo) override;
    void decodedFrameAudio(const QByteArray &audio, const AudioInfo &audioInfo) override;
    void requestConnectStatusChanged(StreamConnectStatus status) override;

    // KLViewControllerDelegate, as the background view's delegate.
    void userChangedSelection(qint64 windowIndex, qint64 filteredIndex) override;
    void userDoubleClickOnPoint(wp::ui::Point point, qint64 windowNumber, qint64 filteredIndex) override;

    // The largest even font size from 24 down whose width fits; 0 (the
    // standard size) when even 2 points is too wide.
    static int fittedFontSize(const std::function<double(int size)> &widthAtSize, double labelWidth);
    // "Motion JPEG", "MP4", "H.264", "MXPG" or "Others".
    static QString codecName(CodecID codec);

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
    KLLiveStreamManager *m_manager() const { return m_manager_.get(); }
    KLPictureView *video_view() const { return video_view_; }

    bool b_Init() const { return b_Init_; }
    bool isStarted() const { return isStarted_; }
    bool getFrame() const { return getFrame_; }
    qint64 currentStreamID() const { return currentStreamID_; }
    bool bIsAudioSupported() const { return bIsAudioSupported_; }
    bool bAudioEnable() const { return bAudioEnable_; }
    void setBAudioEnable(bool enable) { bAudioEnable_ = enable; }
    bool bIsSelectedWindow() const { return bIsSelectedWindow_; }
    bool bShowStreamInfo() const { return bShowStreamInfo_; }
    void setBShowStreamInfo(bool show);
    QImage latestPlaybackImg() const { return latestPlaybackImg_; }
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
    QString streamInfoText() const;
    QFont statusFont() const;
    bool isAlarmFrameShown() const;
    KLCameraStatusView *cameraStatusView() const { return cameraStatusView_; }
    KLCropFrame *cropFrameView() const { return cropFrameView_; }
    QLabel *streamInfoLabel() const { return streamInfo_lb_; }
    KLTileToolbar *toolbar() const { return toolbar_.get(); }
    KLTileMenus *menus() const { return menus_.get(); }
    KLPtzOverlay *ptzOverlay() const { return ptzOverlay_.get(); }
    // The removal question while it is open.
    QMessageBox *removeAlert() const { return cameraCommands_.removeAlert(); }

    // Test seams: how text widths are measured, how long the alarm frame stays.
    void setTextMeasurer(TextMeasurer measurer) { measurer_ = std::move(measurer); }
    void setAlarmFrameDuration(std::chrono::milliseconds duration) { alarmDuration_ = duration; }

private:
    enum class ChannelCondition { Ready, NoPermission, NotSetUp };
    ChannelCondition channelCondition() const;
    void buildViewTree(double W, double H);
    void viewIsResizing();
    void layoutAlarmBars(double W, double H);
    void setStatusText(const QString &text);
    void clearPicture();
    void alarmTimerFired(QTimer *timer);
    // Frames the picture view and the PTZ overlay over it.
    void placePictureView(const wp::ui::Rect &frame);
    void rebuildToolbar();
    // Replaces the stream by the channel's stream at `position`; the new one
    // starts when the channel may be watched and `restart` says so.
    void switchToStream(qint64 position, bool restart);
    void switchDigitalZoom();
    void zoomChanged();
    void showClickGoChange(KLDigitalZoomModel::ClickGoChange change);
    void showClickGoState();
    void followZoomIcon();
    void showPtzOverlay(bool shown);
    // While the pointer is away on something over the tile, no leave tells
    // when it goes on elsewhere: its place is looked at until then.
    void watchPointer();
    void stopWatchingPointer();
    void pointerWatchFired();
    bool isPointerOverTile() const;
    bool channelIsSetUp() const;
    // The live stream asks for audio: the channel can give it and the user may hear it.
    bool streamWantsAudio() const;
    // A point of the tile in the picture view's coordinates.
    wp::ui::Point toPictureView(wp::ui::Point point) const;
    wp::ui::Size pictureViewSize() const;
    wp::ui::Size shownPictureSize() const;
    void observeChannel(qint64 channelIndex);
    void nameChannelIfUnnamed();
    void releaseStreamAndObservers();
    // Asks the live stream for pictures the size the tile shows them at, so
    // the main thread never scales a full camera picture.
    void requestOutputSize();
    bool eventFilter(QObject *watched, QEvent *event) override;

    const std::shared_ptr<KLNVRServer> mainServer_;
    std::shared_ptr<KLNVRChannel> mainChannel_;
    const qint64 channelIndex_;
    qint64 windowIndex_;
    qint64 filteredIndex_ = -1;
    qint64 filteredChannelIndex_ = -1;
    const bool bIsMonitorWindow_;
    KLCameraCommands cameraCommands_;
    KLViewControllerDelegate *viewControllerDelegate_ = nullptr;
    KLCustomButtonDelegate *customButtonDelegate_ = nullptr;
    std::unique_ptr<KLLiveStreamManager> m_manager_;
    bool b_Init_ = false;
    bool isStarted_ = false;
    bool getFrame_ = false;
    qint64 currentStreamID_ = 0;
    bool bIsAudioSupported_ = false;
    bool bAudioEnable_ = false;
    bool bIsSelectedWindow_ = false;
    bool bShowStreamInfo_ = false;
    QImage latestPlaybackImg_;
    QSize requestedOutputSize_;
    // The camera's size of the picture now shown; empty while none is (also
    // while a placeholder is).
    QSize shownPictureSize_;
    // The last live picture came at the camera's own size.
    bool pictureAtFullSize_ = false;
    // A snapshot waits for a picture at the camera's own size.
    bool snapshotPending_ = false;
    qint64 nManualRecordingState_ = 0;
    bool bIsPTZSupported_ = false;
    bool bIsPresetSupported_ = false;
    bool bIsMultiStreamSupported_ = false;
    QStringList presetArray_;
    QList<std::shared_ptr<KLStreamInformation>> streamArray_;
    bool bSkipOnce_ = false;
    KLDigitalZoomModel zoom_;
    QList<QTimer *> arrayTimer;
    QTimer *pointerWatch_ = nullptr;

    QPointer<QWidget> view_;
    KLBackgroundView *background_view_ = nullptr;
    QLabel *cameraName_lb_ = nullptr;
    KLPictureView *video_view_ = nullptr;
    KLBackgroundView *osd_view_ = nullptr;
    QLabel *osd_lb_ = nullptr;
    // Its width as laid out, before rounding to pixels.
    double osdLabelWidth_ = 0;
    KLCropFrame *cropFrameView_ = nullptr;
    KLRedAlarmView *redAlarmViewUp_ = nullptr;
    KLRedAlarmView *redAlarmViewDown_ = nullptr;
    KLRedAlarmView *redAlarmViewLeft_ = nullptr;
    KLRedAlarmView *redAlarmViewRight_ = nullptr;
    KLBackgroundView *floating_view_ = nullptr;
    KLCameraStatusView *cameraStatusView_ = nullptr;
    KLBackgroundView *ptz_view_ = nullptr;
    QLabel *streamInfo_lb_ = nullptr;
    QLabel *notSupportWarming_ = nullptr;
    wp::ui::Rect notSupportWarmingFrame_;
    std::unique_ptr<KLTileToolbar> toolbar_;
    std::unique_ptr<KLTileMenus> menus_;
    std::unique_ptr<KLPtzOverlay> ptzOverlay_;

    TextMeasurer measurer_;
    std::chrono::milliseconds alarmDuration_{2000};
};
