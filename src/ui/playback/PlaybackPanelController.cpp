#include "ui/playback/PlaybackPanelController.h"

#include "media/audio/KLAudioQueuePlayer.h"
#include "media/codec/CodecID.h"
#include "media/playback/KLPlaybackRequestOperation.h"
#include "media/playback/KLPlaybackSessionCloser.h"
#include "media/playback/KLPlaybackThumbnailRequester.h"
#include "media/snapshot/PlaybackThumbnailFile.h"
#include "service/core/KLLog.h"
#include "ui/common/UiLog.h"
#include "service/dataservice/KLDataService.h"
#include "service/records/KLEdgeRecordingTimeData.h"
#include "service/records/KLNVRChannel.h"
#include "service/records/KLNVRServer.h"
#include "service/util/KLNVRDateExtensions.h"
#include "ui/common/QtCoordinates.h"
#include "ui/common/ServiceBridge.h"
#include "ui/common/UiImageLibrary.h"
#include "ui/playback/PlaybackDay.h"
#include "ui/playback/PlaybackExportController.h"
#include "ui/playback/PlaybackPanelHost.h"
#include "ui/playback/PlaybackShuttle.h"
#include "ui/playback/PlaybackSnapshotPopover.h"
#include "ui/playback/PlaybackThumbnailLookup.h"
#include "ui/scene/NodeSceneView.h"
#include "ui/scene/UiSceneMetrics.h"
#include "ui/tile/KLTileView.h"
#include "ui/tile/KLVideoViewController.h"
#include "ui/timeline/KLPlaybackTimeDetailSettingPanel.h"
#include "ui/timeline/KLPlaybackTimePanelScene.h"
#include "ui/timeline/KLTimeSliderLayer.h"

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QScreen>
#include <QTimeZone>
#include <QVBoxLayout>

using namespace wp::ui;
using wp::media::PlaybackMotion;
using wp::media::PlaybackSession;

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
const QString kSeekTimePattern = QStringLiteral("yyyyMMddHHmmss");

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

Size viewSize(const QWidget &view)
{
    return {double(view.width()), double(view.height())};
}

QString timeOfDay(const QDateTime &time)
{
    return time.toLocalTime().toString(QStringLiteral("HH:mm:ss"));
}

} // namespace

PlaybackPanelController::PlaybackPanelController(std::shared_ptr<KLNVRServer> server, KLDataService &service,
                                                 Window window, std::shared_ptr<ExportSavePanel> exportSavePanel)
    : mainServer_(std::move(server)), service_(service), window_(window),
      export_(std::make_unique<PlaybackExportController>(mainServer_, window_.window, std::move(exportSavePanel)))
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
    // The tile was made for the first channel: nothing is chosen yet.
    setCurrentPlaybackChannel(nullptr);

    // The timeline takes no input while an export runs.
    connect(export_.get(), &PlaybackExportController::exportingChanged, this, [this](bool exporting) {
        if (timeSliderLayer_)
            timeSliderLayer_->setIsExporting(exporting);
    });
    connect(window_.bridge, &ServiceBridge::recFileNamesReceived, this,
            &PlaybackPanelController::notifyGetRecfileNamesOfChannelIdx);
    connect(window_.bridge, &ServiceBridge::edgeRecordingDataReceived, this,
            &PlaybackPanelController::notifyGetEdgeRecordingDataOfChannelIdx);
    connect(window_.bridge, &ServiceBridge::recordingListsFinished, this,
            &PlaybackPanelController::notifyRecordingListsFinished);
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
    drawSession();
}

