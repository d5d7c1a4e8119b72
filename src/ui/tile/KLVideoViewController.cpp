#include "ui/tile/KLVideoViewController.h"

#include "ui/common/QtCoordinates.h"
#include "ui/common/UiFonts.h"
#include "ui/common/UiImageLibrary.h"
#include "service/core/KLLog.h"
#include "ui/common/UiLog.h"
#include "service/dataservice/KLNotificationCenter.h"
#include "service/records/KLNVRChannel.h"
#include "service/records/KLNVRChannelCapability.h"
#include "service/records/KLNVRServer.h"
#include "service/records/KLStreamInformation.h"
#include "media/stream/KLLiveStreamManager.h"
#include "ui/tile/KLBackgroundView.h"
#include "ui/tile/KLCameraStatusView.h"
#include "ui/tile/KLCropFrame.h"
#include "ui/tile/KLPictureCut.h"
#include "ui/tile/KLPictureRect.h"
#include "ui/tile/KLPictureView.h"
#include "ui/tile/KLPtzOverlay.h"
#include "ui/tile/KLRedAlarmView.h"
#include "ui/tile/KLTileMenus.h"
#include "ui/tile/KLTileToolbar.h"
#include "ui/tile/KLTileToolbarPlan.h"
#include "ui/widgets/KLButtonStrip.h"
#include "ui/widgets/ElidedLabel.h"
#include "ui/widgets/KLCustomizedButton.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <cmath>

using namespace wp::ui;
using namespace wp::ui::tiletoolbar;

namespace {

const QColor kStatusTextColour = QColor::fromRgbF(1.0f, 0.5f, 0.11f, 0.9f);
const QColor kDefaultBorderColour = QColor::fromRgbF(0.47f, 0.53f, 0.6f, 1.0f);
constexpr int kStatusFontStart = 24;

KLCameraCommands::Move moveOf(qint64 tag)
{
    using Move = KLCameraCommands::Move;
    switch (tag) {
    case PtzUp: return Move::Up;
    case PtzDown: return Move::Down;
    case PtzLeft: return Move::Left;
    case PtzRight: return Move::Right;
    case PtzFar: return Move::Far;
    default: return Move::Near;
    }
}

const QString kChecked = QStringLiteral("checked_ok.png");
const QString kUnchecked = QStringLiteral("checkbox.png");
const QString kSuspended = QStringLiteral("checked.png");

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

KLVideoViewController::KLVideoViewController(const Rect &frame, qint64 channelIndex,
                                             std::shared_ptr<KLNVRServer> server, bool isMonitorWindow,
                                             KLDataService &service, QWidget *container)
    : mainServer_(std::move(server)), channelIndex_(channelIndex), windowIndex_(channelIndex),
      bIsMonitorWindow_(isMonitorWindow), cameraCommands_(service, mainServer_, channelIndex)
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
    menus_ = std::make_unique<KLTileMenus>(*this, view_);
    toolbar_ = std::make_unique<KLTileToolbar>(floating_view_, this);
    updateChannelCapibility();
    initFloatingBtns();
    adjustPositionOfFloatingBtns();
    initPtzBtns();
    initButtonMenus();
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
    stopWatchingPointer();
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

