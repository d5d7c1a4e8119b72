#include "ui/playback/PlaybackPanelController.h"

#include "media/audio/KLAudioQueuePlayer.h"
#include "media/codec/CodecID.h"
#include "ui/common/QtCoordinates.h"
#include "ui/common/ServiceBridge.h"
#include "ui/common/UiImageLibrary.h"
#include "service/core/KLLog.h"
#include "ui/common/UiLog.h"
#include "service/dataservice/KLDataService.h"
#include "service/dataservice/KLNotificationCenter.h"
#include "media/export/KLExportMediaManager.h"
#include "ui/playback/ExportFailureAlert.h"
#include "ui/playback/ExportProgressPanel.h"
#include "ui/playback/KLPlaybackSessionCloser.h"
#include "media/playback/KLPlaybackSessionControlManager.h"
#include "ui/playback/PlaybackDay.h"
#include "ui/playback/PlaybackPanelHost.h"
#include "ui/playback/PlaybackSnapshotPopover.h"
#include "media/playback/KLPlaybackThumbnailRequester.h"
#include "ui/playback/PlaybackThumbnailLookup.h"
#include "ui/playback/QtExportSavePanel.h"
#include "ui/playback/ShuttleCommandSender.h"
#include "service/records/KLEdgeRecordingTimeData.h"
#include "service/records/KLNVRChannel.h"
#include "service/records/KLNVRServer.h"
#include "ui/scene/NodeSceneView.h"
#include "ui/scene/UiSceneMetrics.h"
#include "media/snapshot/PlaybackThumbnailFile.h"
#include "ui/tile/KLVideoViewController.h"
#include "ui/timeline/KLPlaybackTimeDetailSettingPanel.h"
#include "ui/timeline/KLPlaybackTimePanelScene.h"
#include "ui/timeline/KLTimeSliderLayer.h"
#include "service/util/KLNVRDateExtensions.h"
#include "ui/widgets/KLCustomizedButton.h"

#include <QAction>
#include <QCoreApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

using namespace wp::ui;

namespace {

// Scale rates of the timeline: in the window, and in the system's full
// screen on a wide and on a narrow panel.
constexpr float kWindowScaleRate = 0.45f;
constexpr float kWideFullScreenScaleRate = 0.9f;
constexpr float kNarrowFullScreenScaleRate = 0.55f;
constexpr double kWideFullScreenPanel = 900;

const QString kEndOfDay = QStringLiteral("23:59:59");
const QString kStartOfDay = QStringLiteral("00:00:00");
const QString kNoMilliseconds = QStringLiteral("000");
const QString kVideoImage = QStringLiteral("video.png");
const QString kStopExportManager = QStringLiteral("stopExportManager");
const QString kExportNamePattern = QStringLiteral("yyyy-MM-dd HH-mm-ss");

Size viewSize(const QWidget &view)
{
    return {double(view.width()), double(view.height())};
}

// A drag tag "yyyy/MM/dd HH:mm:ss" as the session's seek time
// "yyyyMMddHHmmss"; nothing for a tag of another form.
QString seekTimeOfTag(const QString &tag)
{
    const QStringList dateAndTime = tag.split(QLatin1Char(' '));
    if (dateAndTime.size() != 2)
        return {};
    const QStringList date = dateAndTime[0].split(QLatin1Char('/'));
    const QStringList time = dateAndTime[1].split(QLatin1Char(':'));
    if (date.size() != 3 || time.size() != 3)
        return {};
    return date.join(QString()) + time.join(QString());
}

} // namespace

PlaybackPanelController::PlaybackPanelController(std::shared_ptr<KLNVRServer> server, KLDataService &service,
                                                 Window window, std::shared_ptr<ExportSavePanel> exportSavePanel)
    : mainServer_(std::move(server)), service_(service), window_(window), exportSavePanel_(std::move(exportSavePanel))
{
    initPlaybackPanel();
}

PlaybackPanelController::~PlaybackPanelController()
{
    stopAllPlayback();
}

// --- Set-up and layout ---

