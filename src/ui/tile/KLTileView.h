#pragma once

#include "ui/common/Geometry.h"
#include "media/decoder/ImageInfo.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>

#include <chrono>
#include <functional>
#include <memory>

class KLBackgroundView;
class KLCameraStatusView;
class KLCropFrame;
class KLDigitalZoomModel;
class KLNVRServer;
class KLPictureView;
class KLRedAlarmView;
class QColor;
class QFont;
class QLabel;
class QTimer;
class QWidget;

// What a video tile shows, and nothing it does: the widget tree with the
// channel's name, the picture (cut to the zoom rectangle while zoomed), the
// status text fitted to its label, the stream information, the format
// warning, the status icons and the red alarm frame. The playback panel
// drives it directly; a live tile's stream draws into it. It tells its tile
// when the view was resized, when the picture moved and when the pointer
// came or went.
//
// Threads: main thread only. Owned by its tile, which outlives it together
// with the zoom model; it owns the widget tree (given to the container as
// parent) and its alarm timers, and shares the server record with the status
// icons. Taken down with its container first, it stops its timers.
class KLTileView : public QObject {
    Q_OBJECT
public:
    // Measures the width a text needs in a font (the font fitting's only
    // platform dependency; tests give their own).
    using TextMeasurer = std::function<double(const QString &text, const QFont &font)>;

    // `frame` in the bottom-left coordinates of `container` (the view's parent).
    KLTileView(const wp::ui::Rect &frame, qint64 channelIndex, std::shared_ptr<KLNVRServer> server,
               bool isMonitorWindow, const KLDigitalZoomModel &zoom, QWidget *container);
    ~KLTileView() override;

    QWidget *view() const { return view_; }
    bool isHidden() const;

    void setCameraName(const QString &name);
    // Places the channel's name in the title bar, ending before the status icons.
    void layoutCameraName();
    void changeBackgroundColor(const QColor &color);

    // The status text over the picture; empty says nothing.
    void setStatusText(const QString &text);
    // Re-fits the status text's font to its label.
    void updateFontSize();
    // What the playback tile says over its picture, fitted.
    void showPlaybackStatus(const QString &text);
    void showNotSupportingWarming(bool show);

    // `sourceSize`: the camera's picture size when `picture` came scaled.
    // While zoomed the picture is cut to the zoom rectangle first.
    void setVideoViewImage(const QImage &picture, const QSize &sourceSize = QSize());
    void clearPicture();
    // A playback picture: kept, so a zoom change can cut it again.
    void updateView(const QImage &picture);
    void showLatestPlaybackImage();
    // Until the next picture, the "screen" image, which is no picture to
    // measure against.
    void showScreenPlaceholder();
    // A picture was shown since the last reset (a new live stream resets it).
    bool getFrame() const { return getFrame_; }
    void setGetFrame(bool got) { getFrame_ = got; }
    QImage latestPlaybackImg() const { return latestPlaybackImg_; }

    bool bShowStreamInfo() const { return bShowStreamInfo_; }
    void setBShowStreamInfo(bool show);
    // Writes the stream's codec, size and rate while the information is on.
    void showStreamInfo(const ImageInfo &imageInfo);

    void showAlarmRedFrame();
    bool isAlarmFrameShown() const;

    // Picture geometry. Points of the tile are in its view's bottom-left
    // coordinates; the picture view measures from its own corner.
    wp::ui::Point toPictureView(wp::ui::Point point) const;
    wp::ui::Rect pictureViewFrame() const;
    wp::ui::Size pictureViewSize() const;
    // The camera's size of the picture now shown; empty while none is.
    wp::ui::Size shownPictureSize() const;
    // The size, in device pixels, the whole picture is drawn at.
    QSize drawnPictureSize() const;

    // What the tile shows, for its tile and tests.
    QString cameraNameText() const;
    QString statusText() const;
    QString streamInfoText() const;
    QFont statusFont() const;
    KLBackgroundView *backgroundView() const { return background_view_; }
    KLPictureView *video_view() const { return video_view_; }
    KLCropFrame *cropFrameView() const { return cropFrameView_; }
    KLBackgroundView *floatingView() const { return floating_view_; }
    KLCameraStatusView *cameraStatusView() const { return cameraStatusView_; }
    KLBackgroundView *ptzView() const { return ptz_view_; }
    QLabel *streamInfoLabel() const { return streamInfo_lb_; }

    // The largest even font size from 24 down whose width fits; 0 (the
    // standard size) when even 2 points is too wide.
    static int fittedFontSize(const std::function<double(int size)> &widthAtSize, double labelWidth);
    // "Motion JPEG", "MP4", "H.264", "MXPG" or "Others".
    static QString codecName(CodecID codec);

    // Test seams: how text widths are measured, how long the alarm frame stays.
    void setTextMeasurer(TextMeasurer measurer) { measurer_ = std::move(measurer); }
    void setAlarmFrameDuration(std::chrono::milliseconds duration) { alarmDuration_ = duration; }

signals:
    // The view took its new size and laid its widgets out.
    void resized();
    // The picture view took a new frame.
    void picturePlaced();
    void pointerEntered();
    // `exitPoint` in the view's bottom-left coordinates.
    void pointerExited(wp::ui::Point exitPoint);

private:
    void buildViewTree(double W, double H, qint64 channelIndex, std::shared_ptr<KLNVRServer> server,
                       bool isMonitorWindow);
    void viewIsResizing();
    void layoutAlarmBars(double W, double H);
    // Frames the picture view and the PTZ overlay's view over it.
    void placePictureView(const wp::ui::Rect &frame);
    void alarmTimerFired(QTimer *timer);
    void stopAlarmTimers();
    bool eventFilter(QObject *watched, QEvent *event) override;

    const KLDigitalZoomModel &zoom_;
    TextMeasurer measurer_;
    std::chrono::milliseconds alarmDuration_{2000};
    QList<QTimer *> arrayTimer_;
    bool getFrame_ = false;
    bool bShowStreamInfo_ = false;
    QImage latestPlaybackImg_;
    QSize shownPictureSize_;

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
};
