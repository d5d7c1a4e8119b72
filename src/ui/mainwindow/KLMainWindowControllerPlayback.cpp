// The playback panel and the export: the mode switch, the timeline and time
// panel scenes, one playback session per channel and what it reports, day
// and range changes, the recording lists on the timeline, the timeline's
// menus and preview, and the export with its save dialog and sheets.
#include "mainwindow/KLMainWindowController.h"

#include "audio/KLAudioQueuePlayer.h"
#include "codec/CodecID.h"
#include "common/QtCoordinates.h"
#include "common/ServiceBridge.h"
#include "common/UiImageLibrary.h"
#include "core/KLLog.h"
#include "dataservice/KLDataService.h"
#include "dataservice/KLNotificationCenter.h"
#include "export/KLExportMediaManager.h"
#include "mainwindow/KLWatchpostMainWindow.h"
#include "playback/ExportFailureAlert.h"
#include "playback/ExportProgressPanel.h"
#include "playback/KLPlaybackSessionCloser.h"
#include "playback/KLPlaybackSessionControlManager.h"
#include "playback/PlaybackDay.h"
#include "playback/PlaybackSnapshotPopover.h"
#include "playback/PlaybackThumbnailLookup.h"
#include "playback/QtExportSavePanel.h"
#include "records/KLEdgeRecordingTimeData.h"
#include "records/KLNVRChannel.h"
#include "records/KLNVRServer.h"
#include "scene/NodeSceneView.h"
#include "scene/UiSceneMetrics.h"
#include "snapshot/PlaybackThumbnailFile.h"
#include "tile/KLVideoViewController.h"
#include "timeline/KLPlaybackTimeDetailSettingPanel.h"
#include "timeline/KLPlaybackTimePanelScene.h"
#include "timeline/KLTimeSliderLayer.h"
#include "util/KLNVRDateExtensions.h"
#include "widgets/KLCustomizedButton.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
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

// --- Set-up and layout ---

void KLMainWindowController::initPlaybackPanel()
{
    playbackPanelViews_ = PlaybackPanelViews::build(views_.playbackPane);
    if (!exportSavePanel_)
        exportSavePanel_ = std::make_shared<QtExportSavePanel>(window_);

    panelPlaybackTimeSetting_ = new KLPlaybackTimeDetailSettingPanel(window_);
    panelPlaybackTimeSetting_->setObjectName(QStringLiteral("panelPlaybackTimeSetting"));

    menuRecordingtType_ = new QMenu(window_);
    menuRecordingtType_->setObjectName(QStringLiteral("menuRecordingtType"));
    connect(menuRecordingtType_->addAction(tr("All Recordings")), &QAction::triggered, this,
            &KLMainWindowController::allRecording);
    connect(menuRecordingtType_->addAction(tr("Alarm Recordings")), &QAction::triggered, this,
            &KLMainWindowController::alarmRecording);
    connect(menuRecordingtType_->addAction(tr("Regular Recordings")), &QAction::triggered, this,
            &KLMainWindowController::regularRecording);
    menuExport_ = new QMenu(window_);
    menuExport_->setObjectName(QStringLiteral("menuExport"));
    funcExport_ = menuExport_->addAction(tr("Export"));
    connect(funcExport_, &QAction::triggered, this, &KLMainWindowController::exportVideo);

    snapshotPopover_ = new PlaybackSnapshotPopover(window_);
    snapshotPopover_->hide();

    panelExportProgress_ = new ExportProgressPanel(window_);
    connect(panelExportProgress_->btnExportCancel(), &QPushButton::clicked, this,
            &KLMainWindowController::btnExportCancelClicked);

    connect(bridge_.get(), &ServiceBridge::recFileNamesReceived, this,
            &KLMainWindowController::notifyGetRecfileNamesOfChannelIdx);
    connect(bridge_.get(), &ServiceBridge::edgeRecordingDataReceived, this,
            &KLMainWindowController::notifyGetEdgeRecordingDataOfChannelIdx);
    layoutPlaybackPane();
}

void KLMainWindowController::layoutPlaybackPane()
{
    const QWidget *pane = views_.playbackPane;
    const Rect area = playbackPanelViews_.layout({double(pane->width()), double(pane->height())});
    setFrame(views_.playbackContainer, area);
}

