/*
 * Builds a video tile's widget tree inside a container and keeps it in step with resizes,
 * pictures, zoom and alarms. The constructor frames the root view, builds each child with frames
 * whose y runs up from the bottom, then filters the root's events. A resize reframes the children,
 * re-fits the status font only when its label width moved by 2 or more, and emits resized. Every
 * move of the picture goes through placePictureView, which also frames the PTZ overlay's view and
 * emits picturePlaced. While zoomed, pictures are cut through the shared zoom model's rectangle,
 * and each alarm adds its own single-shot timer; the red frame goes when the last one fires.
 */
#include "ui/tile/KLTileView.h"

#include "ui/common/QtCoordinates.h"
#include "ui/common/UiFonts.h"
#include "ui/common/UiImageLibrary.h"
#include "ui/tile/KLBackgroundView.h"
#include "ui/tile/KLCameraStatusView.h"
#include "ui/tile/KLCropFrame.h"
#include "ui/tile/KLDigitalZoomModel.h"
#include "ui/tile/KLPictureCut.h"
#include "ui/tile/KLPictureRect.h"
#include "ui/tile/KLPictureView.h"
#include "ui/tile/KLRedAlarmView.h"
#include "ui/widgets/ElidedLabel.h"

#include <QCursor>
#include <QEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QTimer>

#include <cmath>

using namespace wp::ui;

