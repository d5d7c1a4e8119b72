#include "tile/KLVideoViewController.h"

#include "common/QtCoordinates.h"
#include "common/UiFonts.h"
#include "dataservice/KLNotificationCenter.h"
#include "records/KLNVRChannel.h"
#include "records/KLNVRChannelCapability.h"
#include "records/KLNVRServer.h"
#include "stream/KLLiveStreamManager.h"
#include "tile/KLBackgroundView.h"
#include "tile/KLCameraStatusView.h"
#include "tile/KLCropFrame.h"
#include "tile/KLPictureView.h"
#include "tile/KLRedAlarmView.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QTimer>

#include <cmath>

using namespace wp::ui;

namespace {

const QColor kStatusTextColour = QColor::fromRgbF(1.0f, 0.5f, 0.11f, 0.9f);
const QColor kDefaultBorderColour = QColor::fromRgbF(0.47f, 0.53f, 0.6f, 1.0f);
constexpr int kStatusFontStart = 24;

QLabel *makeLabel(QWidget *parent, double points, Qt::Alignment alignment, const QColor &colour)
{
    auto *label = new QLabel(parent);
    label->setFont(systemFont(points));
    label->setAlignment(alignment | Qt::AlignVCenter);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

KLVideoViewController::KLVideoViewController(const Rect &frame, qint64 channelIndex,
                                             std::shared_ptr<KLNVRServer> server, bool isMonitorWindow,
                                             QWidget *container)
    : mainServer_(std::move(server)), channelIndex_(channelIndex), windowIndex_(channelIndex),
      bIsMonitorWindow_(isMonitorWindow)
{
    mainChannel_ = mainServer_ ? mainServer_->channelAt(channelIndex) : nullptr;
    measurer_ = [](const QString &text, const QFont &font) { return QFontMetricsF(font).horizontalAdvance(text); };

    view_ = new QWidget(container);
    setFrame(view_, frame);
    buildViewTree(frame.width, frame.height);

    if (bIsMonitorWindow_) {
        switch (channelCondition()) {
        case ChannelCondition::Ready: setStatusText(tr("Connecting")); break;
        case ChannelCondition::NoPermission: setStatusText(tr("No Permission")); break;
        case ChannelCondition::NotSetUp: setStatusText(tr("No Settings")); break;
        }
        updateFontSize();
    }
    updateChannelCapibility();
    view_->installEventFilter(this);
    // A view taken down with its container first leaves nothing behind that
    // could still call into it.
    connect(view_, &QObject::destroyed, this, [this] { releaseStreamAndObservers(); });
    observeChannel(channelIndex_);
}

KLVideoViewController::~KLVideoViewController()
{
    releaseStreamAndObservers();
    if (view_) {
        view_->removeEventFilter(this);
        disconnect(view_, nullptr, this, nullptr);
        delete view_;
    }
}

void KLVideoViewController::releaseStreamAndObservers()
{
    KLNotificationCenter::defaultCenter().removeObserver(this);
    qDeleteAll(arrayTimer);
    arrayTimer.clear();
    if (m_manager_) {
        m_manager_->setDelegate(nullptr);
        m_manager_.reset(); // stops its request as it goes
    }
    b_Init_ = isStarted_ = false;
}

void KLVideoViewController::buildViewTree(double W, double H)
{
    QWidget *root = view_;
    background_view_ = new KLBackgroundView({0, 0, W, H}, channelIndex_, root);
    background_view_->setBoundColor(kDefaultBorderColour);
    background_view_->setViewControllerDelegate(this);

    cameraName_lb_ = makeLabel(root, 14, Qt::AlignLeft, Qt::white);
    setFrame(cameraName_lb_, {5, H - 23, W, 20});
    nameChannelIfUnnamed();
    cameraName_lb_->setText(mainChannel_ ? mainChannel_->mChannelName() : QString());

    video_view_ = new KLPictureView(root);
    video_view_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Until the first relayout the picture sits where the alarm frame leaves it.
    setFrame(video_view_, {12, 12, W - 24, H - 47});

    osd_view_ = new KLBackgroundView({0, 0, W, H - 50}, channelIndex_, root);
    osd_view_->setAttribute(Qt::WA_TransparentForMouseEvents);
    osd_view_->setAcceptDrops(false);
    osd_lb_ = makeLabel(osd_view_, kStatusFontStart, Qt::AlignHCenter, kStatusTextColour);
    setFrame(osd_lb_, {W * 0.25, H - 90, W * 0.5, 40});
    osdLabelWidth_ = W * 0.5;

    cropFrameView_ = new KLCropFrame({0, 0, 100, 100}, 2, root);
    cropFrameView_->hide();

    redAlarmViewUp_ = new KLRedAlarmView({2, H - 35, W - 4, 10}, root);
    redAlarmViewDown_ = new KLRedAlarmView({2, 2, W - 4, 10}, root);
    redAlarmViewLeft_ = new KLRedAlarmView({2, 12, 10, H - 47}, root);
    redAlarmViewRight_ = new KLRedAlarmView({W - 12, 12, 10, H - 47}, root);
    for (KLRedAlarmView *bar : {redAlarmViewUp_, redAlarmViewDown_, redAlarmViewLeft_, redAlarmViewRight_}) {
        bar->setAttribute(Qt::WA_TransparentForMouseEvents);
        bar->hide();
    }

    floating_view_ = new KLBackgroundView({4, 5, 538, 50}, channelIndex_, root);
    floating_view_->setBoundColor(QColor::fromRgbF(1, 1, 1, 0));
    floating_view_->hide();

    cameraStatusView_ = new KLCameraStatusView({0, H - 20, W, 20}, channelIndex_, mainServer_, root);
    cameraStatusView_->setBIsMonitorWindow(bIsMonitorWindow_);
    cameraStatusView_->setAttribute(Qt::WA_TransparentForMouseEvents);

    ptz_view_ = new KLBackgroundView({0, 0, double(video_view_->width()), double(video_view_->height())},
                                     channelIndex_, video_view_);
    ptz_view_->hide();

    streamInfo_lb_ = makeLabel(root, 12, Qt::AlignLeft, kStatusTextColour);
    streamInfo_lb_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setFrame(streamInfo_lb_, {0, H - 90, 120, 60});

    notSupportWarming_ = makeLabel(root, 16, Qt::AlignLeft, QColor::fromRgbF(1, 1, 1, 0.9f));
    notSupportWarming_->setFrameShape(QFrame::Box);
    // The text is not looked up.
    notSupportWarming_->setText(QStringLiteral("Format is not support"));
    notSupportWarmingFrame_ = {0, H - 70, 200, 30};
    setFrame(notSupportWarming_, notSupportWarmingFrame_);
    notSupportWarming_->hide();
}

bool KLVideoViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == view_ && event->type() == QEvent::Resize)
        viewIsResizing();
    return QObject::eventFilter(watched, event);
}