void PlaybackPanelController::backToMonitor()
{
    // Live mode plays nothing back; the session is opened again, where it
    // was, when play is pressed back in playback mode.
    keptThroughLiveMode_ = bool(currentPlaybackChannel_);
    playAwaitsLists_ = false;
    if (session_)
        session_->close();
    KLPlaybackThumbnailRequester::shared()->stopPlaybackSnapshots();
    showPlaceholder();
    window_.playbackView->showNotSupportingWarming(false);
    if (popover_)
        popover_->hide();
    isPBAudioEnable_ = false;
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
    const bool permitted = tileChannel && tileChannel->mPlaybackAuthorization();
    timeSliderLayer_->setIsUserPermitted(permitted);
    // Live mode would have let go of a channel it kept only for Play: that
    // one is chosen afresh.
    const bool current = channel == currentPlaybackChannel_ && !keptThroughLiveMode_;
    if (current && session_ && session_->state() == PlaybackSession::State::Failed) {
        // Its session failed: a new one opens where the old one stopped.
        session_->open();
        return;
    }
    if (current) {
        releasePlaybackChannel();
        return;
    }
    clearPlayback();
    setCurrentPlaybackChannel(channel);
    isPBAudioEnable_ = false;
    const QDate today = QDate::currentDate();
    showPlaybackDay(today);
    if (permitted) {
        const PlaybackDay::Window window = PlaybackDay::window(today);
        startSession(window.start, window.end);
        service_.qurey24hourRecFilesOfChannelIdx(qint32(channel->mSortOrder() + 1), mainServer_, true);
        service_.qurey24hourRecFilesOfChannelIdx(qint32(channel->mSortOrder() + 1), mainServer_, false);
    } else {
        drawSession();
        window_.playbackView->showPlaybackStatus(tr("You have no permission to play back this channel."));
    }
    window_.playbackTile->forceDisableCropMode();
}

void PlaybackPanelController::releasePlaybackChannel()
{
    if (!currentPlaybackChannel_)
        return;
    clearPlayback();
    setCurrentPlaybackChannel(nullptr);
    drawSession();
    window_.playbackTile->forceDisableCropMode();
}

void PlaybackPanelController::clearPlayback()
{
    // What the panel no longer shows is closed: the session and its thumbnails.
    releaseSession();
    // Forward at real time, at the start of the day, without bars.
    motionWithoutSession_ = {};
    timeSliderLayer_->clearTimeDisplay();
    timeSliderLayer_->setSeekbarOnTime(kStartOfDay, kEndOfDay);
    if (timePanelScene_)
        timePanelScene_->lblTime()->setText(kStartOfDay);
    showPlaceholder();
    window_.playbackView->showNotSupportingWarming(false);
    window_.playbackView->showPlaybackStatus(QString());
}

void PlaybackPanelController::setCurrentPlaybackChannel(std::shared_ptr<KLNVRChannel> channel)
{
    keptThroughLiveMode_ = false;
    currentPlaybackChannel_ = std::move(channel);
    // -1 is no channel: the title is empty.
    window_.playbackTile->changeChannelName(currentPlaybackChannel_ ? currentPlaybackChannel_->mSortOrder() : -1);
    emit currentPlaybackChannelChanged(currentPlaybackChannel_);
}

// --- The session ---

bool PlaybackPanelController::alarmOnly() const
{
    return timeSliderLayer_ && timeSliderLayer_->showRecordingType() == 1;
}

void PlaybackPanelController::startSession(const QDateTime &start, const QDateTime &end, const QDateTime &position,
                                           bool playing)
{
    releaseSession();
    if (!currentPlaybackChannel_)
        return;
    keptThroughLiveMode_ = false;
    PlaybackSession::Source source;
    source.channelID = currentPlaybackChannel_->mSortOrder();
    source.start = start;
    source.end = end;
    source.alarmOnly = alarmOnly();
    session_ = std::make_unique<PlaybackSession>(mainServer_, source);
    PlaybackSession *session = session_.get();
    connect(session, &PlaybackSession::stateChanged, this, &PlaybackPanelController::drawState);
    connect(session, &PlaybackSession::motionChanged, this, &PlaybackPanelController::drawMotion);
    connect(session, &PlaybackSession::positionChanged, this, &PlaybackPanelController::showPosition);
    connect(session, &PlaybackSession::pictureArrived, this, &PlaybackPanelController::showPicture);
    connect(session, &PlaybackSession::audioArrived, this, &PlaybackPanelController::playAudio);
    connect(session, &PlaybackSession::seekRefused, this, &PlaybackPanelController::refuseSeek);
    connect(session, &PlaybackSession::settled, this, &PlaybackPanelController::landSoughtPosition);
    connect(session, &PlaybackSession::stateChanged, this, [this](PlaybackSession::State state) {
        if (state != PlaybackSession::State::Failed)
            return;
        // A failed session plays nothing that was asked of it, as a play
        // it was given would not either.
        if (std::exchange(playAwaitsLists_, false))
            drawState();
        // What a drag of the shuttle asked for was refused, or nothing plays
        // it any more: the rest of the drag asks for nothing.
        if (timeSliderLayer_)
            timeSliderLayer_->cancelShuttleDrag();
    });
    isPBAudioNeedReset_ = true;
    session->setMotion(motionWithoutSession_);
    // Sent into a gap, the recorder lands on the next recording: the time
    // asked for is that one, so the time shown is where the session stands.
    if (position.isValid())
        session->seek(landedTime(position, source.alarmOnly, Lists::AllArrived));
    if (playing)
        session->play(session->wantedMotion());
    else
        session->open();
    drawSession();
    showOpeningTime();
    keepExportRangeInside();
}