namespace {

// Shared by the status text and the stream information label.
const QColor kStatusTextColour = QColor::fromRgbF(1.0f, 0.5f, 0.11f, 0.9f);
const QColor kDefaultBorderColour = QColor::fromRgbF(0.47f, 0.53f, 0.6f, 1.0f);
// The status font's largest size; fittedFontSize steps down from here, 2 points at a time.
constexpr int kStatusFontStart = 24;

// Labels are transparent to the mouse, so clicks and hovers over them reach the tile's own views
// beneath.
template <typename Label = QLabel>
Label *makeLabel(QWidget *parent, double points, Qt::Alignment alignment, const QColor &colour)
{
    auto *label = new Label(parent);
    // Channel names come from the server: never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(systemFont(points));
    label->setAlignment(alignment | Qt::AlignVCenter);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

// The root view is framed before the tree is built because every child's frame is derived from its
// width and height. The event filter is installed last, so no resize reaches viewIsResizing before
// all children exist.
KLTileView::KLTileView(const Rect &frame, qint64 channelIndex, std::shared_ptr<KLNVRServer> server,
                       bool isMonitorWindow, const KLDigitalZoomModel &zoom, QWidget *container)
    : zoom_(zoom)
{
    // Default measurer; tests replace it through setTextMeasurer to get fixed widths.
    measurer_ = [](const QString &text, const QFont &font) { return QFontMetricsF(font).horizontalAdvance(text); };
    view_ = new QWidget(container);
    setFrame(view_, frame);
    buildViewTree(frame.width, frame.height, channelIndex, std::move(server), isMonitorWindow);
    view_->installEventFilter(this);
    // A view taken down with its container first leaves no timer behind that
    // could still reach its widgets.
    connect(view_, &QObject::destroyed, this, &KLTileView::stopAlarmTimers);
}

// view_ is a QPointer, so it is null when the container has already deleted the tree.
// Disconnecting before the delete keeps the destroyed signal from calling stopAlarmTimers on this
// object while it is being torn down.
KLTileView::~KLTileView()
{
    stopAlarmTimers();
    if (view_) {
        view_->removeEventFilter(this);
        disconnect(view_, nullptr, this, nullptr);
        delete view_;
    }
}

void KLTileView::buildViewTree(double W, double H, qint64 channelIndex, std::shared_ptr<KLNVRServer> server,
                               bool isMonitorWindow)
{
    QWidget *root = view_;
    // The background fills the whole tile and is created first, so the widgets created after it
    // are stacked above it.
    background_view_ = new KLBackgroundView({0, 0, W, H}, channelIndex, root);
    background_view_->setBoundColor(kDefaultBorderColour);

    cameraName_lb_ = makeLabel<ElidedLabel>(root, 14, Qt::AlignLeft, Qt::white);

    video_view_ = new KLPictureView(root);
    video_view_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Until the first relayout the picture sits where the alarm frame leaves it.
    setFrame(video_view_, {12, 12, W - 24, H - 47});

    // Stops 50 points short of the top, below the title strip and the toolbar row.
    osd_view_ = new KLBackgroundView({0, 0, W, H - 50}, channelIndex, root);
    osd_view_->setAttribute(Qt::WA_TransparentForMouseEvents);
    osd_view_->setAcceptDrops(false);
    osd_lb_ = makeLabel(osd_view_, kStatusFontStart, Qt::AlignHCenter, kStatusTextColour);
    // Centred across the middle half of the tile; the recorded width is what the font fitting and
    // the resize check compare against.
    setFrame(osd_lb_, {W * 0.25, H - 90, W * 0.5, 40});
    osdLabelWidth_ = W * 0.5;

    cropFrameView_ = new KLCropFrame({0, 0, 100, 100}, 2, root);
    cropFrameView_->hide();

    // With y running up from the bottom, "Up" lies just under the 20-point title strip and "Down"
    // along the bottom edge; the side bars fill the height between them.
    redAlarmViewUp_ = new KLRedAlarmView({2, H - 35, W - 4, 10}, root);
    redAlarmViewDown_ = new KLRedAlarmView({2, 2, W - 4, 10}, root);
    redAlarmViewLeft_ = new KLRedAlarmView({2, 12, 10, H - 47}, root);
    redAlarmViewRight_ = new KLRedAlarmView({W - 12, 12, 10, H - 47}, root);
    for (KLRedAlarmView *bar : {redAlarmViewUp_, redAlarmViewDown_, redAlarmViewLeft_, redAlarmViewRight_}) {
        bar->setAttribute(Qt::WA_TransparentForMouseEvents);
        bar->hide();
    }

    // Stays hidden until the toolbar shows it.
    floating_view_ = new KLBackgroundView({4, 5, 538, 50}, channelIndex, root);
    floating_view_->setBoundColor(QColor::fromRgbF(1, 1, 1, 0));
    floating_view_->hide();

    // The top 20 points of the tile: the title strip holding the status icons.
    cameraStatusView_ = new KLCameraStatusView({0, H - 20, W, 20}, channelIndex, std::move(server), root);
    cameraStatusView_->setBIsMonitorWindow(isMonitorWindow);
    cameraStatusView_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The name's right end depends on where the icons start, so the name is re-laid whenever the
    // icons change.
    connect(cameraStatusView_, &KLCameraStatusView::iconsChanged, this, &KLTileView::layoutCameraName);
    layoutCameraName();

    // A child of the picture view, sized to it, so it moves with the picture. placePictureView
    // keeps the two sizes equal.
    ptz_view_ = new KLBackgroundView({0, 0, double(video_view_->width()), double(video_view_->height())},
                                     channelIndex, video_view_);
    ptz_view_->hide();

    streamInfo_lb_ = makeLabel(root, 12, Qt::AlignLeft, kStatusTextColour);
    streamInfo_lb_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setFrame(streamInfo_lb_, {0, H - 90, 120, 60});

    notSupportWarming_ = makeLabel(root, 16, Qt::AlignLeft, QColor::fromRgbF(1, 1, 1, 0.9f));
    notSupportWarming_->setFrameShape(QFrame::Box);
    // The text is not looked up.
    notSupportWarming_->setText(QStringLiteral("Format is not support"));
    // Kept, so that each resize puts the warning back at this same frame.
    notSupportWarmingFrame_ = {0, H - 70, 200, 30};
    setFrame(notSupportWarming_, notSupportWarmingFrame_);
    notSupportWarming_->hide();
}

// Only the root view's events are handled here. The event is always passed on to the base filter,
// so the view still receives it.
bool KLTileView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == view_) {
        switch (event->type()) {
        case QEvent::Resize: viewIsResizing(); break;
        case QEvent::Enter: emit pointerEntered(); break;
        case QEvent::Leave:
            // Qt supplies no position with a leave event, so the cursor's position at this moment
            // is mapped into the view and turned into bottom-left coordinates.
            emit pointerExited(toBottomLeft(QPointF(view_->mapFromGlobal(QCursor::pos())), view_->height()));
            break;
        default: break;
        }
    }
    return QObject::eventFilter(watched, event);
}