void PlaybackPanelController::initPlaybackPanel()
{
    playbackPanelViews_ = PlaybackPanelViews::build(window_.playbackPane);
    if (!exportSavePanel_)
        exportSavePanel_ = std::make_shared<QtExportSavePanel>(window_.window);

    panelPlaybackTimeSetting_ = new KLPlaybackTimeDetailSettingPanel(window_.window);
    panelPlaybackTimeSetting_->setObjectName(QStringLiteral("panelPlaybackTimeSetting"));

    menuRecordingtType_ = new QMenu(window_.window);
    menuRecordingtType_->setObjectName(QStringLiteral("menuRecordingtType"));
    connect(menuRecordingtType_->addAction(tr("All Recordings")), &QAction::triggered, this,
            &PlaybackPanelController::allRecording);
    connect(menuRecordingtType_->addAction(tr("Alarm Recordings")), &QAction::triggered, this,
            &PlaybackPanelController::alarmRecording);
    connect(menuRecordingtType_->addAction(tr("Regular Recordings")), &QAction::triggered, this,
            &PlaybackPanelController::regularRecording);
    menuExport_ = new QMenu(window_.window);
    menuExport_->setObjectName(QStringLiteral("menuExport"));
    funcExport_ = menuExport_->addAction(tr("Export"));
    connect(funcExport_, &QAction::triggered, this, &PlaybackPanelController::exportVideo);

    snapshotPopover_ = new PlaybackSnapshotPopover(window_.window);
    snapshotPopover_->hide();

    panelExportProgress_ = new ExportProgressPanel(window_.window);
    connect(panelExportProgress_->btnExportCancel(), &QPushButton::clicked, this,
            &PlaybackPanelController::btnExportCancelClicked);

    connect(window_.bridge, &ServiceBridge::recFileNamesReceived, this,
            &PlaybackPanelController::notifyGetRecfileNamesOfChannelIdx);
    connect(window_.bridge, &ServiceBridge::edgeRecordingDataReceived, this,
            &PlaybackPanelController::notifyGetEdgeRecordingDataOfChannelIdx);
    layoutPlaybackPane();
}

void PlaybackPanelController::layoutPlaybackPane()
{
    const QWidget *pane = window_.playbackPane;
    const Rect area = playbackPanelViews_.layout({double(pane->width()), double(pane->height())});
    setFrame(window_.playbackContainer, area);
    // The view would stretch its scene to its new size, squeezing buttons and
    // labels: a scene made for the new size takes over instead.
    if (timeSliderLayer_ && !timeSliderLayer_->fitsView(viewSize(*playbackPanelViews_.skView)))
        rebuildTimeSlider();
}

// --- Mode switch ---

void PlaybackPanelController::enterPlaybackMode()
{
    if (enterPlaybackTime_ == 0) {
        layoutPlaybackPane();
        buildTimeSlider(kWindowScaleRate);
        playbackPanelViews_.skView->setFocus();
        buildTimePanel();
    }
    ++enterPlaybackTime_;
}

void PlaybackPanelController::backToMonitor()
{
    releaseCurrentPlaybackManager();
    window_.playbackTile->updateView(UiImageLibrary::image(kVideoImage));
    window_.playbackTile->showNotSupportingWarming(false);
    window_.playbackTile->showPlaybackStatus(QString());
    if (popover_)
        popover_->hide();
    isPBAudioEnable_ = false;
    currentPlaybackChannel_.reset();
}

// --- The scenes ---

void PlaybackPanelController::buildTimeSlider(float scaleRate)
{
    timelineScaleRate_ = scaleRate;
    auto layer = KLTimeSliderLayer::sceneForView(viewSize(*playbackPanelViews_.skView), scaleRate,
                                                 UiSceneMetrics::shared());
    layer->setDelegate(this);
    if (timeSliderLayer_)
        layer->continueFrom(*timeSliderLayer_);
    // The view lets go of the old scene before the old scene goes.
    playbackPanelViews_.skView->presentScene(*layer);
    timeSliderLayer_ = std::move(layer);
}

void PlaybackPanelController::buildTimePanel()
{
    timePanelScene_ = std::make_unique<KLPlaybackTimePanelScene>(
        Size{PlaybackPanelViews::kTimePanelWidth, PlaybackPanelViews::kTimePanelHeight}, UiSceneMetrics::shared());
    timePanelScene_->setDelegate(this);
    playbackPanelViews_.leftPanelSKView->presentScene(*timePanelScene_);
    showPlaybackDay(QDate::currentDate());
}

QDate PlaybackPanelController::shownPlaybackDay() const
{
    return timePanelScene_ ? PlaybackDay::fromLabel(timePanelScene_->lblDate()->text()) : QDate();
}

void PlaybackPanelController::showPlaybackDay(const QDate &day)
{
    timePanelScene_->lblDate()->setText(PlaybackDay::label(day));
    timeSliderLayer_->setPlaybackDate(PlaybackDay::window(day).start);
}

void PlaybackPanelController::notifyToogleFullScreen(bool isFullScreen)
{
    if (!timeSliderLayer_)
        return;
    const double panelWidth = playbackPanelViews_.playback_right_panel->width();
    const float scaleRate = !isFullScreen                        ? kWindowScaleRate
                            : panelWidth > kWideFullScreenPanel ? kWideFullScreenScaleRate
                                                                 : kNarrowFullScreenScaleRate;
    // A new scene starts where the old one was: same day, rights, filter,
    // mode, bars, times, shuttle and the lock of a running export.
    buildTimeSlider(scaleRate);
    playbackPanelViews_.skView->setFocus();
}

