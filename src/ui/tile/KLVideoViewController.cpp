/*
 * Drives one video tile: it owns the tile view, the toolbar, the menus, the PTZ overlay and, for
 * monitor windows only, a live controller that runs the stream. Capability flags are read from the
 * shown channel record in updateChannelCapibility, and rebuildToolbar turns them into a toolbar
 * through composeToolbar and applyZoomButtonRule. Zoom changes alone re-run only the zoom-button
 * rule on the tags already shown. Toolbar and menu clicks come back through customBtnClickedInside
 * and the menu-row handlers, which send camera commands, change the shared digital-zoom model, or
 * call the delegate. Record changes are followed for shownChannelIndex_ only, and every connection
 * and the stream are released when the view is destroyed or the controller is.
 */
#include "ui/tile/KLVideoViewController.h"

#include "ui/common/ChannelRecordChanges.h"
#include "ui/common/QtCoordinates.h"
#include "service/core/KLLog.h"
#include "ui/common/UiLog.h"
#include "service/records/KLNVRChannel.h"
#include "service/records/KLNVRChannelCapability.h"
#include "service/records/KLNVRServer.h"
#include "service/records/KLStreamInformation.h"
#include "ui/tile/KLCameraStatusView.h"
#include "ui/tile/KLCropFrame.h"
#include "ui/tile/KLLiveTileController.h"
#include "ui/tile/KLPictureRect.h"
#include "ui/tile/KLPictureView.h"
#include "ui/tile/KLPtzOverlay.h"
#include "ui/tile/KLTileMenus.h"
#include "ui/tile/KLTileToolbar.h"
#include "ui/tile/KLTileToolbarPlan.h"
#include "ui/tile/KLTileView.h"
#include "ui/widgets/KLButtonStrip.h"
#include "ui/widgets/KLCustomizedButton.h"

#include <QApplication>
#include <QCursor>
#include <QTimer>

#include <utility>

using namespace wp::ui;
using namespace wp::ui::tiletoolbar;

namespace {

// Only the six PTZ move tags reach this from the dispatcher; any other tag maps to Near.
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

// Check-mark images for menu rows; the third one marks click-and-go as temporarily suspended.
const QString kChecked = QStringLiteral("checked_ok.png");
const QString kUnchecked = QStringLiteral("checkbox.png");
const QString kSuspended = QStringLiteral("checked.png");

} // namespace

KLVideoViewController::KLVideoViewController(const Rect &frame, qint64 channelIndex,
                                             std::shared_ptr<KLNVRServer> server, bool isMonitorWindow,
                                             KLDataService &service, QWidget *container)
    : mainServer_(std::move(server)), channelIndex_(channelIndex), shownChannelIndex_(channelIndex),
      windowIndex_(channelIndex), bIsMonitorWindow_(isMonitorWindow),
      cameraCommands_(service, mainServer_, channelIndex)
{
    // Null when there is no server. Every later use of mainChannel_ checks it, or relies on
    // channelIsSetUp, which does.
    mainChannel_ = mainServer_ ? mainServer_->channelAt(channelIndex) : nullptr;
    // The tile view keeps a reference to zoom_, so both the view and the live controller read the
    // same zoom state this controller changes.
    tileView_ = std::make_unique<KLTileView>(frame, channelIndex, mainServer_, bIsMonitorWindow_, zoom_, container);
    tileView_->backgroundView()->setViewControllerDelegate(this);
    updateCameraName();
    QWidget *view = tileView_->view();
    if (bIsMonitorWindow_) {
        KLLiveTileHost &host = *this;
        // Made only for monitor windows. Every live call below is guarded on it, and with no live
        // controller the tile acts as a playback tile.
        liveController_ = std::make_unique<KLLiveTileController>(*tileView_, zoom_, host, mainServer_, mainChannel_,
                                                                 channelIndex_);
    }
    menus_ = std::make_unique<KLTileMenus>(*this, view);
    toolbar_ = std::make_unique<KLTileToolbar>(tileView_->floatingView(), this);
    // Needs menus_, because it ends in initButtonMenus; and it must run before the toolbar is
    // built, because the toolbar reads the flags it sets.
    updateChannelCapibility();
    // Clears the zoom model, so a new tile starts unzoomed with the digital-zoom button in place.
    initFloatingBtns();
    adjustPositionOfFloatingBtns();
    initPtzBtns();
    initButtonMenus();
    connect(tileView_.get(), &KLTileView::resized, this, &KLVideoViewController::adjustPositionOfFloatingBtns);
    connect(tileView_.get(), &KLTileView::picturePlaced, this, &KLVideoViewController::picturePlaced);
    connect(tileView_.get(), &KLTileView::pointerEntered, this, &KLVideoViewController::mouseEntered);
    connect(tileView_.get(), &KLTileView::pointerExited, this, &KLVideoViewController::mouseExited);
    // A view taken down with its container first leaves nothing behind that
    // could still call into it.
    connect(view, &QObject::destroyed, this, [this] { releaseStreamAndObservers(); });
}