bool KLTileView::isHidden() const
{
    return view_->isHidden();
}

void KLTileView::viewIsResizing()
{
    // Every child frame is recomputed from the new size; this uses the same formulas as
    // buildViewTree.
    const double W = view_->width(), H = view_->height();
    setFrame(background_view_, {0, 0, W, H});
    // The picture's frame depends on whether the alarm frame is shown. Example for a 400 by 300
    // tile: {2, 2, 396, 273} without the alarm frame, {12, 12, 376, 253} with it.
    placePictureView(redAlarmViewUp_->isHidden() ? Rect{2, 2, W - 4, H - 27} : Rect{12, 12, W - 24, H - 47});
    setFrame(osd_view_, {0, 0, W, H - 50});
    const float oldWidth = float(osdLabelWidth_);
    setFrame(osd_lb_, {W * 0.25, H - 90, W * 0.5, 40});
    osdLabelWidth_ = W * 0.5;
    // Re-fits only when the label width moved by 2 or more. Widening from 400 to 402 moves the
    // label from 200 to 201 and keeps the font; widening to 404 re-fits it.
    if (std::abs(float(osdLabelWidth_) - oldWidth) >= 2.0f)
        updateFontSize();
    setFrame(cameraStatusView_, {0, H - 20, W, 20});
    // Run after the status view takes its new frame, because the name's right end is read from the
    // icons' left edge.
    layoutCameraName();
    emit resized();
    setFrame(streamInfo_lb_, {0, H - 90, 120, 60});
    layoutAlarmBars(W, H);
    // Its frame stays where it was made (measured from the bottom).
    setFrame(notSupportWarming_, notSupportWarmingFrame_);
}

// Every change to the picture's frame passes through here, so the overlay and the tile's listeners
// never fall out of step with it.
void KLTileView::placePictureView(const Rect &frame)
{
    setFrame(video_view_, frame);
    setFrame(ptz_view_, {0, 0, double(video_view_->width()), double(video_view_->height())});
    emit picturePlaced();
}

void KLTileView::layoutAlarmBars(double W, double H)
{
    setFrame(redAlarmViewUp_, {2, H - 35, W - 4, 10});
    setFrame(redAlarmViewDown_, {2, 2, W - 4, 10});
    setFrame(redAlarmViewLeft_, {2, 12, 10, H - 47});
    setFrame(redAlarmViewRight_, {W - 12, 12, 10, H - 47});
}

// ---- name and border

void KLTileView::setCameraName(const QString &name)
{
    cameraName_lb_->setText(name);
}

void KLTileView::layoutCameraName()
{
    // The name ends before the status icons, cut short where it would run under them.
    constexpr double kLeft = 5, kGapToIcons = 4;
    // The fallback to the view's width applies only while the status view does not exist. A
    // negative width is clamped to 0, which leaves an empty label.
    const double right = cameraStatusView_ ? cameraStatusView_->iconsLeftEdge() - kGapToIcons : view_->width();
    setFrame(cameraName_lb_, {kLeft, double(view_->height()) - 23, std::max(0.0, right - kLeft), 20});
}

void KLTileView::changeBackgroundColor(const QColor &color)
{
    background_view_->setBoundColor(color);
}