void KLVideoViewController::viewIsResizing()
{
    const double W = view_->width(), H = view_->height();
    setFrame(background_view_, {0, 0, W, H});
    setFrame(cameraName_lb_, {5, H - 23, W, 20});
    setFrame(video_view_, redAlarmViewUp_->isHidden() ? Rect{2, 2, W - 4, H - 27} : Rect{12, 12, W - 24, H - 47});
    setFrame(osd_view_, {0, 0, W, H - 50});
    const float oldWidth = float(osdLabelWidth_);
    setFrame(osd_lb_, {W * 0.25, H - 90, W * 0.5, 40});
    osdLabelWidth_ = W * 0.5;
    if (std::abs(float(osdLabelWidth_) - oldWidth) >= 2.0f)
        updateFontSize();
    setFrame(cameraStatusView_, {0, H - 20, W, 20});
    setFrame(ptz_view_, {0, 0, double(video_view_->width()), double(video_view_->height())});
    setFrame(streamInfo_lb_, {0, H - 90, 120, 60});
    layoutAlarmBars(W, H);
    // Its frame stays where it was made (measured from the bottom).
    setFrame(notSupportWarming_, notSupportWarmingFrame_);
    requestOutputSize();
}

void KLVideoViewController::requestOutputSize()
{
    if (!m_manager_)
        return;
    // Empty until the camera's size is known: the first picture comes whole.
    const Rect shown = video_view_->pictureRect();
    const double scale = video_view_->devicePixelRatioF();
    const QSize wanted = shown.isEmpty() ? QSize()
                                         : QSize(int(std::lround(shown.width * scale)),
                                                 int(std::lround(shown.height * scale)));
    if (wanted == requestedOutputSize_)
        return;
    requestedOutputSize_ = wanted;
    m_manager_->setOutputSize(wanted);
}

void KLVideoViewController::layoutAlarmBars(double W, double H)
{
    setFrame(redAlarmViewUp_, {2, H - 35, W - 4, 10});
    setFrame(redAlarmViewDown_, {2, 2, W - 4, 10});
    setFrame(redAlarmViewLeft_, {2, 12, 10, H - 47});
    setFrame(redAlarmViewRight_, {W - 12, 12, 10, H - 47});
}