QDateTime PlaybackPanelController::openingTime() const
{
    const PlaybackSession::Source &range = session_->source();
    return range.start.isValid() ? landedTime(range.start, range.alarmOnly, Lists::SoFar) : QDateTime();
}

void PlaybackPanelController::showOpeningTime()
{
    // A session opens at the first recorded second of its range: before its
    // first picture the time shown is that one, as far as the recording
    // lists tell; shown again as each list arrives, so the last one decides.
    if (!session_ || session_->position().isValid() || !timeSliderLayer_ || timeSliderLayer_->holdsSeekBar())
        return;
    showPosition(openingTime());
}

void PlaybackPanelController::releaseSession()
{
    // The thumbnails of the session's range are not wanted any more either.
    KLPlaybackThumbnailRequester::shared()->stopPlaybackSnapshots();
    seekNoteShown_ = false;
    playAwaitsLists_ = false;
    if (!session_)
        return;
    motionWithoutSession_ = session_->wantedMotion();
    KLPlaybackSessionCloser::closeAndRelease(std::move(session_));
}

PlaybackMotion PlaybackPanelController::wantedMotion() const
{
    return session_ ? session_->wantedMotion() : motionWithoutSession_;
}

void PlaybackPanelController::setWantedMotion(PlaybackMotion motion)
{
    if (session_) {
        session_->setMotion(motion); // its answer redraws
        return;
    }
    motionWithoutSession_ = motion;
    drawMotion();
}

void PlaybackPanelController::drawSession()
{
    drawState();
    drawMotion();
}

void PlaybackPanelController::drawState()
{
    if (!timeSliderLayer_)
        return;
    if (!session_) {
        timeSliderLayer_->showPlaying(false);
        return;
    }
    const PlaybackSession::State state = session_->state();
    // What the user asked for, as a press shows it at once: a pause on its
    // way already shows play, a play waiting for the lists pause.
    timeSliderLayer_->showPlaying(session_->wantsToPlay() || playAwaitsLists_);
    if (state == PlaybackSession::State::Failed) {
        KLLogWarning(wpUi(), QStringLiteral("[Window Controller] errorCode: %1").arg(session_->failureCode()));
        const bool empty = session_->failureCode() == PlaybackSession::kNoRecordings;
        window_.playbackView->showPlaybackStatus(
            empty ? KLPlaybackRequestOperation::localizedPlaybackErrorExplanationForCode(PlaybackSession::kNoRecordings)
                  : tr("Playback stopped"));
    } else if (!seekNoteShown_) {
        window_.playbackView->showPlaybackStatus(QString());
    }
}

void PlaybackPanelController::drawMotion()
{
    if (timeSliderLayer_)
        timeSliderLayer_->showMotion(
            PlaybackShuttle::shownSpeed(session_ ? session_->motion() : motionWithoutSession_));
}

void PlaybackPanelController::showPosition(const QDateTime &position)
{
    // While the seek bar is dragged, the time shown is the dragged one.
    if (!position.isValid() || (timeSliderLayer_ && timeSliderLayer_->holdsSeekBar()))
        return;
    followPlayedDay(position.toLocalTime().date());
    const QString time = timeOfDay(position);
    if (timeSliderLayer_)
        timeSliderLayer_->setSeekbarOnTime(time, kEndOfDay);
    if (timePanelScene_)
        timePanelScene_->lblTime()->setText(time);
}