// ---- status text

void KLTileView::setStatusText(const QString &text)
{
    osd_lb_->setText(text);
}

// The loop steps down by 2 while the text is too wide. Example: widths 300, 270 and 245 at 24, 22
// and 20 points in a 250-wide label give 20. If nothing fits, the loop stops at 0, and a negative
// width at 0 never loops.
int KLTileView::fittedFontSize(const std::function<double(int size)> &widthAtSize, double labelWidth)
{
    int size = kStatusFontStart;
    while (widthAtSize(size) > labelWidth && size > 0)
        size -= 2;
    return size;
}

void KLTileView::updateFontSize()
{
    const QString text = osd_lb_->text();
    const int size = fittedFontSize(
        [&](int points) { return measurer_(text, systemFont(points)); }, osdLabelWidth_);
    osd_lb_->setFont(systemFont(size));
}

void KLTileView::showPlaybackStatus(const QString &text)
{
    // The text is set before fitting, because fitting measures the label's current text.
    setStatusText(text);
    updateFontSize();
}

void KLTileView::showNotSupportingWarming(bool show)
{
    notSupportWarming_->setVisible(show);
}

// ---- picture

void KLTileView::setVideoViewImage(const QImage &picture, const QSize &sourceSize)
{
    if (picture.isNull()) {
        clearPicture();
        return;
    }
    // Recorded before any cutting, so geometry and zoom work in camera pixels even when the
    // picture arrived scaled down.
    shownPictureSize_ = sourceSize.isEmpty() ? picture.size() : sourceSize;
    if (!zoom_.isZoomed()) {
        video_view_->setImage(picture, sourceSize);
        return;
    }
    // Zoom rectangles are measured in the picture of the history's first
    // entry; a picture of another size is cut at the same place.
    const Rect crop = zoom_.cropSourceRect();
    const auto &history = zoom_.cropRectHistoricalArray();
    // Example: history starts on 1920x1080 and the crop is {480, 270, 960, 540}; a 960x540 picture
    // is cut at the matching place, and the view is told the source was 960x540.
    const Size whole = history.empty() ? shownPictureSize() : history.front().size();
    video_view_->setImage(cutPicture(picture, crop, whole), QSize(int(crop.width), int(crop.height)));
}

void KLTileView::clearPicture()
{
    // Also clears the recorded size, so shownPictureSize is empty until the next picture.
    video_view_->setImage(QImage());
    shownPictureSize_ = QSize();
}

void KLTileView::updateView(const QImage &picture)
{
    // Marked before the picture is shown; snapshot and instant playback check this flag.
    getFrame_ = true;
    setVideoViewImage(picture);
    latestPlaybackImg_ = picture;
}

void KLTileView::showLatestPlaybackImage()
{
    // Has no effect until a playback picture has arrived.
    if (!latestPlaybackImg_.isNull())
        setVideoViewImage(latestPlaybackImg_);
}

void KLTileView::showScreenPlaceholder()
{
    video_view_->setImage(UiImageLibrary::image(QStringLiteral("screen")));
    // The placeholder has no camera size, so mouse geometry and crop rectangles have nothing to
    // measure against until a real picture comes.
    shownPictureSize_ = QSize();
}

Point KLTileView::toPictureView(Point point) const
{
    // Tile and picture-view points share the bottom-left convention, so a translation by the
    // frame's origin is enough.
    const Rect frame = frameOf(video_view_);
    return {point.x - frame.x, point.y - frame.y};
}

Rect KLTileView::pictureViewFrame() const
{
    return frameOf(video_view_);
}

Size KLTileView::pictureViewSize() const
{
    return {double(video_view_->width()), double(video_view_->height())};
}

Size KLTileView::shownPictureSize() const
{
    return {double(shownPictureSize_.width()), double(shownPictureSize_.height())};
}

