#pragma once

#include "common/Geometry.h"
#include "stream/KLLiveStreamManagerDelegate.h"
#include "tile/KLViewControllerDelegate.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>

class KLBackgroundView;
class KLCameraStatusView;
class KLCropFrame;
class KLCustomButtonDelegate;
class KLLiveStreamManager;
class KLNVRChannel;
class KLNVRServer;
class KLPictureView;
class KLRedAlarmView;
class QLabel;
class QTimer;
class QWidget;

// One video tile: a channel's live picture (or, for the playback tile, the
// pictures the main window pushes in) with its name, status text, stream
// information, status icons and red alarm frame. A monitor tile runs the
// channel's live stream while the main window asks it to and follows the
// channel's per-channel notifications.
//
// Threads: main thread only; the stream manager delivers there. The tile
// owns its view and its stream manager; it shares the server and channel
// records; its delegates are not owned. A tile that goes stops its stream and
// drops its observers, so nothing reaches it afterwards.
class KLVideoViewController : public QObject,
                              public KLLiveStreamManagerDelegate,
                              public KLViewControllerDelegate {
    Q_OBJECT
public:
    // Measures the width a text needs in a font (the font fitting's only
    // platform dependency; tests give their own).
    using TextMeasurer = std::function<double(const QString &text, const QFont &font)>;

    // `frame` in the bottom-left coordinates of `container` (the view's parent).
    KLVideoViewController(const wp::ui::Rect &frame, qint64 channelIndex, std::shared_ptr<KLNVRServer> server,
                          bool isMonitorWindow, QWidget *container = nullptr);
    ~KLVideoViewController() override;

    QWidget *view() const { return view_; }

    void startManager();
    void stopManager();
    void updateFontSize();
    void changeBackgroundColor(const QColor &color);
    void setSelectedWindow(bool selected) { bIsSelectedWindow_ = selected; }
    void updateCameraName();
    // Shows the server's channel at `channelIndex` from now on (the playback
    // tile changes channel this way); `channelIndex()` stays as it was.
    void changeChannelName(qint64 channelIndex);
    // A playback picture.
    void updateView(const QImage &picture);
    void showNotSupportingWarming(bool show);
    void showAlarmRedFrame();
    // `sourceSize`: the camera's picture size when `picture` came scaled.
    void setVideoViewImage(const QImage &picture, const QSize &sourceSize = QSize());
    // Digital zoom is on. The main window ends it on the other tiles when
    // only one channel may zoom.
    bool bIsCropEnable() const { return bIsCropEnable_; }
    void setBIsCropEnable(bool enable) { bIsCropEnable_ = enable; }
    void forceDisableCropMode();

    // Notification handlers.
    void updateConnectionStatus();
    void updateFloatingBtns();
    void updateChannelCapibility();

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

    // What the tile shows, for the main window and tests.
    QString statusText() const;
    QString streamInfoText() const;
    QFont statusFont() const;
    bool isAlarmFrameShown() const;
    KLCameraStatusView *cameraStatusView() const { return cameraStatusView_; }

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
    bool bIsCropEnable_ = false;
    QImage latestPlaybackImg_;
    QSize requestedOutputSize_;
    QList<QTimer *> arrayTimer;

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

    TextMeasurer measurer_;
    std::chrono::milliseconds alarmDuration_{2000};
};