KLVideoViewController::ChannelCondition KLVideoViewController::channelCondition() const
{
    if (!mainChannel_ || !mainChannel_->isSettingAble())
        return ChannelCondition::NotSetUp;
    return mainChannel_->mMonitorPermission() ? ChannelCondition::Ready : ChannelCondition::NoPermission;
}

void KLVideoViewController::observeChannel(qint64 channelIndex)
{
    auto &center = KLNotificationCenter::defaultCenter();
    center.removeObserver(this);
    const QString n = QString::number(channelIndex);
    center.addObserver(this, QStringLiteral("updateConnectionStatusNotification") + n,
                       [this] { updateConnectionStatus(); });
    center.addObserver(this, QStringLiteral("updateFloatingBtnNotification") + n, [this] { updateFloatingBtns(); });
    center.addObserver(this, QStringLiteral("updateContextMenuNotification") + n,
                       [this] { updateChannelCapibility(); });
}

void KLVideoViewController::startManager()
{
    if (!b_Init_) {
        m_manager_.reset(); // the previous manager stops as it goes
        m_manager_ = std::make_unique<KLLiveStreamManager>(mainServer_, mainChannel_, channelIndex_,
                                                           bIsAudioSupported_, currentStreamID_);
        m_manager_->setDelegate(this);
        requestedOutputSize_ = QSize();
        requestOutputSize();
        b_Init_ = true;
        getFrame_ = false;
    }
    if (!isStarted_) {
        m_manager_->start();
        isStarted_ = true;
    }
}

void KLVideoViewController::stopManager()
{
    if (!isStarted_)
        return;
    m_manager_->stop();
    clearPicture();
    isStarted_ = false;
}

void KLVideoViewController::updateConnectionStatus()
{
    if (!bIsMonitorWindow_)
        return;
    switch (channelCondition()) {
    case ChannelCondition::Ready:
        if (!isStarted_ && !view_->isHidden())
            startManager();
        setStatusText(tr("Connecting"));
        updateFontSize();
        break;
    case ChannelCondition::NoPermission:
        stopManager();
        setStatusText(tr("No Permission"));
        updateFontSize();
        break;
    case ChannelCondition::NotSetUp:
        stopManager();
        setStatusText(tr("No Settings"));
        break;
    }
}

void KLVideoViewController::updateFloatingBtns()
{
    updateChannelCapibility();
}

void KLVideoViewController::updateChannelCapibility()
{
    const auto capability = mainChannel_ ? mainChannel_->mCapability() : nullptr;
    bIsAudioSupported_ = mainChannel_ && mainChannel_->isSettingAble() && capability && capability->audio();
}

void KLVideoViewController::requestConnectStatusChanged(StreamConnectStatus status)
{
    if (!bIsMonitorWindow_)
        return;
    if (channelCondition() == ChannelCondition::NotSetUp) {
        setStatusText(tr("No Settings"));
        clearPicture();
    } else if (status == StreamConnectStatus::FirstDataReceived) {
        setStatusText(QString());
    } else if (status == StreamConnectStatus::Stopped) {
        setStatusText(tr("Disconnected"));
        clearPicture();
    } else {
        setStatusText(tr("Connecting"));
    }
    updateFontSize();
}

void KLVideoViewController::decodedFrameImage(const QImage &picture, const ImageInfo &imageInfo)
{
    if (view_->isHidden())
        return;
    getFrame_ = true;
    setVideoViewImage(picture, QSize(int(imageInfo.dwWidth), int(imageInfo.dwHeight)));
    requestOutputSize();
    setStatusText(QString());
    if (bShowStreamInfo_)
        streamInfo_lb_->setText(QStringLiteral("%1 / %2x%3\n%4 FPS")
                                    .arg(codecName(imageInfo.codec))
                                    .arg(imageInfo.dwWidth)
                                    .arg(imageInfo.dwHeight)
                                    .arg(imageInfo.FPS));
}

void KLVideoViewController::decodedFrameAudio(const QByteArray &audio, const AudioInfo &audioInfo)
{
    if (bIsAudioSupported_ && bAudioEnable_ && bIsSelectedWindow_ && viewControllerDelegate_)
        viewControllerDelegate_->didReceiveEncodedFrameAudio(audio, audioInfo);
}

void KLVideoViewController::setVideoViewImage(const QImage &picture, const QSize &sourceSize)
{
    video_view_->setImage(picture, sourceSize);
}

void KLVideoViewController::clearPicture()
{
    video_view_->setImage(QImage());
}

void KLVideoViewController::setStatusText(const QString &text)
{
    osd_lb_->setText(text);
}

QString KLVideoViewController::statusText() const
{
    return osd_lb_->text();
}

QString KLVideoViewController::streamInfoText() const
{
    return streamInfo_lb_->isHidden() ? QString() : streamInfo_lb_->text();
}

