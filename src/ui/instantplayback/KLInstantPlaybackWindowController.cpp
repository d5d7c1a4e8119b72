#include "ui/instantplayback/KLInstantPlaybackWindowController.h"

#include "media/codec/CodecID.h"
#include "ui/common/ChildWindowStyle.h"
#include "ui/common/QtCoordinates.h"
#include "ui/common/UiFonts.h"
#include "ui/common/UiImageLibrary.h"
#include "ui/common/WindowMouseNotifications.h"
#include "service/core/KLLog.h"
#include "ui/common/UiLog.h"
#include "service/dataservice/KLNotificationCenter.h"
#include "ui/instantplayback/KLInstantPlaybackWindowLayout.h"
#include "ui/instantplayback/KLShuttleLayer.h"
#include "media/playback/KLPlaybackRequestOperation.h"
#include "ui/playback/KLPlaybackSessionCloser.h"
#include "media/playback/KLPlaybackSessionControlManager.h"
#include "ui/playback/ShuttleCommandSender.h"
#include "service/records/KLNVRChannel.h"
#include "ui/scene/NodeSceneView.h"
#include "ui/scene/UiSceneMetrics.h"
#include "ui/widgets/SeekSlider.h"
#include "ui/widgets/StretchedImageView.h"

#include <QEvent>
#include <QLabel>
#include <QTimeZone>
#include <QWidget>

#include <cmath>

using namespace wp::ui;

namespace {

const QString kDateTimePattern = QStringLiteral("yyyy-MM-dd \n HH:mm:ss");
const QString kRangePattern = QStringLiteral("HH:mm:ss");
// The slider's 0…1 covers the relative positions 85200…86400, the last 20 minutes.
constexpr qint64 kLastPosition = 86400;
// The server's answer to an open whose range holds no recording.
constexpr int kNoRecordingsCode = 60;

QLabel *makeLabel(QWidget *parent, const char *name, const QColor &color, double pixels, Qt::Alignment alignment)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    QFont font = systemFont(0);
    font.setPixelSize(int(pixels));
    label->setFont(font);
    label->setAlignment(alignment);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name(QColor::HexArgb)));
    return label;
}

// The picture times are written in UTC, as the session reads them.
QDateTime pictureTime(const QString &timeStamp)
{
    QDateTime time = QDateTime::fromString(timeStamp, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    time.setTimeZone(QTimeZone::utc());
    return time;
}

} // namespace

KLInstantPlaybackWindowController::KLInstantPlaybackWindowController(std::shared_ptr<KLNVRServer> server,
                                                                     std::shared_ptr<KLNVRChannel> channel,
                                                                     const QDateTime &currentTime,
                                                                     bool alarmVideoOnly, QWidget *parentWindow)
    : mainServer(std::move(server))
    , mainChannel(std::move(channel))
    , currentPlaybackTime(currentTime)
    , m_pbManager(std::make_unique<KLPlaybackSessionControlManager>(mainServer, mainChannel, QDateTime(),
                                                                    currentPlaybackTime, alarmVideoOnly))
    , parentWindow_(parentWindow)
{
    m_pbManager->setWindow_delegate(this);
    m_pbManager->setDelegate(this);
}

KLInstantPlaybackWindowController::~KLInstantPlaybackWindowController()
{
    delegate_ = nullptr;
    m_pbManager->setWindow_delegate(nullptr);
    m_pbManager->setDelegate(nullptr);
    KLPlaybackSessionCloser::closeAndRelease(std::move(m_pbManager));
    delete window_;
}

QWidget *KLInstantPlaybackWindowController::window()
{
    if (!window_) {
        window_ = new QWidget(parentWindow_);
        windowDidLoad();
    }
    return window_;
}

void KLInstantPlaybackWindowController::windowDidLoad()
{
    KLNotificationCenter::defaultCenter().postNotificationName(kSetWindowIgnoresMouseEventsTrue);
    applyChildWindowStyle(window_);
    const QString name = mainChannel ? mainChannel->mChannelName() : QString();
    window_->setWindowTitle(!name.isEmpty() || !mainChannel ? name
                                                             : tr("Camera %1").arg(mainChannel->mSortOrder() + 1));
    window_->setFixedSize(kWindowWidth, kWindowHeight);
    window_->installEventFilter(this);
    layoutControls();
    redrawShuttle();
    m_pbManager->setOutputSize(video_view->size() * window_->devicePixelRatioF());
    openPending_ = true;
    m_pbManager->openSession();
}