void KLMainWindowController::setMonitorToolbarItemsHidden(bool hidden)
{
    std::vector<QWidget *> items{views_.line1Btn};
    for (qint64 layout : {1, 4, 6, 8, 9, 10, 12, 16})
        items.push_back(toolbarButton(layout));
    items.insert(items.end(), {views_.line2Btn, views_.pageSelectCombo, toolbarButton(kSequentialEnableTag),
                               toolbarButton(kSequentialSettingTag), views_.line3Btn, toolbarButton(kOptionTag)});
    for (QWidget *item : items)
        if (item)
            item->setHidden(hidden);
}

// --- Mode switch ---

void KLMainWindowController::playbackBtnClicked()
{
    bIsMonitoring_ = false;
    toolbarButton(kMonitorTag)->changeButtonStateTo(0);
    toolbarButton(kPlaybackTag)->changeButtonStateTo(3);
    setMonitorToolbarItemsHidden(true);
    views_.playbackView->show();
    views_.monitorView->hide();
    reloadTrees(Trees::Playback);
    if (enterPlaybackTime_ == 0) {
        layoutPlaybackPane();
        buildTimeSlider(kWindowScaleRate);
        buildTimePanel();
    }
    ++enterPlaybackTime_;
}

void KLMainWindowController::monitorBtnClicked()
{
    bIsMonitoring_ = true;
    toolbarButton(kMonitorTag)->changeButtonStateTo(3);
    toolbarButton(kPlaybackTag)->changeButtonStateTo(0);
    setMonitorToolbarItemsHidden(false);
    views_.playbackView->hide();
    views_.monitorView->show();
    reloadTrees(Trees::Monitor);
    backToMonitor();
}

void KLMainWindowController::backToMonitor()
{
    releaseCurrentPlaybackManager();
    currentPlaybackView_->updateView(UiImageLibrary::image(kVideoImage));
    currentPlaybackView_->showNotSupportingWarming(false);
    isPBAudioEnable_ = false;
    currentPlaybackChannel_.reset();
    reloadTrees(Trees::Playback);
}

// --- The scenes ---

void KLMainWindowController::buildTimeSlider(float scaleRate)
{
    const QWidget *view = playbackPanelViews_.skView;
    auto layer = KLTimeSliderLayer::sceneForView(Size{double(view->width()), double(view->height())}, scaleRate,
                                                 UiSceneMetrics::shared());
    layer->setDelegate(this);
    // The view lets go of the old scene before the old scene goes.
    playbackPanelViews_.skView->presentScene(*layer);
    playbackPanelViews_.skView->setFocus();
    timeSliderLayer_ = std::move(layer);
}

void KLMainWindowController::buildTimePanel()
{
    timePanelScene_ = std::make_unique<KLPlaybackTimePanelScene>(
        Size{PlaybackPanelViews::kTimePanelWidth, PlaybackPanelViews::kTimePanelHeight}, UiSceneMetrics::shared());
    timePanelScene_->setDelegate(this);
    playbackPanelViews_.leftPanelSKView->presentScene(*timePanelScene_);
    showPlaybackDay(QDate::currentDate());
}

QDate KLMainWindowController::shownPlaybackDay() const
{
    return timePanelScene_ ? PlaybackDay::fromLabel(timePanelScene_->lblDate()->text()) : QDate();
}

void KLMainWindowController::showPlaybackDay(const QDate &day)
{
    timePanelScene_->lblDate()->setText(PlaybackDay::label(day));
    timeSliderLayer_->setPlaybackDate(PlaybackDay::window(day).start);
}