QFont KLVideoViewController::statusFont() const
{
    return osd_lb_->font();
}

int KLVideoViewController::fittedFontSize(const std::function<double(int size)> &widthAtSize, double labelWidth)
{
    int size = kStatusFontStart;
    while (widthAtSize(size) > labelWidth && size > 0)
        size -= 2;
    return size;
}

void KLVideoViewController::updateFontSize()
{
    const QString text = osd_lb_->text();
    const int size = fittedFontSize(
        [&](int points) { return measurer_(text, systemFont(points)); }, osdLabelWidth_);
    osd_lb_->setFont(systemFont(size));
}

QString KLVideoViewController::codecName(CodecID codec)
{
    switch (codec) {
    case 0x10000: return QStringLiteral("Motion JPEG");
    case 0x20000: return QStringLiteral("MP4");
    case 0x40000: return QStringLiteral("H.264");
    case 0x100000: return QStringLiteral("MXPG");
    default: return QStringLiteral("Others");
    }
}

void KLVideoViewController::setBShowStreamInfo(bool show)
{
    bShowStreamInfo_ = show;
    streamInfo_lb_->setVisible(show);
}

void KLVideoViewController::changeBackgroundColor(const QColor &color)
{
    background_view_->setBoundColor(color);
}

void KLVideoViewController::nameChannelIfUnnamed()
{
    if (mainChannel_ && mainChannel_->mChannelName().isEmpty())
        mainChannel_->setMChannelName(QStringLiteral("Camera %1").arg(mainChannel_->mSortOrder() + 1));
}

void KLVideoViewController::updateCameraName()
{
    nameChannelIfUnnamed();
    cameraName_lb_->setText(mainChannel_ ? mainChannel_->mChannelName() : QString());
}

void KLVideoViewController::changeChannelName(qint64 channelIndex)
{
    mainChannel_ = mainServer_ ? mainServer_->channelAt(channelIndex) : nullptr;
    updateCameraName();
    // The tile hears the channel it shows, not the one it was made for.
    observeChannel(channelIndex);
    cameraStatusView_->followChannel(channelIndex);
    updateChannelCapibility();
}

void KLVideoViewController::updateView(const QImage &picture)
{
    getFrame_ = true;
    setVideoViewImage(picture);
    if (!bIsMonitorWindow_)
        latestPlaybackImg_ = picture;
}

void KLVideoViewController::showNotSupportingWarming(bool show)
{
    notSupportWarming_->setVisible(show);
}

bool KLVideoViewController::isAlarmFrameShown() const
{
    return !redAlarmViewUp_->isHidden();
}

void KLVideoViewController::showAlarmRedFrame()
{
    for (KLRedAlarmView *bar : {redAlarmViewUp_, redAlarmViewDown_, redAlarmViewLeft_, redAlarmViewRight_})
        bar->show();
    const double W = view_->width(), H = view_->height();
    setFrame(video_view_, {12, 12, W - 24, H - 47});
    setFrame(ptz_view_, {0, 0, double(video_view_->width()), double(video_view_->height())});
    requestOutputSize();

    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, timer] { alarmTimerFired(timer); });
    timer->start(alarmDuration_);
    arrayTimer.append(timer);
}

void KLVideoViewController::alarmTimerFired(QTimer *timer)
{
    arrayTimer.removeOne(timer);
    timer->deleteLater();
    if (!arrayTimer.isEmpty())
        return; // a newer alarm keeps the frame
    for (KLRedAlarmView *bar : {redAlarmViewUp_, redAlarmViewDown_, redAlarmViewLeft_, redAlarmViewRight_})
        bar->hide();
    const double W = view_->width(), H = view_->height();
    setFrame(video_view_, {2, 2, W - 4, H - 27});
    setFrame(ptz_view_, {0, 0, double(video_view_->width()), double(video_view_->height())});
    requestOutputSize();
}

void KLVideoViewController::forceDisableCropMode()
{
    bIsCropEnable_ = false;
    cropFrameView_->hide();
    if (cameraStatusView_->bDigitalZoom() != 0) {
        cameraStatusView_->setBDigitalZoom(0);
        cameraStatusView_->update();
    }
}

void KLVideoViewController::userChangedSelection(qint64, qint64)
{
    if (viewControllerDelegate_)
        viewControllerDelegate_->userChangedSelection(windowIndex_, filteredIndex_);
}

void KLVideoViewController::userDoubleClickOnPoint(Point point, qint64, qint64)
{
    if (viewControllerDelegate_)
        viewControllerDelegate_->userDoubleClickOnPoint(point, windowIndex_, filteredIndex_);
}