void PlaybackPanelController::showPicture(const QImage &picture, const ImageInfo &imageInfo)
{
    if (std::exchange(seekNoteShown_, false))
        window_.playbackView->showPlaybackStatus(QString());
    window_.playbackView->updateView(picture);
    if (imageInfo.codec == wp::media::kCodecMxPEG && session_) {
        const PlaybackMotion motion = session_->wantedMotion();
        window_.playbackView->showNotSupportingWarming(
            PlaybackShuttle::showsFormatWarning(motion.speed, motion.direction));
    }
}

void PlaybackPanelController::playAudio(const QByteArray &audio, const AudioInfo &audioInfo)
{
    if (!isPBAudioEnable_)
        return;
    if (std::exchange(isPBAudioNeedReset_, false))
        window_.audio->pushAudioFrame(audio, audioInfo, true);
    else
        window_.audio->pushAudioFrame(audio, audioInfo);
}

void PlaybackPanelController::refuseSeek(const QDateTime &time, int code)
{
    KLLogWarning(wpUi(), QStringLiteral("[Window Controller] seek refused, errorCode: %1").arg(code));
    seekNoteShown_ = true;
    window_.playbackView->showPlaybackStatus(
        time.isValid() ? tr("There is no recording at %1 or later.").arg(timeOfDay(time))
                       : tr("There is no recording there."));
    if (session_ && session_->position().isValid())
        showPosition(session_->position());
    else
        showOpeningTime();
}

void PlaybackPanelController::showPlaceholder()
{
    window_.playbackView->updateView(UiImageLibrary::image(kVideoImage));
}

void PlaybackPanelController::seekTo(const QString &seekTime)
{
    if (!session_)
        return;
    QDateTime time = QDateTime::fromString(seekTime, kSeekTimePattern);
    if (!time.isValid())
        return;
    time.setTimeZone(QTimeZone::systemTimeZone());
    const PlaybackSession::Source &range = session_->source();
    // A range narrower than the day plays nothing outside it: say so rather
    // than send a seek the server refuses.
    if (range.start.isValid() && range.end.isValid() && (time < range.start || time >= range.end)) {
        seekNoteShown_ = true;
        window_.playbackView->showPlaybackStatus(tr("Choose a time between %1 and %2.")
                                                     .arg(timeOfDay(range.start), timeOfDay(range.end.addSecs(-1))));
        showPosition(session_->position().isValid() ? session_->position() : range.start);
        return;
    }
    if (std::exchange(seekNoteShown_, false))
        window_.playbackView->showPlaybackStatus(QString());
    session_->seek(landedTime(time, range.alarmOnly, Lists::AllArrived));
    landSoughtPosition();
}

QDateTime PlaybackPanelController::landedTime(const QDateTime &time, bool alarmOnly, Lists lists) const
{
    // Lists still on their way may lack the hours that fill what looks like a gap.
    if (lists == Lists::AllArrived && service_.pendingRecordingListCount() > 0)
        return time;
    QStringList recorded = recordingsOfDay(time.date(), true);
    if (!alarmOnly)
        recorded += recordingsOfDay(time.date(), false);
    const std::optional<QTime> landed = PlaybackDay::recordedFrom(recorded, time.time());
    return landed ? QDateTime(time.date(), *landed) : time;
}

void PlaybackPanelController::stopAllPlayback()
{
    releaseSession();
    currentPlaybackChannel_.reset();
    keptThroughLiveMode_ = false;
    enterPlaybackTime_ = 0;
    if (export_)
        export_->abandon();
}

// --- Timeline requests ---

// The session plays the motion it wants, which may be on its way to the
// server still.
void PlaybackPanelController::startPlayback()
{
    if (!session_) {
        // Nothing to play: the button shows play again.
        drawState();
        return;
    }
    // The channel kept through live mode is the one played again.
    keptThroughLiveMode_ = false;
    // Play starts at the time shown: before a first picture, that is where
    // the lists say the range's recordings start, and a recorder that would
    // start elsewhere (at recordings no list names) is sent there. Lists on
    // their way may still move that time (and those in so far may name a
    // later start than all of them do): the press waits until all are in,
    // so that where playing starts does not depend on when they come.
    playAwaitsLists_ = session_->standsWhereItOpens() && service_.pendingRecordingListCount() > 0;
    if (!playAwaitsLists_) {
        if (const QDateTime opening = openingTime();
            session_->standsWhereItOpens() && opening != session_->source().start)
            session_->seek(opening);
        session_->play(session_->wantedMotion());
    }
    drawState();
}