void PlaybackPanelController::rebuildTimeSlider()
{
    // The view stays the same: keyboard focus stays where the user left it.
    buildTimeSlider(timelineScaleRate_);
}

// --- Trees ---

void PlaybackPanelController::playbackSourceListDoubleClicked(const std::shared_ptr<KLNVRChannel> &channel)
{
    if (!channel || !timeSliderLayer_)
        return;
    const KLVideoViewController *tile = window_.host->tileOfChannel(channel->mSortOrder());
    if (!tile)
        return;
    const auto tileChannel = tile->mainChannel();
    timeSliderLayer_->setIsUserPermitted(tileChannel && tileChannel->mPlaybackAuthorization());
    if (channel == currentPlaybackChannel_ && !currentPlaybackManager_) {
        // Its session failed: a new one opens, and plays from where the old one stopped.
        reopenPlaybackSession();
        return;
    }
    shuttle_.setPaused();
    timeSliderLayer_->recoveryStatus();

    if (channel == currentPlaybackChannel_) {
        currentPlaybackChannel_.reset();
    } else {
        currentPlaybackChannel_ = channel;
        window_.playbackTile->updateView(UiImageLibrary::image(kVideoImage));
        window_.playbackTile->showNotSupportingWarming(false);
        isPBAudioEnable_ = false;
        releaseCurrentPlaybackManager();
        window_.playbackTile->changeChannelName(channel->mSortOrder());
        initPlaybackManager();
        if (checkPlaybackSessionOpened())
            startPlaybackSession();
        else
            openPlaybackSession();
        // The day that plays is the one the panel shows and the lists draw.
        showPlaybackDay(QDate::currentDate());
        service_.qurey24hourRecFilesOfChannelIdx(qint32(channel->mSortOrder() + 1), mainServer_, true);
        service_.qurey24hourRecFilesOfChannelIdx(qint32(channel->mSortOrder() + 1), mainServer_, false);
    }
    window_.playbackTile->forceDisableCropMode();
}

// --- Session managers ---

void PlaybackPanelController::adoptPlaybackManager(qint64 key, std::unique_ptr<KLPlaybackSessionControlManager> manager)
{
    manager->setWindow_delegate(this);
    manager->setDelegate(this);
    currentPlaybackManager_ = manager.get();
    playbackManagerDic_[key] = std::move(manager);
}

std::unique_ptr<KLPlaybackSessionControlManager> PlaybackPanelController::takeCurrentPlaybackManager()
{
    // The thumbnails of the session's range are not wanted any more either.
    KLPlaybackThumbnailRequester::shared()->stopPlaybackSnapshots();
    std::unique_ptr<KLPlaybackSessionControlManager> taken;
    for (auto it = playbackManagerDic_.begin(); it != playbackManagerDic_.end(); ++it) {
        if (it->second.get() == currentPlaybackManager_) {
            taken = std::move(it->second);
            playbackManagerDic_.erase(it);
            break;
        }
    }
    currentPlaybackManager_ = nullptr;
    playWhenOpen_.reset();
    return taken;
}

void PlaybackPanelController::releaseCurrentPlaybackManager()
{
    if (!currentPlaybackManager_) {
        KLPlaybackThumbnailRequester::shared()->stopPlaybackSnapshots();
        return;
    }
    // Until its session is closed on the server the manager lives on, and it
    // is not used again: the next use of the channel makes a new one, which a
    // close still on its way cannot disturb.
    KLPlaybackSessionCloser::closeAndRelease(takeCurrentPlaybackManager());
}

void PlaybackPanelController::reopenPlaybackSession()
{
    if (!currentPlaybackChannel_)
        return;
    window_.playbackTile->showPlaybackStatus(QString());
    const qint64 key = currentPlaybackChannel_->mSortOrder();
    adoptPlaybackManager(key, std::make_unique<KLPlaybackSessionControlManager>(mainServer_, key, sessionStart_,
                                                                                sessionEnd_, false));
    isPBAudioNeedReset_ = true;
    openPlaybackSession();
}