void KLMainWindowController::notifyToogleFullScreen(bool isFullScreen)
{
    if (bIsMonitoring_ || !timeSliderLayer_)
        return;
    const double panelWidth = playbackPanelViews_.playback_right_panel->width();
    const float scaleRate = !isFullScreen                        ? kWindowScaleRate
                            : panelWidth > kWideFullScreenPanel ? kWideFullScreenScaleRate
                                                                 : kNarrowFullScreenScaleRate;
    // A new scene starts where the old one was: same day, rights, filter,
    // mode, and the lock of a running export.
    const KLTimeSliderLayer &old = *timeSliderLayer_;
    const QDateTime playbackDate = old.playbackDate();
    const bool permitted = old.isUserPermitted();
    const int recordingType = old.showRecordingType();
    const int mode = old.timesliderMode();
    const bool exporting = old.isExporting();
    buildTimeSlider(scaleRate);
    timeSliderLayer_->setPlaybackDate(playbackDate);
    timeSliderLayer_->setIsUserPermitted(permitted);
    timeSliderLayer_->setShowRecordingType(recordingType);
    timeSliderLayer_->setTimesliderMode(mode);
    timeSliderLayer_->setIsExporting(exporting);
    if (!currentPlaybackChannel_)
        return;
    showRecordingsOfShownDay(true);
    showRecordingsOfShownDay(false);
    notifyGetEdgeRecordingDataOfChannelIdx(currentPlaybackChannel_->mSortOrder(), mainServer_);
}

// --- Trees ---