QSize KLTileView::drawnPictureSize() const
{
    if (shownPictureSize_.isEmpty())
        return {};
    // Where the camera picture lands inside the view. Example: a 320 by 180 rectangle at a device
    // pixel ratio of 2 gives 640 by 360.
    const Rect shown = pictureRectangle(pictureViewSize(), shownPictureSize());
    const double scale = video_view_->devicePixelRatioF();
    return QSize(int(std::lround(shown.width * scale)), int(std::lround(shown.height * scale)));
}

// ---- stream information

void KLTileView::setBShowStreamInfo(bool show)
{
    bShowStreamInfo_ = show;
    streamInfo_lb_->setVisible(show);
}

void KLTileView::showStreamInfo(const ImageInfo &imageInfo)
{
    // While the information is off, nothing is written, so the label keeps its last text for the
    // next time it is shown.
    if (bShowStreamInfo_)
        streamInfo_lb_->setText(QStringLiteral("%1 / %2x%3\n%4 FPS")
                                    .arg(codecName(imageInfo.codec))
                                    .arg(imageInfo.dwWidth)
                                    .arg(imageInfo.dwHeight)
                                    .arg(imageInfo.FPS));
}

QString KLTileView::codecName(CodecID codec)
{
    // Each listed ID maps to its fixed name; any other value gives "Others".
    switch (codec) {
    case 0x10000: return QStringLiteral("Motion JPEG");
    case 0x20000: return QStringLiteral("MP4");
    case 0x40000: return QStringLiteral("H.264");
    case 0x100000: return QStringLiteral("MXPG");
    default: return QStringLiteral("Others");
    }
}

// ---- alarm frame

bool KLTileView::isAlarmFrameShown() const
{
    // The four bars are always shown and hidden together, so the upper one stands for all of them.
    return !redAlarmViewUp_->isHidden();
}

void KLTileView::showAlarmRedFrame()
{
    for (KLRedAlarmView *bar : {redAlarmViewUp_, redAlarmViewDown_, redAlarmViewLeft_, redAlarmViewRight_})
        bar->show();
    const double W = view_->width(), H = view_->height();
    // The picture shrinks inside the bars; alarmTimerFired puts back the full frame.
    placePictureView({12, 12, W - 24, H - 47});

    // Each alarm gets its own timer, so a repeated alarm extends the frame rather than being cut
    // short by the earlier timer.
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, timer] { alarmTimerFired(timer); });
    timer->start(alarmDuration_);
    arrayTimer_.append(timer);
}

void KLTileView::alarmTimerFired(QTimer *timer)
{
    // Example with a 2000 ms duration: alarms at 0 and 1500 ms. The first timer fires at 2000 ms
    // and leaves one timer, so the frame stays; the second fires at 3500 ms and hides it.
    arrayTimer_.removeOne(timer);
    // Deleted later because this runs from the timer's own signal.
    timer->deleteLater();
    if (!arrayTimer_.isEmpty())
        return; // a newer alarm keeps the frame
    for (KLRedAlarmView *bar : {redAlarmViewUp_, redAlarmViewDown_, redAlarmViewLeft_, redAlarmViewRight_})
        bar->hide();
    const double W = view_->width(), H = view_->height();
    placePictureView({2, 2, W - 4, H - 27});
}

void KLTileView::stopAlarmTimers()
{
    // Deleting the timers outright means none can fire afterwards; the bars are left as they are.
    qDeleteAll(arrayTimer_);
    arrayTimer_.clear();
}

// ---- what it shows

QString KLTileView::cameraNameText() const
{
    return cameraName_lb_->text();
}

QString KLTileView::statusText() const
{
    return osd_lb_->text();
}

QString KLTileView::streamInfoText() const
{
    // Empty while the information is turned off, whatever text the label still holds.
    return streamInfo_lb_->isHidden() ? QString() : streamInfo_lb_->text();
}

QFont KLTileView::statusFont() const
{
    return osd_lb_->font();
}