void PlaybackPanelController::playbackFailed()
{
    if (!currentPlaybackManager_)
        return;
    KLLogWarning(wpUi(), QStringLiteral("[Window Controller] playback stopped by a failure"));
    // Play opens a new session where the pictures stopped, unless the user
    // chose another time.
    if (chosenPosition_.isEmpty())
        chosenPosition_ = shownPosition_;
    std::unique_ptr<KLPlaybackSessionControlManager> failed = takeCurrentPlaybackManager();
    failed->setWindow_delegate(nullptr);
    failed->setDelegate(nullptr);
    // The manager is reporting from inside its own command: whatever is left
    // of its session is closed once that is over.
    auto box = std::make_shared<std::unique_ptr<KLPlaybackSessionControlManager>>(std::move(failed));
    QTimer::singleShot(0, QCoreApplication::instance(),
                       [box] { KLPlaybackSessionCloser::closeAndRelease(std::move(*box)); });
    shuttle_.setPaused();
    if (timeSliderLayer_)
        timeSliderLayer_->playStop();
    window_.playbackTile->showPlaybackStatus(tr("Playback stopped"));
}

void PlaybackPanelController::initPlaybackManager()
{
    if (!currentPlaybackChannel_)
        return;
    const PlaybackDay::Window today = PlaybackDay::window(QDate::currentDate());
    isPBAudioNeedReset_ = true;
    startSessionRange(today.start, today.end);
    const qint64 key = currentPlaybackChannel_->mSortOrder();
    if (const auto found = playbackManagerDic_.find(key); found != playbackManagerDic_.end()) {
        currentPlaybackManager_ = found->second.get();
        currentPlaybackManager_->setNewStartTime(today.start, today.end);
        return;
    }
    adoptPlaybackManager(key, std::make_unique<KLPlaybackSessionControlManager>(mainServer_, key, today.start,
                                                                                today.end, false));
}

void PlaybackPanelController::initPlaybackManagerWithStartTime(const QDateTime &start, const QDateTime &end)
{
    if (!currentPlaybackChannel_)
        return;
    releaseCurrentPlaybackManager();
    startSessionRange(start, end);
    const qint64 key = currentPlaybackChannel_->mSortOrder();
    if (const auto found = playbackManagerDic_.find(key); found != playbackManagerDic_.end()) {
        KLPlaybackSessionCloser::closeAndRelease(std::move(found->second));
        playbackManagerDic_.erase(found);
    }
    adoptPlaybackManager(key, std::make_unique<KLPlaybackSessionControlManager>(mainServer_, key, start, end, false));
    isPBAudioNeedReset_ = true;
}

void PlaybackPanelController::startSessionRange(const QDateTime &start, const QDateTime &end)
{
    sessionStart_ = start;
    sessionEnd_ = end;
    chosenPosition_.clear();
    shownPosition_.clear();
    window_.playbackTile->showPlaybackStatus(QString());
}

bool PlaybackPanelController::checkPlaybackSessionOpened()
{
    if (!currentPlaybackChannel_)
        return false;
    const auto found = playbackManagerDic_.find(currentPlaybackChannel_->mSortOrder());
    currentPlaybackManager_ = found != playbackManagerDic_.end() ? found->second.get() : nullptr;
    return currentPlaybackManager_ && currentPlaybackManager_->isSessionOpened();
}

void PlaybackPanelController::openPlaybackSession()
{
    if (currentPlaybackManager_)
        currentPlaybackManager_->openSession();
}

void PlaybackPanelController::startPlaybackSession()
{
    if (currentPlaybackChannel_ && currentPlaybackManager_)
        currentPlaybackManager_->play();
}

void PlaybackPanelController::startPlaybackSessionFromPauseWithSpeed(qint64 speed, qint32 direction)
{
    // A session that failed opens again, and one still opening plays once it is open.
    if (!currentPlaybackManager_ || !currentPlaybackManager_->isSessionOpened()) {
        if (!currentPlaybackChannel_)
            return;
        if (!currentPlaybackManager_)
            reopenPlaybackSession();
        playWhenOpen_ = {speed, direction};
        return;
    }
    // The time chosen while nothing played is where playing starts.
    shuttle_.startFromPause(double(speed), direction, chosenPosition_.toStdString());
    chosenPosition_.clear();
}

void PlaybackPanelController::seekToPosition(const QString &seekTime)
{
    // A session that plays seeks at once; a session that does not play yet
    // (or no longer does) would drop the seek, so the next play takes it.
    if (currentPlaybackManager_ && currentPlaybackManager_->isPlaying()) {
        currentPlaybackManager_->setPlaybackPositionWithTimeStamp(seekTime);
        chosenPosition_.clear();
    } else {
        chosenPosition_ = seekTime;
    }
}

void PlaybackPanelController::sendShuttleCommand(const ShuttleCommand &command)
{
    if (currentPlaybackManager_)
        sendShuttleCommandToSession(*currentPlaybackManager_, command);
}