// Releases connections and the stream first. The live controller goes before the tile view because
// it holds a reference to it. The destroyed connection is cut so that deleting the view does not
// run releaseStreamAndObservers a second time.
KLVideoViewController::~KLVideoViewController()
{
    releaseStreamAndObservers();
    liveController_.reset();
    if (QWidget *view = tileView_->view())
        disconnect(view, nullptr, this, nullptr);
    tileView_.reset();
}

QWidget *KLVideoViewController::view() const
{
    return tileView_->view();
}

void KLVideoViewController::updateFontSize()
{
    tileView_->updateFontSize();
}

void KLVideoViewController::changeBackgroundColor(const QColor &color)
{
    tileView_->changeBackgroundColor(color);
}

void KLVideoViewController::showAlarmRedFrame()
{
    tileView_->showAlarmRedFrame();
}

KLPictureView *KLVideoViewController::video_view() const
{
    return tileView_->video_view();
}

bool KLVideoViewController::getFrame() const
{
    return tileView_->getFrame();
}

bool KLVideoViewController::bShowStreamInfo() const
{
    return tileView_->bShowStreamInfo();
}

void KLVideoViewController::setBShowStreamInfo(bool show)
{
    tileView_->setBShowStreamInfo(show);
}

QImage KLVideoViewController::latestPlaybackImg() const
{
    return tileView_->latestPlaybackImg();
}

QString KLVideoViewController::cameraNameText() const
{
    return tileView_->cameraNameText();
}

QString KLVideoViewController::statusText() const
{
    return tileView_->statusText();
}

bool KLVideoViewController::isAlarmFrameShown() const
{
    return tileView_->isAlarmFrameShown();
}

KLCameraStatusView *KLVideoViewController::cameraStatusView() const
{
    return tileView_->cameraStatusView();
}

KLLiveStreamManager *KLVideoViewController::m_manager() const
{
    // Every live-stream query answers "none" on a playback tile: null, false or 0.
    return liveController_ ? liveController_->m_manager() : nullptr;
}

bool KLVideoViewController::b_Init() const
{
    return liveController_ && liveController_->b_Init();
}

bool KLVideoViewController::isStarted() const
{
    return liveController_ && liveController_->isStarted();
}

qint64 KLVideoViewController::currentStreamID() const
{
    return liveController_ ? liveController_->currentStreamID() : 0;
}

void KLVideoViewController::releaseStreamAndObservers()
{
    // std::exchange empties the list first, so a second call has nothing left to disconnect.
    for (const QMetaObject::Connection &connection : std::exchange(changeConnections_, {}))
        disconnect(connection);
    stopWatchingPointer();
    if (liveController_)
        liveController_->releaseStream();
}