    cameraName_lb_ = makeLabel<ElidedLabel>(root, 14, Qt::AlignLeft, Qt::white);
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
    connect(cameraStatusView_, &KLCameraStatusView::iconsChanged, this, &KLVideoViewController::layoutCameraName);
    layoutCameraName();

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
    if (watched == view_) {
        switch (event->type()) {
        case QEvent::Resize: viewIsResizing(); break;
        case QEvent::Enter: mouseEntered(); break;
        case QEvent::Leave:
            mouseExited(toBottomLeft(QPointF(view_->mapFromGlobal(QCursor::pos())), view_->height()));
            break;
        default: break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void KLVideoViewController::viewIsResizing()
{
    const double W = view_->width(), H = view_->height();
    setFrame(background_view_, {0, 0, W, H});
    placePictureView(redAlarmViewUp_->isHidden() ? Rect{2, 2, W - 4, H - 27} : Rect{12, 12, W - 24, H - 47});
    setFrame(osd_view_, {0, 0, W, H - 50});
    const float oldWidth = float(osdLabelWidth_);
    setFrame(osd_lb_, {W * 0.25, H - 90, W * 0.5, 40});
    osdLabelWidth_ = W * 0.5;
    if (std::abs(float(osdLabelWidth_) - oldWidth) >= 2.0f)
        updateFontSize();
    setFrame(cameraStatusView_, {0, H - 20, W, 20});
    layoutCameraName();
    adjustPositionOfFloatingBtns();
    setFrame(streamInfo_lb_, {0, H - 90, 120, 60});
    layoutAlarmBars(W, H);
    // Its frame stays where it was made (measured from the bottom).
    setFrame(notSupportWarming_, notSupportWarmingFrame_);
}

void KLVideoViewController::placePictureView(const Rect &frame)
{
    setFrame(video_view_, frame);
    setFrame(ptz_view_, {0, 0, double(video_view_->width()), double(video_view_->height())});
    if (ptzOverlay_)
        ptzOverlay_->layoutButtons();
    requestOutputSize();
}

void KLVideoViewController::requestOutputSize()
{
    if (!m_manager_)
        return;
    // Zoom cuts, and a snapshot keeps, camera pixels: both need the picture
    // whole. Otherwise the size it is drawn at, once the camera's size is
    // known (until then the request stays as it is; a new stream starts whole).
    QSize wanted;
    if (!zoom_.isZoomed() && !snapshotPending_) {
        if (shownPictureSize_.isEmpty())
            return;
        const Rect shown = pictureRectangle(pictureViewSize(), shownPictureSize());
        const double scale = video_view_->devicePixelRatioF();
        wanted = QSize(int(std::lround(shown.width * scale)), int(std::lround(shown.height * scale)));
    }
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
                                                           streamWantsAudio(), currentStreamID_);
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
    updateCameraName();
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

bool KLVideoViewController::streamWantsAudio() const
{
    return bIsAudioSupported_ && mainChannel_->mAudioAuthorization();
}

bool KLVideoViewController::channelIsSetUp() const
{
    return mainChannel_ && mainChannel_->isSettingAble();
}

void KLVideoViewController::updateFloatingBtns()
{
    updateChannelCapibility();
    rebuildToolbar();
}

void KLVideoViewController::updateChannelCapibility()
{
    // Any change of the channel may have renamed it (a camera that went takes
    // its name along); the tile shows what the channel trees show.
    updateCameraName();
    const bool setUp = channelIsSetUp();
    const auto capability = mainChannel_ ? mainChannel_->mCapability() : nullptr;
    const bool ptz = capability && capability->ptz();
    const PTZCapbility flags = mainChannel_ ? mainChannel_->mPTZCapbility() : PTZCapbility{};
    bIsAudioSupported_ = setUp && capability && capability->audio();
    // A stream made before the capabilities arrived (every tile shown at
    // login) asks for audio from now on.
    if (m_manager_)
        m_manager_->EnableAudio(streamWantsAudio());
    nManualRecordingState_ = setUp ? mainChannel_->mManualRecordingStatus() : 0;
    bIsPTZSupported_ = setUp && ptz;
    bIsPresetSupported_ = ptz && flags.preset;
    if (bIsPresetSupported_)
        initPresetItems();

    // The running stream keeps its mark while the channel still offers it;
    // a stream that went away gives way to the first one.
    const qsizetype streamCount = mainChannel_ ? mainChannel_->mArrayStreamInfo().size() : 0;
    if (currentStreamID_ != 0 && currentStreamID_ >= streamCount)
        switchToStream(0, false);
    bIsMultiStreamSupported_ = setUp && mainChannel_->hasMultiStream();
    if (bIsMultiStreamSupported_)
        initStreamItems();

    zoom_.updateClickGoCapability(setUp, ptz && flags.setPose);
    initButtonMenus();
}

void KLVideoViewController::initFloatingBtns()
{
    zoom_.clear();
    rebuildToolbar();
}

void KLVideoViewController::rebuildToolbar()
{
    const bool setUp = channelIsSetUp();
    Conditions conditions;
    conditions.monitor = bIsMonitorWindow_;
    conditions.setUp = setUp;
    conditions.audioSupported = bIsAudioSupported_;
    conditions.manualRecordingState = nManualRecordingState_;
    conditions.orvo = mainServer_ && mainServer_->isOrvo();
    conditions.ptzSupported = bIsPTZSupported_;
    conditions.presetSupported = bIsPresetSupported_;
    conditions.presetCount = presetArray_.size();
    Composition composition = composeToolbar(conditions);
    applyZoomButtonRule(composition.tags, composition.cropBtnBeginIndex, setUp,
                        std::int64_t(zoom_.cropRectHistoricalArray().size()), zoom_.currentCropIndex());
    toolbar_->setCropBtnBeginIndex(composition.cropBtnBeginIndex);
    toolbar_->setButtons({composition.tags.begin(), composition.tags.end()});
    if (KLCustomizedButton *recording = toolbar_->existingButton(ManualRecord))
        recording->changeButtonStateTo(nManualRecordingState_ == 3 ? buttonstrip::Selected : buttonstrip::Normal);
    adjustPositionOfFloatingBtns();
}

void KLVideoViewController::updateFloatingCropBtns()
{
    const std::vector<qint64> shown = toolbar_->tags();
    std::vector<std::int64_t> tags(shown.begin(), shown.end());
    applyZoomButtonRule(tags, toolbar_->cropBtnBeginIndex(), channelIsSetUp(),
                        std::int64_t(zoom_.cropRectHistoricalArray().size()), zoom_.currentCropIndex());
    toolbar_->setButtons({tags.begin(), tags.end()});
    adjustPositionOfFloatingBtns();
}

void KLVideoViewController::adjustPositionOfFloatingBtns()
{
    if (toolbar_ && view_)
        toolbar_->adjustPositionOfFloatingBtns(view_->width());
}

void KLVideoViewController::initPtzBtns()
{
    const bool focus = mainChannel_ && mainChannel_->mPTZCapbility().focus;
    ptzOverlay_ = std::make_unique<KLPtzOverlay>(ptz_view_, this, focus);
}

void KLVideoViewController::initButtonMenus()
{
    menus_->initButtonMenus(zoom_.bIsClickGoSupported(), bIsMultiStreamSupported_);
    showClickGoState();
    menus_->checkMark(KLTileMenus::ShowStreamInfoRow)->setImageName(bShowStreamInfo_ ? kChecked : kUnchecked);
}

void KLVideoViewController::initPresetItems()
{
    presetArray_ = mainChannel_ ? mainChannel_->mArrayPreset() : QStringList();
    menus_->initPresetItems(presetArray_);
}

void KLVideoViewController::initStreamItems()
{
    streamArray_ = mainChannel_ ? mainChannel_->mArrayStreamInfo() : QList<std::shared_ptr<KLStreamInformation>>();
    QStringList titles;
    for (const auto &stream : streamArray_)
        titles << QStringLiteral("%1 [%2]").arg(KLStreamInformation::stringDisplayResolution(stream->mResolution()),
                                                KLStreamInformation::fourcccodeName(stream->mFCC()));
    menus_->initStreamItems(titles, currentStreamID_);
}

void KLVideoViewController::updateCheckedState()
{
    menus_->updateCheckedState(currentStreamID_);
}

// ---- toolbar show and hide

void KLVideoViewController::mouseEntered()
{
    stopWatchingPointer();
    if (ptzOverlay_->isShown() || !toolbar_->isHidden())
        return;
    if (bSkipOnce_) {
        bSkipOnce_ = false;
        return;
    }
    toolbar_->showAnimated();
}

void KLVideoViewController::mouseExited(Point exitPoint)
{
    if (ptzOverlay_->isShown() || toolbar_->isHidden())
        return;
    // Measured in the tile itself, so the check holds wherever the tile sits
    // (any divider position, full screen).
    const double W = view_->width(), H = view_->height();
    if (exitPoint.x > 0 && exitPoint.x < W && exitPoint.y > 0 && exitPoint.y < H) {
        // Still over the tile (a popover took the pointer): the enter that
        // follows is not a new one.
        bSkipOnce_ = true;
        watchPointer();
        return;
    }
    bSkipOnce_ = false;
    toolbar_->hideAnimated();
}

void KLVideoViewController::watchPointer()
{
    if (!pointerWatch_) {
        pointerWatch_ = new QTimer(this);
        // Often enough that the toolbar seems to go with the pointer.
        pointerWatch_->setInterval(std::chrono::milliseconds(150));
        connect(pointerWatch_, &QTimer::timeout, this, &KLVideoViewController::pointerWatchFired);
    }
    pointerWatch_->start();
}

void KLVideoViewController::stopWatchingPointer()
{
    if (pointerWatch_)
        pointerWatch_->stop();
}

void KLVideoViewController::pointerWatchFired()
{
    if (ptzOverlay_->isShown() || toolbar_->isHidden()) {
        stopWatchingPointer();
        return;
    }
    // A popover of the tile hangs from its toolbar: both stay together.
    if (menus_->isAnyShown() || isPointerOverTile())
        return;
    stopWatchingPointer();
    bSkipOnce_ = false;
    toolbar_->hideAnimated();
}

bool KLVideoViewController::isPointerOverTile() const
{
    // The widget under the pointer, so a window over the tile hides it.
    const QWidget *under = QApplication::widgetAt(QCursor::pos());
    return under && (under == view_ || view_->isAncestorOf(under));
}

void KLVideoViewController::showPtzOverlay(bool shown)
{
    if (shown)
        toolbar_->hideNow();
    ptzOverlay_->setShown(shown);
    if (!shown)
        toolbar_->showNow();
}

// ---- dispatcher

void KLVideoViewController::customBtnClickedInside(KLCustomizedButton *sender)
{
    if (!sender)
        return;
    if (viewControllerDelegate_)
        viewControllerDelegate_->userChangedSelection(windowIndex_, filteredIndex_);
    const qint64 tag = sender->tag();
    switch (tag) {
    case ManualRecord:
        // Shown at once; the next status report corrects it.
        if (nManualRecordingState_ == 3) {
            cameraCommands_.setManualRecording(false);
            sender->changeButtonStateTo(buttonstrip::Normal);
        } else {
            cameraCommands_.setManualRecording(true);
            sender->changeButtonStateTo(buttonstrip::Selected);
        }
        break;
    case Audio: changeAudioEnableStatus(); break;
    case SnapShot: popupSnapshotWindow(); break;
    case DigitalZoom: switchDigitalZoom(); break;
    case InstantPlayback: popupInstantPlaybackWindow(); break;
    case CameraConfig: menus_->toggle(KLTileMenus::CameraConfigure, sender); break;
    case CameraInfo: menus_->toggle(KLTileMenus::CameraInformation, sender); break;
    case Ptz: menus_->toggle(KLTileMenus::PtzControl, sender); break;
    case Preset: menus_->toggle(KLTileMenus::Presets, sender); break;
    case PtzUp:
    case PtzDown:
    case PtzLeft:
    case PtzRight:
    case PtzFar:
    case PtzNear: {
        cameraCommands_.move(moveOf(tag), mainChannel_ && mainChannel_->mPTZCapbility().continuousMove);
        break;
    }
    case PtzClose: showPtzOverlay(false); break;
    case ClearZoom:
        zoom_.clear();
        zoomChanged();
        break;
    case UndoZoom:
        zoom_.undo();
        zoomChanged();
        break;
    case RedoZoom:
        zoom_.redo();
        zoomChanged();
        break;
    default: break;
    }
}

void KLVideoViewController::changeAudioEnableStatus()
{
    bAudioEnable_ = !bAudioEnable_;
    if (bIsMonitorWindow_) {
        // Switched on, the stream must carry audio (opened again when it
        // does not); switched off, the tile drops the frames and the stream
        // stays as it is, ready for the next switch.
        if (bAudioEnable_ && m_manager_)
            m_manager_->EnableAudio(streamWantsAudio());
        KLLogDebug(wpUi(), bAudioEnable_ ? QStringLiteral("==== AudioEnable ===") : QStringLiteral("==== AudioDisable ==="));
    } else if (viewControllerDelegate_) {
        viewControllerDelegate_->changePlaybackAudioStatus(bAudioEnable_);
    }
}

void KLVideoViewController::popupSnapshotWindow()
{
    if (!getFrame_ || !viewControllerDelegate_)
        return;
    // Only a picture on the screen is taken: a request while the stream is
    // down would otherwise wait for a later stream, long after the click.
    if (bIsMonitorWindow_ && video_view_->image().isNull())
        return;
    // A live tile draws pictures at the size it shows them; the snapshot
    // takes the next one at the camera's size.
    if (m_manager_ && bIsMonitorWindow_ && !pictureAtFullSize_) {
        snapshotPending_ = true;
        requestOutputSize();
        return;
    }
    viewControllerDelegate_->popupSnapshotWindow(video_view_->image());
}

void KLVideoViewController::popupInstantPlaybackWindow()
{
    if (getFrame_ && viewControllerDelegate_)
        viewControllerDelegate_->popupPlaybackWindow(mainServer_, mainChannel_);
}

// ---- menu rows

void KLVideoViewController::cameraConfigureMenuItemClicked()
{
    menus_->close(KLTileMenus::CameraConfigure);
    cameraCommands_.configureCamera();
}

void KLVideoViewController::removeMenuItemClicked()
{
    menus_->close(KLTileMenus::CameraConfigure);
    cameraCommands_.askToRemoveCamera();
}

void KLVideoViewController::propertiesMenuItemClicked()
{
    menus_->toggle(KLTileMenus::Streams, menus_->row(KLTileMenus::PropertyRow));
}

void KLVideoViewController::showStreamInfoMenuItemClicked()
{
    menus_->close(KLTileMenus::CameraInformation);
    setBShowStreamInfo(!bShowStreamInfo_);
    menus_->checkMark(KLTileMenus::ShowStreamInfoRow)->setImageName(bShowStreamInfo_ ? kChecked : kUnchecked);
}

void KLVideoViewController::connectToCameraHomepageMenuItemClicked()
{
    menus_->close(KLTileMenus::CameraInformation);
    if (!mainChannel_ || !viewControllerDelegate_)
        return;
    viewControllerDelegate_->popupIPCAMHomePageWindow(
        QStringLiteral("http://%1:%2").arg(mainChannel_->mIPAddress()).arg(mainChannel_->mnPort()));
}

void KLVideoViewController::clickGoMenuItemClicked()
{
    if (zoom_.bClickGoEnable()) {
        zoom_.setBClickGoEnable(false);
    } else {
        if (zoom_.bIsCropEnable())
            forceDisableCropMode();
        zoom_.setBClickGoEnable(true);
    }
    showClickGoState();
    menus_->close(KLTileMenus::Tracking);
    menus_->close(KLTileMenus::PtzControl);
}

void KLVideoViewController::ptzControlPanelMenuItemClicked()
{
    menus_->close(KLTileMenus::Tracking);
    menus_->close(KLTileMenus::PtzControl);
    showPtzOverlay(true);
}

void KLVideoViewController::trackingMenuItemClicked()
{
    menus_->toggle(KLTileMenus::Tracking, menus_->row(KLTileMenus::TrackingRow));
}

void KLVideoViewController::trackSettingMenuItemClicked()
{
    menus_->close(KLTileMenus::Tracking);
    menus_->close(KLTileMenus::PtzControl);
}

void KLVideoViewController::enableTrackingMenuItemClicked()
{
    menus_->close(KLTileMenus::Tracking);
    menus_->close(KLTileMenus::PtzControl);
}

void KLVideoViewController::presetSelected(qint64 tag)
{
    cameraCommands_.goToPreset(tag);
    menus_->close(KLTileMenus::Presets);
}

void KLVideoViewController::streamSelected(qint64 tag)
{
    if (tag != currentStreamID_) {
        switchToStream(tag, true);
        updateCheckedState();
    }
    menus_->close(KLTileMenus::Streams);
    menus_->close(KLTileMenus::CameraInformation);
}

void KLVideoViewController::switchToStream(qint64 position, bool restart)
{
    currentStreamID_ = position;
    if (!b_Init_)
        return;
    const bool wasStarted = isStarted_;
    stopManager();
    b_Init_ = false;
    if ((restart || wasStarted) && channelCondition() == ChannelCondition::Ready)
        startManager();
}

// ---- digital zoom and click-and-go

Point KLVideoViewController::toPictureView(Point point) const
{
    const Rect frame = frameOf(video_view_);
    return {point.x - frame.x, point.y - frame.y};
}

Size KLVideoViewController::pictureViewSize() const
{
    return {double(video_view_->width()), double(video_view_->height())};
}

Size KLVideoViewController::shownPictureSize() const
{
    return {double(shownPictureSize_.width()), double(shownPictureSize_.height())};
}

qint64 KLVideoViewController::getMouseAction(Point point) const
{
    return zoom_.getMouseAction(toPictureView(point), pictureViewSize(), shownPictureSize());
}

Rect KLVideoViewController::pictureRectInTile() const
{
    const Size picture = shownPictureSize();
    if (picture.isEmpty())
        return {};
    Rect rect = pictureRectangle(pictureViewSize(), zoom_.pointerSourceSize(picture));
    const Rect frame = frameOf(video_view_);
    rect.x += frame.x;
    rect.y += frame.y;
    return rect;
}

void KLVideoViewController::drawCropFrame(const Rect &rect)
{
    if (!zoom_.bIsCropEnable())
        return;
    setFrame(cropFrameView_, rect);
    cropFrameView_->show();
}

void KLVideoViewController::hideCropFrame()
{
    cropFrameView_->hide();
}

void KLVideoViewController::updateCropRect(const Rect &rect)
{
    const Point origin = toPictureView({rect.x, rect.y});
    if (!zoom_.updateCropRect({origin.x, origin.y, rect.width, rect.height}, pictureViewSize(),
                              shownPictureSize()))
        return;
    const Rect crop = zoom_.cropSourceRect();
    KLLogDebug(wpUiInput(), QStringLiteral("[CROP] tile %1 zooms to (%2, %3, %4, %5)")
              .arg(windowIndex_)
              .arg(crop.x)
              .arg(crop.y)
              .arg(crop.width)
              .arg(crop.height));
    zoomChanged();
}

void KLVideoViewController::zoomChanged()
{
    updateFloatingCropBtns();
    requestOutputSize();
    // Live tiles cut the next picture; the playback tile may wait long for one.
    if (!bIsMonitorWindow_ && !latestPlaybackImg_.isNull())
        setVideoViewImage(latestPlaybackImg_);
}

void KLVideoViewController::switchDigitalZoom()
{
    showClickGoChange(zoom_.switchZoom());
    if (zoom_.bIsCropEnable() && viewControllerDelegate_)
        viewControllerDelegate_->cropModeEnabledNotify();
    followZoomIcon();
}

void KLVideoViewController::forceDisableCropMode()
{
    const auto change = zoom_.forceDisable();
    cropFrameView_->hide();
    // Until the next picture; it is no picture to measure against.
    video_view_->setImage(UiImageLibrary::image(QStringLiteral("screen")));
    shownPictureSize_ = QSize();
    updateFloatingCropBtns();
    if (KLCustomizedButton *button = toolbar_->existingButton(DigitalZoom))
        button->changeButtonStateTo(buttonstrip::Normal);
    showClickGoChange(change);
    followZoomIcon();
}

void KLVideoViewController::showClickGoChange(KLDigitalZoomModel::ClickGoChange change)
{
    if (change == KLDigitalZoomModel::ClickGoChange::None)
        return;
    showClickGoState();
}

void KLVideoViewController::showClickGoState()
{
    KLCheckMarkView *check = menus_->checkMark(KLTileMenus::ClickGoRow);
    if (zoom_.bTempDisableClickGo())
        check->setImageName(kSuspended);
    else
        check->setImageName(zoom_.bClickGoEnable() ? kChecked : kUnchecked);
}

void KLVideoViewController::followZoomIcon()
{
    const quint8 zoomOn = zoom_.bIsCropEnable() ? 1 : 0;
    if (cameraStatusView_->bDigitalZoom() == zoomOn)
        return;
    cameraStatusView_->setBDigitalZoom(zoomOn);
    cameraStatusView_->update();
}

void KLVideoViewController::clickGoToPosition(Point point)
{
    if (!bIsSelectedWindow_)
        return;
    const auto target = zoom_.clickGoTarget(toPictureView(point), pictureViewSize(), shownPictureSize());
    if (target)
        cameraCommands_.clickAndGo(target->x, target->y);
}

void KLVideoViewController::requestConnectStatusChanged(StreamConnectStatus status)
{
    if (!bIsMonitorWindow_)
        return;
    const ChannelCondition condition = channelCondition();
    if (condition == ChannelCondition::NotSetUp) {
        setStatusText(tr("No Settings"));
        clearPicture();
    } else if (condition == ChannelCondition::NoPermission) {
        // The stream's own reports (its stop among them) follow the withdrawal
        // of the right; they must not hide why it stopped.
        setStatusText(tr("No Permission"));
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
    const QSize cameraSize(int(imageInfo.dwWidth), int(imageInfo.dwHeight));
    pictureAtFullSize_ = cameraSize.isEmpty() || picture.size() == cameraSize;
    setVideoViewImage(picture, cameraSize);
    if (snapshotPending_ && pictureAtFullSize_) {
        snapshotPending_ = false;
        if (viewControllerDelegate_)
            viewControllerDelegate_->popupSnapshotWindow(video_view_->image());
    }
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
    if (picture.isNull()) {
        clearPicture();
        return;
    }
    shownPictureSize_ = sourceSize.isEmpty() ? picture.size() : sourceSize;
    if (!zoom_.isZoomed()) {
        video_view_->setImage(picture, sourceSize);
        return;
    }
    // Zoom rectangles are measured in the picture of the history's first
    // entry; a picture of another size is cut at the same place.
    const Rect crop = zoom_.cropSourceRect();
    const auto &history = zoom_.cropRectHistoricalArray();
    const Size whole = history.empty() ? shownPictureSize() : history.front().size();
    video_view_->setImage(cutPicture(picture, crop, whole), QSize(int(crop.width), int(crop.height)));
}

void KLVideoViewController::clearPicture()
{
    video_view_->setImage(QImage());
    shownPictureSize_ = QSize();
    // A snapshot asked of the picture that went is not taken from a later
    // stream, however the stream ended.
    snapshotPending_ = false;
}

void KLVideoViewController::setStatusText(const QString &text)
{
    osd_lb_->setText(text);
}

QString KLVideoViewController::cameraNameText() const
{
    return cameraName_lb_->text();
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

void KLVideoViewController::layoutCameraName()
{
    // The name ends before the status icons, cut short where it would run under them.
    constexpr double kLeft = 5, kGapToIcons = 4;
    const double right = cameraStatusView_ ? cameraStatusView_->iconsLeftEdge() - kGapToIcons : view_->width();
    setFrame(cameraName_lb_, {kLeft, double(view_->height()) - 23, std::max(0.0, right - kLeft), 20});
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
    updateFloatingBtns();
}

void KLVideoViewController::updateView(const QImage &picture)
{
    getFrame_ = true;
    setVideoViewImage(picture);
    if (!bIsMonitorWindow_)
        latestPlaybackImg_ = picture;
}

void KLVideoViewController::showPlaybackStatus(const QString &text)
{
    setStatusText(text);
    updateFontSize();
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
    placePictureView({12, 12, W - 24, H - 47});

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
    placePictureView({2, 2, W - 4, H - 27});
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