void PlaybackPanelController::stopAllPlayback()
{
    KLPlaybackThumbnailRequester::shared()->stopPlaybackSnapshots();
    for (auto &[key, manager] : playbackManagerDic_)
        KLPlaybackSessionCloser::closeAndRelease(std::move(manager));
    playbackManagerDic_.clear();
    currentPlaybackManager_ = nullptr;
    playWhenOpen_.reset();
    enterPlaybackTime_ = 0;
    if (exportManager_) {
        exportManager_->setDelegate(nullptr);
        exportManager_->stopExportMedia();
    }
}

// --- Timeline requests ---

void PlaybackPanelController::startPlayback(float speed, int direction)
{
    startPlaybackSessionFromPauseWithSpeed(qint64(speed), direction);
}

void PlaybackPanelController::pausePlayback()
{
    shuttle_.pause();
    if (timePanelScene_)
        timePanelScene_->lblMs()->setText(kNoMilliseconds);
}

void PlaybackPanelController::speedChanged(qint64 speed)
{
    shuttle_.changeSpeed(double(speed));
}

void PlaybackPanelController::playDirectionChaged(int direction)
{
    shuttle_.changeDirection(direction);
}

void PlaybackPanelController::seekOnTime(const QString &time)
{
    if (currentPlaybackChannel_ && !time.isEmpty())
        seekToPosition(time);
    if (popover_ && popover_->isVisible())
        popover_->close();
}

void PlaybackPanelController::dragSeekbarOnPoint(double x, const QString &timeTag, const QString &snapshotTime)
{
    if (!currentPlaybackChannel_)
        return;
    snapshotPopover_->txtfieldSeekTimeStamp()->setText(timeTag);
    const qsizetype blank = timeTag.indexOf(QLatin1Char(' '));
    if (timePanelScene_ && blank >= 0)
        timePanelScene_->lblTime()->setText(timeTag.mid(blank + 1));

    // Near is within the spacing of the thumbnails made for the range that
    // plays (30 minutes for a day); farther off the preview shows the time alone.
    const qint64 spacing =
        std::max<qint64>(1, sessionStart_.secsTo(sessionEnd_) / KLPlaybackThumbnailRequester::kThumbnailsPerRange);
    const QString file =
        PlaybackThumbnailLookup::find(PlaybackThumbnailFile::folder(), mainServer_->mIPAdderss(),
                                      std::uint64_t(currentPlaybackChannel_->mSortOrder()), snapshotTime, spacing);
    snapshotPopover_->setThumbnail(file.isEmpty() ? QPixmap() : QPixmap(file));
    showPopover(x);
    if (const QString seekTime = seekTimeOfTag(timeTag); !seekTime.isEmpty())
        seekToPosition(seekTime);
}

void PlaybackPanelController::updateTimeDisplay(const QString &time)
{
    if (timePanelScene_)
        timePanelScene_->lblTime()->setText(time);
}

Point PlaybackPanelController::timelineScreenPoint(Point scenePoint) const
{
    // The menus take screen coordinates whose y grows upward from the
    // primary screen's bottom.
    const QPoint global = playbackPanelViews_.skView->globalPointOf(scenePoint);
    const double screenHeight = QGuiApplication::primaryScreen()->geometry().height();
    return {double(global.x()), screenHeight - double(global.y())};
}

void PlaybackPanelController::changeRecordingType(Point position)
{
    popRecordingTypeMenu(timelineScreenPoint(position));
}

void PlaybackPanelController::showExportMenu(Point position)
{
    popExportMenu(timelineScreenPoint(position));
}

// --- Menus ---

void PlaybackPanelController::popRecordingTypeMenu(Point screenPoint)
{
    const double screenHeight = QGuiApplication::primaryScreen()->geometry().height();
    menuRecordingtType_->popup(toTopLeft(screenPoint, screenHeight).toPoint(), menuRecordingtType_->actions().value(0));
}

void PlaybackPanelController::popExportMenu(Point screenPoint)
{
    const bool exportMode = timeSliderLayer_ && timeSliderLayer_->timesliderMode() == 1;
    funcExport_->setText(exportMode ? tr("Cancel export") : tr("Export"));
    const double screenHeight = QGuiApplication::primaryScreen()->geometry().height();
    menuExport_->popup(toTopLeft(screenPoint, screenHeight).toPoint(), funcExport_);
}

void PlaybackPanelController::allRecording()
{
    if (timeSliderLayer_)
        timeSliderLayer_->setShowRecordingType(0);
    menuRecordingtType_->close();
}

void PlaybackPanelController::alarmRecording()
{
    if (timeSliderLayer_)
        timeSliderLayer_->setShowRecordingType(1);
    menuRecordingtType_->close();
}