void KLInstantPlaybackWindowController::layoutControls()
{
    mainView = new QWidget(window_);
    mainView->setGeometry(0, 0, kWindowWidth, kWindowHeight);
    const auto layout = KLInstantPlaybackWindowLayout::forSize({double(kWindowWidth), double(kWindowHeight)});

    video_view = new StretchedImageView(mainView);
    video_view->setObjectName(QStringLiteral("video_view"));
    setFrame(video_view, layout.video_view);
    video_view->setImage(UiImageLibrary::image(QStringLiteral("video.png"), window_->devicePixelRatioF()));

    timeSeekBar = new SeekSlider(mainView);
    timeSeekBar->setObjectName(QStringLiteral("timeSeekBar"));
    setFrame(timeSeekBar, layout.timeSeekBar);
    timeSeekBar->setRange(0, kSliderSteps);
    timeSeekBar->setEnabled(false);
    connect(timeSeekBar, &SeekSlider::sliderPressed, this, [this] { timeSliderChange(SliderEvent::Press); });
    connect(timeSeekBar, &SeekSlider::sliderMoved, this, [this] { timeSliderChange(SliderEvent::Drag); });
    connect(timeSeekBar, &SeekSlider::sliderReleased, this, [this] { timeSliderChange(SliderEvent::Release); });

    const QColor white(255, 255, 255, int(0.9 * 255));
    // Our window is dark: the range ends are drawn in the glyph colour instead of black.
    const QColor glyph(0xe6, 0xe9, 0xed, int(0.9 * 255));
    currDateTime = makeLabel(mainView, "currDateTime", white, 18, Qt::AlignCenter);
    setFrame(currDateTime, layout.currDateTime);
    startTimeText = makeLabel(mainView, "startTimeText", glyph, 13, Qt::AlignCenter);
    setFrame(startTimeText, layout.startTimeText);
    endTimeText = makeLabel(mainView, "endTimeText", glyph, 13, Qt::AlignCenter);
    setFrame(endTimeText, layout.endTimeText);
    notSupportWarming = makeLabel(mainView, "notSupportWarming", white, 16, Qt::AlignLeft | Qt::AlignVCenter);
    setFrame(notSupportWarming, layout.notSupportWarming);
    notSupportWarming->setText(tr("Format is not support"));
    notSupportWarming->hide();
    placeholderText = makeLabel(mainView, "placeholderText", white, 18, Qt::AlignCenter);
    placeholderText->setWordWrap(true);
    // Under the placeholder picture's mark, which sits in the middle.
    const Rect picture = layout.video_view;
    setFrame(placeholderText, {picture.x, picture.y, picture.width, picture.height / 2 - 40});
}

void KLInstantPlaybackWindowController::redrawShuttle()
{
    skShuttleView_ = new NodeSceneView(window_);
    setFrame(skShuttleView_, {0, 0, double(kWindowWidth), double(kShuttleHeight)});
    shuttle_ = std::make_unique<KLShuttleLayer>(Size{double(kWindowWidth), double(kShuttleHeight)},
                                                UiSceneMetrics::shared());
    shuttle_->setDelegate(this);
    skShuttleView_->presentScene(*shuttle_);
}

// --- the session ------------------------------------------------------------

void KLInstantPlaybackWindowController::playbackSessionDidOpen(KLPlaybackSessionControlManager &)
{
    KLLogDebug(wpUi(), QStringLiteral("[Window Controller] -- Session open"));
    openPending_ = false;
    if (closing_) {
        if (!m_pbManager->getSessionID().isEmpty())
            m_pbManager->stopAndClose();
        else
            finishClosing();
        return;
    }
    m_pbManager->setPlaybackSpeedWhenOpen();
    m_pbManager->rewindWhenOpen();
    m_pbManager->relativeSeekWhenOpen();
    shuttleRules_.sessionOpened(1, -1);
    m_pbManager->play();
}

void KLInstantPlaybackWindowController::playbackSessionDidStartPlaying(KLPlaybackSessionControlManager &)
{
    KLLogDebug(wpUi(), QStringLiteral("[Window Controller] -- Session did start playing"));
    allowShuttleInput();
}

void KLInstantPlaybackWindowController::playbackSessionDidPausePlaying(KLPlaybackSessionControlManager &)
{
    KLLogDebug(wpUi(), QStringLiteral("[Window Controller] -- Session did pause playing"));
    allowShuttleInput();
}

void KLInstantPlaybackWindowController::sessionDidStartPlayingFromPause(KLPlaybackSessionControlManager &)
{
    KLLogDebug(wpUi(), QStringLiteral("[Window Controller] -- Session did start playing From Pause"));
    allowShuttleInput();
}

void KLInstantPlaybackWindowController::allowShuttleInput()
{
    if (shuttle_)
        shuttle_->setMUserControlPemission(true);
}

void KLInstantPlaybackWindowController::playbackSessionDidEncounterError(KLPlaybackSessionControlManager &, int code)
{
    KLLogWarning(wpUi(), QStringLiteral("[Window Controller] playbackSessionDidEncounterError:"));
    KLLogWarning(wpUi(), QStringLiteral("[Window Controller] errorCode: %1").arg(code));
    // Commands wait behind the open, so an error while it is pending is its own.
    if (openPending_ && m_pbManager->getSessionID().isEmpty()) {
        openPending_ = false;
        if (closing_) {
            finishClosing();
            return;
        }
        // Nothing will play: the shuttle must not say it does.
        if (shuttle_)
            shuttle_->showStopped();
        if (code == kNoRecordingsCode && placeholderText)
            placeholderText->setText(KLPlaybackRequestOperation::localizedPlaybackErrorExplanationForCode(code));
    }
}