void PlaybackPanelController::notifyRecordingListsFinished()
{
    if (std::exchange(playAwaitsLists_, false))
        startPlayback();
    landSoughtPosition();
}

void PlaybackPanelController::pausePlayback()
{
    playAwaitsLists_ = false;
    if (session_)
        session_->pause();
    drawState();
    if (timePanelScene_)
        timePanelScene_->lblMs()->setText(kNoMilliseconds);
}

void PlaybackPanelController::speedChanged(qint64 speed)
{
    setWantedMotion(PlaybackShuttle::withSpeed(wantedMotion(), double(speed)));
}

void PlaybackPanelController::playDirectionChaged(int direction)
{
    setWantedMotion(PlaybackShuttle::withDirection(wantedMotion(), direction));
}

void PlaybackPanelController::speedStepped(bool faster)
{
    setWantedMotion(PlaybackShuttle::stepped(wantedMotion(), faster));
}

void PlaybackPanelController::seekOnTime(const QString &time)
{
    if (currentPlaybackChannel_ && !time.isEmpty())
        seekTo(time);
    else if (timeSliderLayer_ && timePanelScene_)
        // Without a channel nothing is sought: the bar goes back to the time shown.
        timeSliderLayer_->setSeekbarOnTime(timePanelScene_->lblTime()->text(), kEndOfDay);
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
    const PlaybackDay::Window day = PlaybackDay::window(shownPlaybackDay());
    const QDateTime start = session_ ? session_->source().start : day.start;
    const QDateTime end = session_ ? session_->source().end : day.end;
    const qint64 spacing =
        std::max<qint64>(1, start.secsTo(end) / KLPlaybackThumbnailRequester::kThumbnailsPerRange);
    const QString file =
        PlaybackThumbnailLookup::find(PlaybackThumbnailFile::folder(), mainServer_->mIPAdderss(),
                                      std::uint64_t(currentPlaybackChannel_->mSortOrder()), snapshotTime, spacing);
    snapshotPopover_->setThumbnail(file.isEmpty() ? QPixmap() : QPixmap(file));
    showPopover(x);
    if (const QString seekTime = seekTimeOfTag(timeTag); !seekTime.isEmpty())
        seekTo(seekTime);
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
    changeRecordingFilter(0);
}

void PlaybackPanelController::alarmRecording()
{
    changeRecordingFilter(1);
}

void PlaybackPanelController::regularRecording()
{
    changeRecordingFilter(2);
}

// The filter also says what the session plays: alarm recordings only, or
// all of them (the server cannot leave the alarm recordings out). A session
// that must change is replaced at the time shown, and goes on playing if it did.
void PlaybackPanelController::changeRecordingFilter(int type)
{
    menuRecordingtType_->close();
    if (!timeSliderLayer_ || type == timeSliderLayer_->showRecordingType())
        return;
    timeSliderLayer_->setShowRecordingType(type);
    if (!currentPlaybackChannel_ || !session_)
        return;
    const PlaybackSession::Source old = session_->source();
    const bool playAwaitsLists = playAwaitsLists_;
    // Landed where the lists say before they are asked for again: the new
    // session shows where the recorder puts it.
    if (old.alarmOnly != alarmOnly())
        startSession(old.start, old.end, session_->position(), session_->wantsToPlay());
    queryRecordingLists(old.end);
    // A play that waited for the old lists waits for these: they say where
    // the new session starts.
    if (playAwaitsLists && !std::exchange(playAwaitsLists_, true))
        drawState();
    landSoughtPosition();
}

void PlaybackPanelController::exportVideo()
{
    if (timeSliderLayer_)
        timeSliderLayer_->setTimesliderMode(timeSliderLayer_->timesliderMode() == 0 ? 1 : 0);
    keepExportRangeInside();
    menuExport_->close();
}