void PlaybackPanelController::regularRecording()
{
    if (timeSliderLayer_)
        timeSliderLayer_->setShowRecordingType(2);
    menuRecordingtType_->close();
}

void PlaybackPanelController::exportVideo()
{
    if (timeSliderLayer_)
        timeSliderLayer_->setTimesliderMode(timeSliderLayer_->timesliderMode() == 0 ? 1 : 0);
    menuExport_->close();
}

// --- Preview ---

void PlaybackPanelController::showPopover(double x)
{
    if (!popover_) {
        auto *popover = new QWidget(window_.window, Qt::ToolTip | Qt::FramelessWindowHint);
        popover->setObjectName(QStringLiteral("_popover"));
        auto *layout = new QVBoxLayout(popover);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(snapshotPopover_);
        snapshotPopover_->show();
        popover_ = popover;
    }
    // With or without its picture: the layouts take a hidden picture out at once.
    snapshotPopover_->layout()->activate();
    popover_->layout()->activate();
    popover_->adjustSize();
    // Centred on that point of the timeline, standing on its top edge.
    const NodeSceneView *view = playbackPanelViews_.skView;
    const int inView = view->mapFromScene(QPointF(x, 0)).x();
    popover_->move(view->viewport()->mapToGlobal(QPoint(inView, 0)) -
                   QPoint(popover_->width() / 2, popover_->height()));
    popover_->show();
}

// --- Time panel and date-range panel ---

void PlaybackPanelController::btnCalendarclicked()
{
    panelPlaybackTimeSetting_->setDelegate(this);
    panelPlaybackTimeSetting_->open();
    // The range that plays, or else the day shown: a range OK takes as it stands.
    if (currentPlaybackChannel_ && sessionStart_.isValid() && sessionEnd_.isValid()) {
        panelPlaybackTimeSetting_->proposeRange(sessionStart_, sessionEnd_);
    } else {
        const QDate shown = shownPlaybackDay();
        const PlaybackDay::Window day = PlaybackDay::window(shown.isValid() ? shown : QDate::currentDate());
        panelPlaybackTimeSetting_->proposeRange(day.start, day.end);
    }
}

void PlaybackPanelController::btnDateBeforeclicked()
{
    changePlaybackDay(-1);
}

void PlaybackPanelController::btnDateAfterclicked()
{
    changePlaybackDay(1);
}

void PlaybackPanelController::changePlaybackDay(qint64 days)
{
    if (!currentPlaybackChannel_ || !timeSliderLayer_)
        return;
    const QDate shown = shownPlaybackDay();
    const QDate day = (shown.isValid() ? shown : QDate::currentDate()).addDays(days);
    const PlaybackDay::Window window = PlaybackDay::window(day);
    showPlaybackDay(day);
    timePanelScene_->lblMs()->setText(kNoMilliseconds);
    timeSliderLayer_->playStop();
    timeSliderLayer_->clearTimeDisplay();
    timeSliderLayer_->setSeekbarOnTime(kStartOfDay, kEndOfDay);
    timePanelScene_->lblTime()->setText(kStartOfDay);
    initPlaybackManagerWithStartTime(window.start, window.end);
    queryRecordingLists(window.end);
    if (checkPlaybackSessionOpened())
        startPlaybackSession();
    else
        openPlaybackSession();
}

bool PlaybackPanelController::playbackDateSettingsPanelComfirmDateWithString(const QString &date, const QString &time,
                                                                            const QDateTime &dateBegin,
                                                                            const QDateTime &dateEnd)
{
    if (!currentPlaybackChannel_ || !timeSliderLayer_)
        return false;
    // A range the recorder would refuse changes nothing of what is shown.
    if (!KLPlaybackTimeDetailSettingPanel::isPlayableRange(dateBegin, dateEnd))
        return false;
    panelPlaybackTimeSetting_->accept();
    timePanelScene_->lblDate()->setText(date);
    timePanelScene_->lblTime()->setText(time);
    timeSliderLayer_->playStop();
    timeSliderLayer_->clearTimeDisplay();
    timeSliderLayer_->setPlaybackDate(dateBegin);
    const QTime end = dateEnd.time();
    timeSliderLayer_->setSeekbarOnTime(time, QString::asprintf("%02i:%02i:%02i", end.hour(), end.minute(), end.second()));
    initPlaybackManagerWithStartTime(dateBegin, dateEnd);
    queryRecordingLists(dateEnd);
    if (checkPlaybackSessionOpened())
        startPlaybackSession();
    else
        openPlaybackSession();
    return true;
}

void PlaybackPanelController::playbackDateSettingsPanelCancel()
{
    panelPlaybackTimeSetting_->reject();
}