void KLVideoViewController::picturePlaced()
{
    // The overlay's buttons follow the new picture frame, and a live stream is asked for output
    // that fits it.
    if (ptzOverlay_)
        ptzOverlay_->layoutButtons();
    if (liveController_)
        liveController_->requestOutputSize();
}

void KLVideoViewController::followChanges(const ChannelRecordChanges &changes)
{
    // All four handlers compare against shownChannelIndex_, so changes to other channels are
    // ignored, and after changeChannelName the tile follows the channel it now shows.
    changeConnections_ << connect(&changes, &ChannelRecordChanges::recordChanged, this, [this](qint64 changed) {
        if (changed == shownChannelIndex_)
            updateFloatingBtns();
    });
    changeConnections_ << connect(&changes, &ChannelRecordChanges::connectionChanged, this, [this](qint64 changed) {
        if (changed == shownChannelIndex_)
            updateConnectionStatus();
    });
    // A status change may be the recorder's word on manual recording, which
    // the toolbar shows; the other states are the status icons' alone.
    changeConnections_ << connect(&changes, &ChannelRecordChanges::statusChanged, this, [this](qint64 changed) {
        if (changed == shownChannelIndex_ && recordedManualRecordingState() != nManualRecordingState_)
            updateFloatingBtns();
    });
    // A finished manual-recording command may or may not have changed the record;
    // showRecordersManualRecording decides between a rebuild and restoring the button.
    changeConnections_ << connect(&changes, &ChannelRecordChanges::manualRecordingCommandEnded, this,
                                  [this](qint64 changed) {
                                      if (changed == shownChannelIndex_)
                                          showRecordersManualRecording();
                                  });
    tileView_->cameraStatusView()->followChanges(changes);
}

void KLVideoViewController::startManager()
{
    if (liveController_)
        liveController_->startManager();
}

void KLVideoViewController::stopManager()
{
    if (liveController_)
        liveController_->stopManager();
}

void KLVideoViewController::updateConnectionStatus()
{
    updateCameraName();
    if (liveController_)
        liveController_->updateConnectionStatus();
}

bool KLVideoViewController::channelIsSetUp() const
{
    // False with no channel; everything gated on it is therefore off for an empty tile.
    return mainChannel_ && mainChannel_->isSettingAble();
}

qint64 KLVideoViewController::recordedManualRecordingState() const
{
    // 0 when the channel is not set up. Elsewhere the code treats state 3 as recording on and
    // shows the button selected only then.
    return channelIsSetUp() ? mainChannel_->mManualRecordingStatus() : 0;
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
    // PTZ needs the capability record to exist and to report it; the PTZ flags below are a
    // separate record.
    const bool ptz = capability && capability->ptz();
    const PTZCapbility flags = mainChannel_ ? mainChannel_->mPTZCapbility() : PTZCapbility{};
    bIsAudioSupported_ = setUp && capability && capability->audio();
    // A stream made before the capabilities arrived (every tile shown at
    // login) asks for audio from now on.
    if (liveController_)
        liveController_->enableAudio();
    nManualRecordingState_ = recordedManualRecordingState();
    bIsPTZSupported_ = setUp && ptz;
    // Unlike audio, PTZ and multi-stream, presets do not require the channel to be set up, only
    // PTZ and the preset flag.
    bIsPresetSupported_ = ptz && flags.preset;
    if (bIsPresetSupported_)
        initPresetItems();

    if (liveController_)
        liveController_->keepStreamChoice(mainChannel_ ? mainChannel_->mArrayStreamInfo().size() : 0);
    // Safe to dereference: setUp is true only when mainChannel_ is non-null, and && stops before
    // the call otherwise.
    bIsMultiStreamSupported_ = setUp && mainChannel_->hasMultiStream();
    if (bIsMultiStreamSupported_)
        initStreamItems();

    // Click-and-go needs both PTZ and the set-position flag. The zoom model may change its own
    // click-go state from this, so the menus are rebuilt afterwards to show it.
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
    // presetArray_ is filled only in initPresetItems, which runs only while presets are supported.
    conditions.presetCount = presetArray_.size();
    Composition composition = composeToolbar(conditions);
    // The zoom-button rule is applied to the fresh composition using the current history length
    // and position, so the history buttons appear on rebuild as well.
    applyZoomButtonRule(composition.tags, composition.cropBtnBeginIndex, setUp,
                        std::int64_t(zoom_.cropRectHistoricalArray().size()), zoom_.currentCropIndex());
    // Stored with the toolbar so that updateFloatingCropBtns can apply the rule again later
    // without composing the toolbar anew.
    toolbar_->setCropBtnBeginIndex(composition.cropBtnBeginIndex);
    toolbar_->setButtons({composition.tags.begin(), composition.tags.end()});
    // Rebuilt buttons start unselected, so the recording state is put back on them.
    showManualRecordingState(nManualRecordingState_ == 3);
    adjustPositionOfFloatingBtns();
}