void KLInstantPlaybackWindowController::playbackSessionPlaybackPositionSetDidFail(KLPlaybackSessionControlManager &,
                                                                                  int code)
{
    KLLogWarning(wpUi(), QStringLiteral("[Window Controller] playbackSessionPlaybackPositionSetDidFail:"));
    KLLogWarning(wpUi(), QStringLiteral("[Window Controller] errorCode: %1").arg(code));
}

void KLInstantPlaybackWindowController::playbackSessionStopAndClose()
{
    KLLogDebug(wpUi(), QStringLiteral("[Window Controller] -- Playback Stop And Close"));
    finishClosing();
}

// --- pictures -----------------------------------------------------------------

void KLInstantPlaybackWindowController::decodedFrameImage(const QImage &picture, const ImageInfo &info)
{
    if (closing_ || !window_)
        return;
    if (b_firstFrame) {
        b_firstFrame = false;
        estimatedStartTime_ = m_pbManager->getEstimatedStartTime();
        estimatedEndTime_ = m_pbManager->getEstimatedEndTime();
        startTimeText->setText(estimatedStartTime_.toLocalTime().toString(kRangePattern));
        endTimeText->setText(estimatedEndTime_.toLocalTime().toString(kRangePattern));
        timeSeekBar->setEnabled(true);
    }
    const QDateTime time = pictureTime(info.timeStamp);
    currDateTime->setText(time.toLocalTime().toString(kDateTimePattern));

    float fraction = 0;
    if (time.isValid() && estimatedStartTime_.isValid() && estimatedStartTime_ < estimatedEndTime_)
        fraction = float(double(estimatedStartTime_.secsTo(time)) / double(estimatedStartTime_.secsTo(estimatedEndTime_)));

    video_view->setImage(picture);
    if (!isDuringDrag && fraction <= 1)
        timeSeekBar->setValue(int(std::lround(double(fraction) * kSliderSteps)));

    if (info.codec == wp::media::kCodecMxPEG)
        notSupportWarming->setVisible(shuttleRules_.showsFormatWarning());
}

// --- the slider -----------------------------------------------------------------

void KLInstantPlaybackWindowController::timeSliderChange(SliderEvent event)
{
    switch (event) {
    case SliderEvent::Press:
    case SliderEvent::Drag:
        isDuringDrag = true;
        return;
    case SliderEvent::Release:
        break;
    }
    const int steps = timeSeekBar->sliderPosition();
    // Whole steps, so each position is an exact second: 0 gives 85200, 1200 gives 86400.
    const qint64 seek = kLastPosition - (kSliderSteps - steps);
    KLLogDebug(wpUiInput(), QStringLiteral("endDrag"));
    KLLogDebug(wpUiInput(), QStringLiteral("=== Time slider value: %1 ===").arg(double(steps) / kSliderSteps, 0, 'f', 6));
    KLLogDebug(wpUiInput(), QStringLiteral("=== seek value: %1 ===").arg(seek));
    m_pbManager->relativeSeek(seek);
    isDuringDrag = false;
}

// --- the shuttle ------------------------------------------------------------------

void KLInstantPlaybackWindowController::startPlayback(float speed, int direction)
{
    startPlaybackSessionFromPauseWithSpeed(qint64(speed), direction);
}

void KLInstantPlaybackWindowController::startPlaybackSessionFromPauseWithSpeed(qint64 speed, int direction)
{
    shuttleRules_.startFromPause(double(speed), direction);
}

void KLInstantPlaybackWindowController::pausePlayback()
{
    shuttleRules_.pause();
}

void KLInstantPlaybackWindowController::speedChanged(qint64 speed)
{
    shuttleRules_.changeSpeed(double(speed));
}

void KLInstantPlaybackWindowController::playDirectionChaged(int direction)
{
    shuttleRules_.changeDirection(direction);
}

void KLInstantPlaybackWindowController::sendShuttleCommand(const ShuttleCommand &command)
{
    sendShuttleCommandToSession(*m_pbManager, command);
}

// --- closing ----------------------------------------------------------------------

bool KLInstantPlaybackWindowController::eventFilter(QObject *watched, QEvent *event)
{
    // Qt sends a close to a window that is already closed, too; it ends once.
    if (watched == window_ && event->type() == QEvent::Close && event->isAccepted() && !closing_)
        windowWillClose();
    return QObject::eventFilter(watched, event);
}

void KLInstantPlaybackWindowController::windowWillClose()
{
    closing_ = true;
    KLNotificationCenter::defaultCenter().postNotificationName(kSetWindowIgnoresMouseEventsFalse);
    if (!m_pbManager->getSessionID().isEmpty())
        m_pbManager->stopAndClose();
    else if (!openPending_)
        finishClosing();
    // Otherwise the open's outcome finishes the close.
}

void KLInstantPlaybackWindowController::finishClosing()
{
    if (closeReported_)
        return;
    closeReported_ = true;
    postCloseAndRelease(*this, InstantWindowCloseDelegate::kInstantPlaybackWindow);
}