// --- Recording lists on the timeline ---

void PlaybackPanelController::queryRecordingLists(const QDateTime &endDate)
{
    const qint32 channelNumber = qint32(currentPlaybackChannel_->mSortOrder() + 1);
    const int type = timeSliderLayer_->showRecordingType();
    if (type != 1)
        service_.qurey24hourRecFilesOfChannelIdx(channelNumber, mainServer_, endDate, false);
    if (type != 2)
        service_.qurey24hourRecFilesOfChannelIdx(channelNumber, mainServer_, endDate, true);
}

void PlaybackPanelController::showRecordingsOfShownDay(bool isAlarm)
{
    const int type = timeSliderLayer_->showRecordingType();
    if ((isAlarm && type == 2) || (!isAlarm && type == 1))
        return;
    const QDate day = shownPlaybackDay();
    if (!day.isValid())
        return;
    // Recording files are named by the day of the server's own dates.
    const QDateTime midnight = KLNVRDateExtensions::getDateOfYear(day.year(), day.month(), day.day(), 0, 0, 0);
    const QStringList files =
        PlaybackDay::recordingsOfDay(currentPlaybackChannel_->getRecFileNameFromTime(midnight, isAlarm), day);
    if (!files.isEmpty())
        timeSliderLayer_->displayPlaybackFileContain(files, isAlarm);
}

void PlaybackPanelController::notifyGetRecfileNamesOfChannelIdx(qint64 channelIdx,
                                                               const std::shared_ptr<KLNVRServer> &server,
                                                               bool isAlarm)
{
    // Lists of another channel, or of a channel no longer played, are not drawn.
    if (!timeSliderLayer_ || !currentPlaybackChannel_ || server != mainServer_ ||
        channelIdx != currentPlaybackChannel_->mSortOrder())
        return;
    showRecordingsOfShownDay(isAlarm);
}

void PlaybackPanelController::notifyGetEdgeRecordingDataOfChannelIdx(qint64 channelIdx,
                                                                    const std::shared_ptr<KLNVRServer> &server)
{
    if (!timeSliderLayer_ || !currentPlaybackChannel_ || server != mainServer_ ||
        channelIdx != currentPlaybackChannel_->mSortOrder())
        return;
    const PlaybackDay::Window day = PlaybackDay::window(shownPlaybackDay());
    QList<std::shared_ptr<KLEdgeRecordingTimeData>> spans;
    for (const auto &span : currentPlaybackChannel_->mArrayEdgeRecodingData())
        if (span && span->startTime() >= day.start && span->startTime() < day.end)
            spans.append(span);
    if (!spans.isEmpty())
        timeSliderLayer_->displayEdgeRecordings(spans);
}

// --- Session and stream reports ---

void PlaybackPanelController::playbackSessionDidStartPlaying(KLPlaybackSessionControlManager &manager)
{
    if (&manager == currentPlaybackManager_)
        shuttle_.sessionStartedPlaying();
}

void PlaybackPanelController::playbackSessionDidOpen(KLPlaybackSessionControlManager &manager)
{
    if (&manager != currentPlaybackManager_ || !playWhenOpen_)
        return;
    const auto [speed, direction] = *std::exchange(playWhenOpen_, std::nullopt);
    startPlaybackSessionFromPauseWithSpeed(speed, direction);
}

void PlaybackPanelController::sessionDidStartPlayingFromPause(KLPlaybackSessionControlManager &manager)
{
    if (&manager == currentPlaybackManager_)
        shuttle_.sessionStartedPlaying();
}

void PlaybackPanelController::playbackSessionDidEncounterError(KLPlaybackSessionControlManager &manager, int code)
{
    KLLogWarning(wpUi(), QStringLiteral("[Window Controller] playbackSessionDidEncounterError:"));
    KLLogWarning(wpUi(), QStringLiteral("[Window Controller] errorCode: %1").arg(code));
    if (&manager == currentPlaybackManager_)
        playbackFailed();
}

void PlaybackPanelController::playbackStreamDidEnd(KLPlaybackStreamEnd end)
{
    // A stream error is followed by a restart of the same stream; a range
    // played out ends as it always has.
    if (end != KLPlaybackStreamEnd::Finished && end != KLPlaybackStreamEnd::StreamError)
        playbackFailed();
}