void KLVideoViewController::showRecordersManualRecording()
{
    // A differing state rebuilds the whole toolbar, which also records the new state. An unchanged
    // one only restores the button, which may still show the state asked for by the click.
    if (recordedManualRecordingState() != nManualRecordingState_)
        updateFloatingBtns();
    else
        showManualRecordingState(nManualRecordingState_ == 3);
}

void KLVideoViewController::showManualRecordingState(bool on)
{
    // Nothing happens when the toolbar has no recording button, for example when the composition
    // left it out.
    if (KLCustomizedButton *recording = toolbar_->existingButton(ManualRecord))
        recording->changeButtonStateTo(on ? buttonstrip::Selected : buttonstrip::Normal);
}

void KLVideoViewController::updateFloatingCropBtns()
{
    const std::vector<qint64> shown = toolbar_->tags();
    std::vector<std::int64_t> tags(shown.begin(), shown.end());
    // Works on the tags shown now, so only the zoom buttons change and the rest of the toolbar
    // stays as composed.
    applyZoomButtonRule(tags, toolbar_->cropBtnBeginIndex(), channelIsSetUp(),
                        std::int64_t(zoom_.cropRectHistoricalArray().size()), zoom_.currentCropIndex());
    toolbar_->setButtons({tags.begin(), tags.end()});
    adjustPositionOfFloatingBtns();
}

void KLVideoViewController::adjustPositionOfFloatingBtns()
{
    // Guards cover the time before the toolbar exists (a resize during construction) and the time
    // after the view is gone.
    if (toolbar_ && view())
        toolbar_->adjustPositionOfFloatingBtns(view()->width());
}

void KLVideoViewController::initPtzBtns()
{
    const bool focus = mainChannel_ && mainChannel_->mPTZCapbility().focus;
    // The overlay is given whether the channel reports focus control.
    ptzOverlay_ = std::make_unique<KLPtzOverlay>(tileView_->ptzView(), this, focus);
}

void KLVideoViewController::initButtonMenus()
{
    // Rebuilds the menus, then marks the click-go and stream-information rows, which a rebuild
    // does not keep.
    menus_->initButtonMenus(zoom_.bIsClickGoSupported(), bIsMultiStreamSupported_);
    showClickGoState();
    showStreamInfoCheck();
}

void KLVideoViewController::showStreamInfoCheck()
{
    const bool shown = tileView_->bShowStreamInfo();
    menus_->checkMark(KLTileMenus::ShowStreamInfoRow)->setImageName(shown ? kChecked : kUnchecked);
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
    menus_->initStreamItems(titles, currentStreamID());
}

void KLVideoViewController::updateCheckedState()
{
    menus_->updateCheckedState(currentStreamID());
}

// ---- toolbar show and hide