void KLMainWindowController::playbackSourceListDoubleClicked(const std::shared_ptr<KLNVRChannel> &channel)
{
    if (!channel || !timeSliderLayer_)
        return;
    const KLVideoViewController *tile = tileOfChannel(channel->mSortOrder());
    if (!tile)
        return;
    const auto tileChannel = tile->mainChannel();
    timeSliderLayer_->setIsUserPermitted(tileChannel && tileChannel->mPlaybackAuthorization());
    isPaused_ = true;
    timeSliderLayer_->recoveryStatus();

    if (channel == currentPlaybackChannel_) {
        currentPlaybackChannel_.reset();
    } else {
        currentPlaybackChannel_ = channel;
        currentPlaybackView_->updateView(UiImageLibrary::image(kVideoImage));
        currentPlaybackView_->showNotSupportingWarming(false);
        isPBAudioEnable_ = false;
        releaseCurrentPlaybackManager();
        currentPlaybackView_->changeChannelName(channel->mSortOrder());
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
    currentPlaybackView_->forceDisableCropMode();
}

void KLMainWindowController::monitorSourceListDoubleClicked(qint64 selectedRow)
{
    if (selectedRow <= 1)
        return;
    const bool filtered = model_.bUseCahnnelFilter();
    qint64 slot = selectedRow - 2;
    for (const std::int64_t channelIndex : model_.pagedList()) {
        const auto tile = model_.tile(channelIndex);
        if (!tile || (filtered ? tile->filteredChannelIndex : tile->channelIndex) + 2 != selectedRow)
            continue;
        if (channelAccess(channelIndex).mMonitorPermission && isTileShown(channelIndex))
            startTile(channelIndex);
        slot = filtered ? tile->filteredIndex : tile->windowIndex;
        break;
    }
    const qint64 layout = model_.currentLayoutNumber();
    changeMonitorViewContentToPage(slot / layout, slot % layout);
    views_.pageSelectCombo->setCurrentIndex(int(model_.currentSelectedWindow() / layout));
}

// --- Session managers ---

void KLMainWindowController::adoptPlaybackManager(qint64 key, std::unique_ptr<KLPlaybackSessionControlManager> manager)
{
    manager->setWindow_delegate(this);
    manager->setDelegate(this);
    currentPlaybackManager_ = manager.get();
    playbackManagerDic_[key] = std::move(manager);
}

void KLMainWindowController::releaseCurrentPlaybackManager()
{
    if (!currentPlaybackManager_)
        return;
    for (auto it = playbackManagerDic_.begin(); it != playbackManagerDic_.end(); ++it) {
        if (it->second.get() != currentPlaybackManager_)
            continue;
        // Until its session is closed on the server the manager lives on,
        // and it is not used again: the next use of the channel makes a new
        // one, which a close still on its way cannot disturb.
        KLPlaybackSessionCloser::closeAndRelease(std::move(it->second));
        playbackManagerDic_.erase(it);
        break;
    }
    currentPlaybackManager_ = nullptr;
}

void KLMainWindowController::initPlaybackManager()
{
    if (!currentPlaybackChannel_)
        return;
    const PlaybackDay::Window today = PlaybackDay::window(QDate::currentDate());
    isPBAudioNeedReset_ = true;
    const qint64 key = currentPlaybackChannel_->mSortOrder();
    if (const auto found = playbackManagerDic_.find(key); found != playbackManagerDic_.end()) {
        currentPlaybackManager_ = found->second.get();
        currentPlaybackManager_->setNewStartTime(today.start, today.end);
        return;
    }
    adoptPlaybackManager(key, std::make_unique<KLPlaybackSessionControlManager>(mainServer_, key, today.start,
                                                                                today.end, false));
}

void KLMainWindowController::initPlaybackManagerWithStartTime(const QDateTime &start, const QDateTime &end)
{
    if (!currentPlaybackChannel_)
        return;
    releaseCurrentPlaybackManager();
    const qint64 key = currentPlaybackChannel_->mSortOrder();
    if (const auto found = playbackManagerDic_.find(key); found != playbackManagerDic_.end()) {
        KLPlaybackSessionCloser::closeAndRelease(std::move(found->second));
        playbackManagerDic_.erase(found);
    }
    adoptPlaybackManager(key, std::make_unique<KLPlaybackSessionControlManager>(mainServer_, key, start, end, false));
    isPBAudioNeedReset_ = true;
}

bool KLMainWindowController::checkPlaybackSessionOpened()
{
    if (!currentPlaybackChannel_)
        return false;
    const auto found = playbackManagerDic_.find(currentPlaybackChannel_->mSortOrder());
    currentPlaybackManager_ = found != playbackManagerDic_.end() ? found->second.get() : nullptr;
    return currentPlaybackManager_ && currentPlaybackManager_->isSessionOpened();
}

void KLMainWindowController::openPlaybackSession()
{
    if (currentPlaybackManager_)
        currentPlaybackManager_->openSession();
}

void KLMainWindowController::startPlaybackSession()
{
    if (currentPlaybackChannel_ && currentPlaybackManager_)
        currentPlaybackManager_->play();
}

void KLMainWindowController::startPlaybackSessionFromPauseWithSpeed(qint64 speed, qint32 direction)
{
    if (!currentPlaybackManager_)
        return;
    currentPlaybackManager_->setPlaybackSpeedFromPause(quint64(std::max<qint64>(0, speed)));
    if (direction == 1)
        currentPlaybackManager_->fastForwardFromPause();
    else
        currentPlaybackManager_->rewindFromPause();
    currentPlaybackManager_->playFromPause();
    pauseSpeed_ = currentSpeed_ = speed;
    pauseDir_ = currentDir_ = direction;
}

void KLMainWindowController::stopAllPlayback()
{
    for (auto &[key, manager] : playbackManagerDic_)
        KLPlaybackSessionCloser::closeAndRelease(std::move(manager));
    playbackManagerDic_.clear();
    currentPlaybackManager_ = nullptr;
    if (exportManager_) {
        exportManager_->setDelegate(nullptr);
        exportManager_->stopExportMedia();
    }
}

// --- Timeline requests ---

void KLMainWindowController::startPlayback(float speed, int direction)
{
    startPlaybackSessionFromPauseWithSpeed(qint64(speed), direction);
}

void KLMainWindowController::pausePlayback()
{
    if (currentPlaybackManager_)
        currentPlaybackManager_->pause();
    isPaused_ = true;
    if (timePanelScene_)
        timePanelScene_->lblMs()->setText(kNoMilliseconds);
}

void KLMainWindowController::speedChanged(qint64 speed)
{
    currentSpeed_ = speed;
    if (currentPlaybackManager_)
        currentPlaybackManager_->setPlaybackSpeed(quint64(std::max<qint64>(0, speed)));
}

void KLMainWindowController::playDirectionChaged(int direction)
{
    currentDir_ = direction;
    if (!currentPlaybackManager_)
        return;
    if (direction == 1)
        currentPlaybackManager_->fastForward();
    else
        currentPlaybackManager_->rewind();
}

void KLMainWindowController::seekOnTime(const QString &time)
{
    if (currentPlaybackManager_)
        currentPlaybackManager_->setPlaybackPositionWithTimeStamp(time);
    if (popover_ && popover_->isVisible())
        popover_->close();
}

void KLMainWindowController::dragSeekbarOnPoint(double x, const QString &timeTag, const QString &snapshotTime)
{
    if (!currentPlaybackChannel_)
        return;
    const double skViewHeight = playbackPanelViews_.skView->height();
    if (popover_)
        setFrame(popover_, {x + fullScreen_.remembered(WindowMode::Playback).dividerPosition, skViewHeight / 3,
                            double(popover_->width()), double(popover_->height())});
    snapshotPopover_->txtfieldSeekTimeStamp()->setText(timeTag);
    const qsizetype blank = timeTag.indexOf(QLatin1Char(' '));
    if (timePanelScene_ && blank >= 0)
        timePanelScene_->lblTime()->setText(timeTag.mid(blank + 1));

    if (currentPlaybackManager_) {
        const QString file = PlaybackThumbnailLookup::find(PlaybackThumbnailFile::folder(),
                                                           currentPlaybackManager_->serverIP(),
                                                           std::uint64_t(currentPlaybackChannel_->mSortOrder()),
                                                           snapshotTime);
        if (const QPixmap thumbnail(file); !file.isEmpty() && !thumbnail.isNull())
            snapshotPopover_->imgvPlaybackSnapshot()->setPixmap(thumbnail);
        if (const QString seekTime = seekTimeOfTag(timeTag); !seekTime.isEmpty())
            currentPlaybackManager_->setPlaybackPositionWithTimeStamp(seekTime);
    }
}

void KLMainWindowController::updateTimeDisplay(const QString &time)
{
    if (timePanelScene_)
        timePanelScene_->lblTime()->setText(time);
}

Point KLMainWindowController::timelineScreenPoint(Point scenePoint) const
{
    // The menus take screen coordinates whose y grows upward from the
    // primary screen's bottom.
    const QPoint global = playbackPanelViews_.skView->globalPointOf(scenePoint);
    const double screenHeight = QGuiApplication::primaryScreen()->geometry().height();
    return {double(global.x()), screenHeight - double(global.y())};
}

void KLMainWindowController::changeRecordingType(Point position)
{
    popRecordingTypeMenu(timelineScreenPoint(position));
}

void KLMainWindowController::showExportMenu(Point position)
{
    popExportMenu(timelineScreenPoint(position));
}

// --- Menus ---

void KLMainWindowController::popRecordingTypeMenu(Point screenPoint)
{
    const double screenHeight = QGuiApplication::primaryScreen()->geometry().height();
    menuRecordingtType_->popup(toTopLeft(screenPoint, screenHeight).toPoint(), menuRecordingtType_->actions().value(0));
}

void KLMainWindowController::popExportMenu(Point screenPoint)
{
    const bool exportMode = timeSliderLayer_ && timeSliderLayer_->timesliderMode() == 1;
    funcExport_->setText(exportMode ? tr("Cancel export") : tr("Export"));
    const double screenHeight = QGuiApplication::primaryScreen()->geometry().height();
    menuExport_->popup(toTopLeft(screenPoint, screenHeight).toPoint(), funcExport_);
}

void KLMainWindowController::allRecording()
{
    if (timeSliderLayer_)
        timeSliderLayer_->setShowRecordingType(0);
    menuRecordingtType_->close();
}

void KLMainWindowController::alarmRecording()
{
    if (timeSliderLayer_)
        timeSliderLayer_->setShowRecordingType(1);
    menuRecordingtType_->close();
}

void KLMainWindowController::regularRecording()
{
    if (timeSliderLayer_)
        timeSliderLayer_->setShowRecordingType(2);
    menuRecordingtType_->close();
}

void KLMainWindowController::exportVideo()
{
    if (timeSliderLayer_)
        timeSliderLayer_->setTimesliderMode(timeSliderLayer_->timesliderMode() == 0 ? 1 : 0);
    menuExport_->close();
}

// --- Preview ---

void KLMainWindowController::showPopover(double x)
{
    if (!popover_) {
        auto *popover = new QWidget(window_, Qt::ToolTip | Qt::FramelessWindowHint);
        popover->setObjectName(QStringLiteral("_popover"));
        auto *layout = new QVBoxLayout(popover);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(snapshotPopover_);
        snapshotPopover_->show();
        popover->adjustSize();
        popover_ = popover;
    }
    // Above the timeline, at the point it was asked for.
    const QPoint inWindow = toTopLeft(Point{x + fullScreen_.remembered(WindowMode::Playback).dividerPosition,
                                            playbackPanelViews_.skView->height() / 3.0},
                                      window_->height())
                                .toPoint();
    popover_->move(window_->mapToGlobal(inWindow) - QPoint(popover_->width() / 2, popover_->height()));
    popover_->show();
}

// --- Time panel and date-range panel ---

void KLMainWindowController::btnCalendarclicked()
{
    panelPlaybackTimeSetting_->setDelegate(this);
    panelPlaybackTimeSetting_->lblDurationWarning()->hide();
    panelPlaybackTimeSetting_->open();
    const QDateTime now = QDateTime::currentDateTime();
    panelPlaybackTimeSetting_->datepickerStartDate()->setDate(now.date());
    panelPlaybackTimeSetting_->datepickerEndDate()->setDate(now.addSecs(86400).date());
}

void KLMainWindowController::btnDateBeforeclicked()
{
    changePlaybackDay(-1);
}

void KLMainWindowController::btnDateAfterclicked()
{
    changePlaybackDay(1);
}

void KLMainWindowController::changePlaybackDay(qint64 days)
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

bool KLMainWindowController::playbackDateSettingsPanelComfirmDateWithString(const QString &date, const QString &time,
                                                                            const QDateTime &dateBegin,
                                                                            const QDateTime &dateEnd)
{
    if (!currentPlaybackChannel_ || !timeSliderLayer_)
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

void KLMainWindowController::playbackDateSettingsPanelCancel()
{
    panelPlaybackTimeSetting_->reject();
}

// --- Recording lists on the timeline ---

void KLMainWindowController::queryRecordingLists(const QDateTime &endDate)
{
    const qint32 channelNumber = qint32(currentPlaybackChannel_->mSortOrder() + 1);
    const int type = timeSliderLayer_->showRecordingType();
    if (type != 1)
        service_.qurey24hourRecFilesOfChannelIdx(channelNumber, mainServer_, endDate, false);
    if (type != 2)
        service_.qurey24hourRecFilesOfChannelIdx(channelNumber, mainServer_, endDate, true);
}

void KLMainWindowController::showRecordingsOfShownDay(bool isAlarm)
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

void KLMainWindowController::notifyGetRecfileNamesOfChannelIdx(qint64 channelIdx,
                                                               const std::shared_ptr<KLNVRServer> &server,
                                                               bool isAlarm)
{
    // Lists of another channel, or of a channel no longer played, are not drawn.
    if (!timeSliderLayer_ || !currentPlaybackChannel_ || server != mainServer_ ||
        channelIdx != currentPlaybackChannel_->mSortOrder())
        return;
    showRecordingsOfShownDay(isAlarm);
}

void KLMainWindowController::notifyGetEdgeRecordingDataOfChannelIdx(qint64 channelIdx,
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

void KLMainWindowController::playbackSessionDidStartPlaying(KLPlaybackSessionControlManager &manager)
{
    if (&manager == currentPlaybackManager_)
        isPaused_ = false;
}

void KLMainWindowController::sessionDidStartPlayingFromPause(KLPlaybackSessionControlManager &manager)
{
    if (&manager == currentPlaybackManager_)
        isPaused_ = false;
}

void KLMainWindowController::playbackSessionDidEncounterError(KLPlaybackSessionControlManager &, int code)
{
    KLLog(QStringLiteral("[Window Controller] playbackSessionDidEncounterError:"));
    KLLog(QStringLiteral("[Window Controller] errorCode: %1").arg(code));
}

void KLMainWindowController::decodedFrameImage(const QImage &picture, const ImageInfo &imageInfo)
{
    if (isPaused_)
        return;
    if (const auto time = PlaybackDay::timeOfPicture(imageInfo.timeStamp)) {
        if (timeSliderLayer_)
            timeSliderLayer_->setSeekbarOnTime(*time, kEndOfDay);
        if (timePanelScene_)
            timePanelScene_->lblTime()->setText(*time);
    }
    currentPlaybackView_->updateView(picture);
    if (imageInfo.codec == wp::media::kCodecMxPEG)
        currentPlaybackView_->showNotSupportingWarming(currentDir_ == -1 || currentSpeed_ >= 2);
}

void KLMainWindowController::decodedFrameAudio(const QByteArray &audio, const AudioInfo &audioInfo)
{
    if (isPaused_ || !isPBAudioEnable_)
        return;
    if (std::exchange(isPBAudioNeedReset_, false))
        audioQueuePlayer_->pushAudioFrame(audio, audioInfo, true);
    else
        audioQueuePlayer_->pushAudioFrame(audio, audioInfo);
}

// --- Export ---

bool KLMainWindowController::startExportVideoWithBeginDate(const QDateTime &begin, const QDateTime &end,
                                                           bool isAlarmOnly)
{
    const QString name = QStringLiteral("%1~%2.mp4").arg(begin.toString(kExportNamePattern),
                                                        end.toString(kExportNamePattern));
    QPointer<KLMainWindowController> self(this);
    exportSavePanel_->beginSheet(tr("Export To"), name, [self, begin, end, isAlarmOnly](const QString &path) {
        if (self)
            self->startExport(begin, end, isAlarmOnly, path);
    });
    return true;
}

void KLMainWindowController::startExport(const QDateTime &begin, const QDateTime &end, bool isAlarmOnly,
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

void KLMainWindowController::notifyReadyForExportMedia(KLExportMediaManager &manager)
{
    manager.startExportMedia();
    if (timeSliderLayer_)
        timeSliderLayer_->setIsExporting(true);
}

void KLMainWindowController::report(ExportReportCode code, KLExportMediaManager &manager)
{
    switch (code) {
    case ExportReportCode::WriterStartWriting:
        panelExportProgress_->progressBar()->setValue(0);
        panelExportProgress_->open();
        break;
    case ExportReportCode::SetupWriterFail: {
        // The writer can write nothing more; the session is stopped too,
        // after the manager has finished telling.
        QPointer<KLMainWindowController> self(this);
        KLExportMediaManager *failed = &manager;
        QTimer::singleShot(0, this, [self, failed] {
            if (self && self->exportManager_.get() == failed)
                failed->stopExportMedia();
        });
        [[fallthrough]];
    }
    case ExportReportCode::SessionError:
        endExportSheet();
        if (timeSliderLayer_)
            timeSliderLayer_->setIsExporting(false);
        ExportFailureAlert::open(window_, code, manager.filePath());
        break;
    default:
        break;
    }
}

void KLMainWindowController::notifyExportMediaProgress(std::int64_t percent, KLExportMediaManager &)
{
    panelExportProgress_->progressBar()->setValue(int(std::clamp<std::int64_t>(percent, 0, 100)));
    panelExportProgress_->progressBar()->repaint();
}

void KLMainWindowController::notifyExportMediaFinished(KLExportMediaManager &manager)
{
    if (timeSliderLayer_)
        timeSliderLayer_->setIsExporting(false);
    endExportSheet();
    if (manager.exportedFrameCount() == 0) {
        auto *alert = new QMessageBox(QMessageBox::Information, QString(),
                                      tr("There are no recordings in this range."), QMessageBox::Ok, window_);
        alert->setObjectName(QStringLiteral("exportEmptyAlert"));
        alert->setAttribute(Qt::WA_DeleteOnClose);
        alert->setWindowModality(Qt::WindowModal);
        alert->open();
    }
}

void KLMainWindowController::notifyExportMediaManagerClose(KLExportMediaManager &)
{
    if (timeSliderLayer_)
        timeSliderLayer_->setIsExporting(false);
    endExportSheet();
}

void KLMainWindowController::endExportSheet()
{
    if (panelExportProgress_ && panelExportProgress_->isVisible())
        panelExportProgress_->done(QDialog::Accepted);
}

void KLMainWindowController::btnExportCancelClicked()
{
    KLNotificationCenter::defaultCenter().postNotificationName(kStopExportManager);
}