void PlaybackPanelController::decodedFrameImage(const QImage &picture, const ImageInfo &imageInfo)
{
    if (shuttle_.isPaused())
        return;
    if (const auto position = PlaybackDay::seekTimeOfPicture(imageInfo.timeStamp))
        shownPosition_ = *position;
    // While the seek bar is dragged, the time shown is the dragged one.
    const bool dragged = timeSliderLayer_ && timeSliderLayer_->holdsSeekBar();
    if (const auto time = PlaybackDay::timeOfPicture(imageInfo.timeStamp); time && !dragged) {
        if (timeSliderLayer_)
            timeSliderLayer_->setSeekbarOnTime(*time, kEndOfDay);
        if (timePanelScene_)
            timePanelScene_->lblTime()->setText(*time);
    }
    window_.playbackTile->updateView(picture);
    if (imageInfo.codec == wp::media::kCodecMxPEG)
        window_.playbackTile->showNotSupportingWarming(shuttle_.showsFormatWarning());
}

void PlaybackPanelController::decodedFrameAudio(const QByteArray &audio, const AudioInfo &audioInfo)
{
    if (shuttle_.isPaused() || !isPBAudioEnable_)
        return;
    if (std::exchange(isPBAudioNeedReset_, false))
        window_.audio->pushAudioFrame(audio, audioInfo, true);
    else
        window_.audio->pushAudioFrame(audio, audioInfo);
}

// --- Export ---

bool PlaybackPanelController::startExportVideoWithBeginDate(const QDateTime &begin, const QDateTime &end,
                                                           bool isAlarmOnly)
{
    const QString name = QStringLiteral("%1~%2.mp4").arg(begin.toString(kExportNamePattern),
                                                        end.toString(kExportNamePattern));
    QPointer<PlaybackPanelController> self(this);
    exportSavePanel_->beginSheet(tr("Export To"), name, [self, begin, end, isAlarmOnly](const QString &path) {
        if (self)
            self->startExport(begin, end, isAlarmOnly, path);
    });
    return true;
}

void PlaybackPanelController::startExport(const QDateTime &begin, const QDateTime &end, bool isAlarmOnly,
                                         const QString &filePath)
{
    if (filePath.isEmpty() || !currentPlaybackChannel_) {
        // Nothing will export: the timeline takes input again.
        if (timeSliderLayer_)
            timeSliderLayer_->setIsExporting(false);
        return;
    }
    if (exportManager_)
        exportManager_->setDelegate(nullptr);
    exportManager_ = std::make_unique<KLExportMediaManager>(
        mainServer_, std::uint64_t(currentPlaybackChannel_->mSortOrder()), begin, end, isAlarmOnly, filePath);
    exportManager_->setDelegate(this);
    exportManager_->prepareManager();
}

void PlaybackPanelController::notifyReadyForExportMedia(KLExportMediaManager &manager)
{
    manager.startExportMedia();
    if (timeSliderLayer_)
        timeSliderLayer_->setIsExporting(true);
}

void PlaybackPanelController::report(ExportReportCode code, KLExportMediaManager &manager)
{
    switch (code) {
    case ExportReportCode::WriterStartWriting:
        panelExportProgress_->progressBar()->setValue(0);
        panelExportProgress_->open();
        break;
    case ExportReportCode::SetupWriterFail:
    case ExportReportCode::SessionError:
        endExportSheet();
        if (timeSliderLayer_)
            timeSliderLayer_->setIsExporting(false);
        ExportFailureAlert::open(window_.window, code, manager.filePath());
        break;
    default:
        break;
    }
}

void PlaybackPanelController::notifyExportMediaProgress(std::int64_t percent, KLExportMediaManager &)
{
    panelExportProgress_->progressBar()->setValue(int(std::clamp<std::int64_t>(percent, 0, 100)));
    panelExportProgress_->progressBar()->repaint();
}

void PlaybackPanelController::notifyExportMediaFinished(KLExportMediaManager &manager)
{
    if (timeSliderLayer_)
        timeSliderLayer_->setIsExporting(false);
    endExportSheet();
    if (manager.exportedFrameCount() == 0) {
        auto *alert = new QMessageBox(QMessageBox::Information, QString(),
                                      tr("There are no recordings in this range."), QMessageBox::Ok, window_.window);
        alert->setObjectName(QStringLiteral("exportEmptyAlert"));
        alert->setAttribute(Qt::WA_DeleteOnClose);
        alert->setWindowModality(Qt::WindowModal);
        alert->open();
    }
}

void PlaybackPanelController::notifyExportMediaManagerClose(KLExportMediaManager &)
{
    if (timeSliderLayer_)
        timeSliderLayer_->setIsExporting(false);
    endExportSheet();
}

void PlaybackPanelController::endExportSheet()
{
    if (panelExportProgress_ && panelExportProgress_->isVisible())
        panelExportProgress_->done(QDialog::Accepted);
}

void PlaybackPanelController::btnExportCancelClicked()
{
    KLNotificationCenter::defaultCenter().postNotificationName(kStopExportManager);
}