void KLVideoViewController::mouseEntered()
{
    // Any enter ends a pending pointer watch. The toolbar does not come back while the PTZ overlay
    // has the tile or while it is already shown.
    stopWatchingPointer();
    if (ptzOverlay_->isShown() || !toolbar_->isHidden())
        return;
    // Set when the pointer left onto a popover while still over the tile, so this enter is the
    // return from that popover, not a new arrival.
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
    const double W = view()->width(), H = view()->height();
    // Strict bounds, so a point on the edge counts as gone. Example for a 400 by 300 tile: (200,
    // 150) starts the watch, and (0, 150) hides the toolbar.
    if (exitPoint.x > 0 && exitPoint.x < W && exitPoint.y > 0 && exitPoint.y < H) {
        // Still over the tile (a popover took the pointer): the enter that
        // follows is not a new one.
        bSkipOnce_ = true;
        // The pointer may leave the popover anywhere, so polling decides when the toolbar goes.
        watchPointer();
        return;
    }
    bSkipOnce_ = false;
    toolbar_->hideAnimated();
}

void KLVideoViewController::watchPointer()
{
    if (!pointerWatch_) {
        // Made once and reused; it repeats until stopWatchingPointer or pointerWatchFired stops
        // it.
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
    // The watch is useless once the overlay took over or the toolbar is gone.
    if (ptzOverlay_->isShown() || toolbar_->isHidden()) {
        stopWatchingPointer();
        return;
    }
    // A popover of the tile hangs from its toolbar: both stay together.
    if (menus_->isAnyShown() || isPointerOverTile())
        return;
    stopWatchingPointer();
    // The toolbar goes away here, so the next enter must show it again.
    bSkipOnce_ = false;
    toolbar_->hideAnimated();
}

bool KLVideoViewController::isPointerOverTile() const
{
    // The widget under the pointer, so a window over the tile hides it.
    const QWidget *under = QApplication::widgetAt(QCursor::pos());
    // The view itself or any of its descendants counts as the tile.
    return under && (under == view() || view()->isAncestorOf(under));
}

void KLVideoViewController::showPtzOverlay(bool shown)
{
    // The toolbar goes before the overlay appears and returns only after it is hidden, so the two
    // never show at once.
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
    // The delegate is told first, so the tile is selected before the button acts.
    if (viewControllerDelegate_)
        viewControllerDelegate_->userChangedSelection(windowIndex_, filteredIndex_);
    const qint64 tag = sender->tag();
    switch (tag) {
    case ManualRecord: {
        // The button shows the state asked for until the command has run its
        // course; the channel's state changes only with the recorder's word.
        const bool start = nManualRecordingState_ != 3;
        cameraCommands_.setManualRecording(start);
        showManualRecordingState(start);
        break;
    }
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
        // Whether to move continuously comes from the channel's PTZ flags, and is false with no
        // channel.
        cameraCommands_.move(moveOf(tag), mainChannel_ && mainChannel_->mPTZCapbility().continuousMove);
        break;
    }
    case PtzClose: showPtzOverlay(false); break;
    // Each history step is followed by zoomChanged, which updates the history buttons and the
    // picture.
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
    // A live tile sends its audio to the delegate only while the flag is on, see liveAudioArrived.
    // A playback tile hands the switch to the delegate, and with neither only the flag flips.
    if (liveController_) {
        // Switched on, the stream must carry audio (opened again when it
        // does not); switched off, the tile drops the frames and the stream
        // stays as it is, ready for the next switch.
        if (bAudioEnable_)
            liveController_->enableAudio();
        KLLogDebug(wpUi(), bAudioEnable_ ? QStringLiteral("==== AudioEnable ===") : QStringLiteral("==== AudioDisable ==="));
    } else if (viewControllerDelegate_) {
        viewControllerDelegate_->changePlaybackAudioStatus(bAudioEnable_);
    }
}

void KLVideoViewController::popupSnapshotWindow()
{
    // Nothing is done until a picture has been shown, nor without a delegate.
    if (!tileView_->getFrame() || !viewControllerDelegate_)
        return;
    // A live snapshot comes back later through liveSnapshotTaken; a playback snapshot is the
    // picture view's current image.
    if (liveController_)
        liveController_->takeSnapshot();
    else
        viewControllerDelegate_->popupSnapshotWindow(tileView_->video_view()->image());
}

void KLVideoViewController::popupInstantPlaybackWindow()
{
    if (tileView_->getFrame() && viewControllerDelegate_)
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
    tileView_->setBShowStreamInfo(!tileView_->bShowStreamInfo());
    showStreamInfoCheck();
}

void KLVideoViewController::connectToCameraHomepageMenuItemClicked()
{
    menus_->close(KLTileMenus::CameraInformation);
    if (!mainChannel_ || !viewControllerDelegate_)
        return;
    // The homepage address is built from the channel's IP address and port over plain http.
    viewControllerDelegate_->popupIPCAMHomePageWindow(
        QStringLiteral("http://%1:%2").arg(mainChannel_->mIPAddress()).arg(mainChannel_->mnPort()));
}

void KLVideoViewController::clickGoMenuItemClicked()
{
    if (zoom_.bClickGoEnable()) {
        zoom_.setBClickGoEnable(false);
    } else {
        // Enabling click-and-go first turns crop mode off, so this path never leaves both on.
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
    // Choosing the stream already playing closes the menus without switching.
    if (liveController_ && tag != liveController_->currentStreamID()) {
        liveController_->switchToStream(tag, true);
        updateCheckedState();
    }
    menus_->close(KLTileMenus::Streams);
    menus_->close(KLTileMenus::CameraInformation);
}

// ---- digital zoom and click-and-go

qint64 KLVideoViewController::getMouseAction(Point point) const
{
    // The tile point is first moved into picture-view coordinates; the zoom model then decides
    // with both sizes.
    return zoom_.getMouseAction(tileView_->toPictureView(point), tileView_->pictureViewSize(),
                                tileView_->shownPictureSize());
}

Rect KLVideoViewController::pictureRectInTile() const
{
    const Size picture = tileView_->shownPictureSize();
    // Empty while no picture with a known size is shown, for example under the placeholder.
    if (picture.isEmpty())
        return {};
    // The rectangle comes from the zoom model's pointer size fitted in the view, then is shifted
    // by the view's origin into tile coordinates. Example: a picture-view frame at (12, 12) moves
    // (20, 0) to (32, 12).
    Rect rect = pictureRectangle(tileView_->pictureViewSize(), zoom_.pointerSourceSize(picture));
    const Rect frame = tileView_->pictureViewFrame();
    rect.x += frame.x;
    rect.y += frame.y;
    return rect;
}

void KLVideoViewController::drawCropFrame(const Rect &rect)
{
    // The crop frame is drawn only while crop mode is on.
    if (!zoom_.bIsCropEnable())
        return;
    setFrame(tileView_->cropFrameView(), rect);
    tileView_->cropFrameView()->show();
}

void KLVideoViewController::hideCropFrame()
{
    tileView_->cropFrameView()->hide();
}

void KLVideoViewController::updateCropRect(const Rect &rect)
{
    // Only the origin is translated; width and height are the same in tile and picture-view
    // coordinates.
    const Point origin = tileView_->toPictureView({rect.x, rect.y});
    // When the zoom model rejects the rectangle, nothing is logged and the picture is not cut
    // again.
    if (!zoom_.updateCropRect({origin.x, origin.y, rect.width, rect.height}, tileView_->pictureViewSize(),
                              tileView_->shownPictureSize()))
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
    // The history buttons are updated before the picture, in both the live and the playback case.
    updateFloatingCropBtns();
    // Live tiles cut the next picture; the playback tile may wait long for one.
    if (liveController_)
        liveController_->requestOutputSize();
    else
        tileView_->showLatestPlaybackImage();
}

void KLVideoViewController::switchDigitalZoom()
{
    // switchZoom reports whether click-and-go changed with it; only then is its check mark
    // redrawn.
    showClickGoChange(zoom_.switchZoom());
    // The delegate is told only when this switch turned crop mode on.
    if (zoom_.bIsCropEnable() && viewControllerDelegate_)
        viewControllerDelegate_->cropModeEnabledNotify();
    followZoomIcon();
}

void KLVideoViewController::forceDisableCropMode()
{
    // The placeholder that follows leaves no picture size, so mouse and crop geometry wait for the
    // next frame.
    const auto change = zoom_.forceDisable();
    tileView_->cropFrameView()->hide();
    tileView_->showScreenPlaceholder();
    updateFloatingCropBtns();
    // Set back to Normal by hand; updateFloatingCropBtns reapplies only the zoom-button rule to
    // the existing tags.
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
    // A temporary suspension takes precedence over the enabled or disabled mark.
    if (zoom_.bTempDisableClickGo())
        check->setImageName(kSuspended);
    else
        check->setImageName(zoom_.bClickGoEnable() ? kChecked : kUnchecked);
}

void KLVideoViewController::followZoomIcon()
{
    const quint8 zoomOn = zoom_.bIsCropEnable() ? 1 : 0;
    // The status view is repainted only when the zoom icon's state actually changes.
    if (tileView_->cameraStatusView()->bDigitalZoom() == zoomOn)
        return;
    tileView_->cameraStatusView()->setBDigitalZoom(zoomOn);
    tileView_->cameraStatusView()->update();
}

void KLVideoViewController::clickGoToPosition(Point point)
{
    // Click-and-go acts only on the selected tile; when the zoom model gives no target, no command
    // is sent.
    if (!bIsSelectedWindow_)
        return;
    const auto target = zoom_.clickGoTarget(tileView_->toPictureView(point), tileView_->pictureViewSize(),
                                            tileView_->shownPictureSize());
    if (target)
        cameraCommands_.clickAndGo(target->x, target->y);
}

bool KLVideoViewController::liveAudioSupported() const
{
    return bIsAudioSupported_;
}

void KLVideoViewController::liveSnapshotTaken(const QImage &picture)
{
    if (viewControllerDelegate_)
        viewControllerDelegate_->popupSnapshotWindow(picture);
}

void KLVideoViewController::liveAudioArrived(const QByteArray &audio, const AudioInfo &audioInfo)
{
    // Audio is passed on only when the channel supports it, the user switched it on, the tile is
    // selected and a delegate exists.
    if (bIsAudioSupported_ && bAudioEnable_ && bIsSelectedWindow_ && viewControllerDelegate_)
        viewControllerDelegate_->didReceiveEncodedFrameAudio(audio, audioInfo);
}

void KLVideoViewController::nameChannelIfUnnamed()
{
    // Writes into the shared channel record, numbering from 1: a sort order of 0 gives "Camera 1".
    if (mainChannel_ && mainChannel_->mChannelName().isEmpty())
        mainChannel_->setMChannelName(QStringLiteral("Camera %1").arg(mainChannel_->mSortOrder() + 1));
}

void KLVideoViewController::updateCameraName()
{
    nameChannelIfUnnamed();
    tileView_->setCameraName(mainChannel_ ? mainChannel_->mChannelName() : QString());
}

void KLVideoViewController::changeChannelName(qint64 channelIndex)
{
    // Only what the tile shows changes; channelIndex_ and windowIndex_ keep the values the tile
    // was made with.
    mainChannel_ = mainServer_ ? mainServer_->channelAt(channelIndex) : nullptr;
    updateCameraName();
    // The tile hears the channel it shows, not the one it was made for.
    shownChannelIndex_ = channelIndex;
    tileView_->cameraStatusView()->followChannel(channelIndex);
    // Capabilities, name and toolbar are rebuilt for the new channel.
    updateFloatingBtns();
}

// The indices passed in are ignored; the tile always reports its own window and filtered indices.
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