void PlaybackPanelController::keepExportRangeInside()
{
    if (!timeSliderLayer_ || timeSliderLayer_->timesliderMode() != 1)
        return;
    // The part of the shown day that the range played covers (all of it
    // without a session), in seconds of that day.
    const QDate day = shownPlaybackDay();
    qint64 from = 0;
    qint64 to = 86400;
    if (session_ && day.isValid()) {
        const QDateTime start = session_->source().start.toLocalTime();
        const QDateTime end = session_->source().end.toLocalTime();
        if (start.isValid() && start.date() == day)
            from = start.time().msecsSinceStartOfDay() / 1000;
        if (end.isValid() && end.date() == day)
            to = end.time().msecsSinceStartOfDay() / 1000;
    }
    if (from >= to)
        return;
    // Handles outside it would export what the timeline does not show.
    const qint64 begin = timeSliderLayer_->exportBeginSecond();
    const qint64 end = timeSliderLayer_->exportEndSecond();
    if (begin < from || end > to || begin >= end)
        timeSliderLayer_->setExportRange(from, to);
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
    if (currentPlaybackChannel_ && session_) {
        panelPlaybackTimeSetting_->proposeRange(session_->source().start, session_->source().end);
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

void PlaybackPanelController::followPlayedDay(const QDate &day)
{
    if (!timePanelScene_ || !timeSliderLayer_ || !currentPlaybackChannel_ || !day.isValid() ||
        day == shownPlaybackDay())
        return;
    showPlaybackDay(day);
    timeSliderLayer_->clearTimeDisplay();
    showRecordingsOfShownDay(true);
    showRecordingsOfShownDay(false);
    notifyGetEdgeRecordingDataOfChannelIdx(currentPlaybackChannel_->mSortOrder(), mainServer_);
    keepExportRangeInside();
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
    timeSliderLayer_->clearTimeDisplay();
    timeSliderLayer_->setSeekbarOnTime(kStartOfDay, kEndOfDay);
    timePanelScene_->lblTime()->setText(kStartOfDay);
    // Nothing of the day before stays on the tile.
    showPlaceholder();
    window_.playbackView->showPlaybackStatus(QString());
    if (!timeSliderLayer_->isUserPermitted())
        return;
    startSession(window.start, window.end);
    queryRecordingLists(window.end);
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
    timeSliderLayer_->clearTimeDisplay();
    timeSliderLayer_->setPlaybackDate(dateBegin);
    const QTime end = dateEnd.time();
    timeSliderLayer_->setSeekbarOnTime(time, QString::asprintf("%02i:%02i:%02i", end.hour(), end.minute(), end.second()));
    showPlaceholder();
    window_.playbackView->showPlaybackStatus(QString());
    if (!timeSliderLayer_->isUserPermitted())
        return true;
    startSession(dateBegin, dateEnd);
    queryRecordingLists(dateEnd);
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
    const QStringList files = recordingsOfDay(shownPlaybackDay(), isAlarm);
    if (!files.isEmpty())
        timeSliderLayer_->displayPlaybackFileContain(files, isAlarm);
}

QStringList PlaybackPanelController::recordingsOfDay(const QDate &day, bool isAlarm) const
{
    if (!day.isValid() || !currentPlaybackChannel_)
        return {};
    // Recording files are named by the day of the server's own dates.
    const QDateTime midnight = KLNVRDateExtensions::getDateOfYear(day.year(), day.month(), day.day(), 0, 0, 0);
    return PlaybackDay::recordingsOfDay(currentPlaybackChannel_->getRecFileNameFromTime(midnight, isAlarm), day);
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
    showOpeningTime();
    landSoughtPosition();
}

void PlaybackPanelController::landSoughtPosition()
{
    if (!session_ || !session_->positionSought() || session_->wantsToPlay() || !timeSliderLayer_ ||
        timeSliderLayer_->holdsSeekBar())
        return;
    // While a list, or a command of the session, is on its way, the landing
    // waits: the session says when it has settled, the service when the
    // lists are all in.
    if (session_->state() != PlaybackSession::State::Paused || !session_->isSettled() ||
        service_.pendingRecordingListCount() > 0)
        return;
    const QDateTime position = session_->position();
    if (const QDateTime landed = landedTime(position, session_->source().alarmOnly, Lists::AllArrived);
        landed != position)
        session_->seek(landed);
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

// --- Export ---

bool PlaybackPanelController::startExportVideoWithBeginDate(const QDateTime &begin, const QDateTime &end,
                                                           bool isAlarmOnly)
{
    if (!currentPlaybackChannel_)
        return false;
    export_->exportRange(currentPlaybackChannel_->mSortOrder(), begin, end, isAlarmOnly);
    return true;
}
