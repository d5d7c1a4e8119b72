/*
 * Drives the instant-playback window: it builds the widgets and the shuttle scene on the first
 * window() call, passes the shuttle's and the slider's requests to the playback session, and
 * redraws from the session's signals. The constructor connects stateChanged, motionChanged,
 * pictureArrived and positionChanged to the draw methods, and windowDidLoad() then seeks to the
 * opening position and plays. The first picture fixes the estimated range and enables the slider;
 * later positions move the slider unless a drag is in progress. Closing replaces those connections
 * with one that waits for the session to reach Closed, then posts closeAndRelease with
 * kInstantPlaybackWindow.
 */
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
#include "media/playback/KLPlaybackSessionCloser.h"
#include "ui/playback/PlaybackShuttle.h"
#include "service/records/KLNVRChannel.h"
#include "ui/scene/NodeSceneView.h"
#include "ui/scene/UiSceneMetrics.h"
#include "ui/widgets/SeekSlider.h"
#include "ui/widgets/StretchedImageView.h"

#include <QEvent>
#include <QLabel>
#include <QWidget>

#include <cmath>

using namespace wp::ui;

namespace {

// Two-line picture time for currDateTime; the range labels use only the clock time.
const QString kDateTimePattern = QStringLiteral("yyyy-MM-dd \n HH:mm:ss");
const QString kRangePattern = QStringLiteral("HH:mm:ss");
// The slider's 0…1 covers the relative positions 85200…86400, the last 20 minutes.
constexpr qint64 kLastPosition = 86400;
// Where the window starts: ten minutes before the end, backwards at real time.
constexpr qint64 kOpenPosition = 85800;
constexpr wp::media::PlaybackMotion kOpenMotion{1, -1};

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

} // namespace

// The session is built in the initialiser list from mainServer, mainChannel and
// currentPlaybackTime, which are declared, and so initialised, before m_pbSession. Its source
// holds the channel's sort order (0 without a channel), the channel, an empty date-time, the
// opening time and the alarm-only flag.
KLInstantPlaybackWindowController::KLInstantPlaybackWindowController(std::shared_ptr<KLNVRServer> server,
                                                                     std::shared_ptr<KLNVRChannel> channel,
                                                                     const QDateTime &currentTime,
                                                                     bool alarmVideoOnly, QWidget *parentWindow)
    : mainServer(std::move(server))
    , mainChannel(std::move(channel))
    , currentPlaybackTime(currentTime)
    , m_pbSession(std::make_unique<wp::media::PlaybackSession>(
          mainServer, wp::media::PlaybackSession::Source{mainChannel ? mainChannel->mSortOrder() : 0, mainChannel,
                                                         QDateTime(), currentPlaybackTime, alarmVideoOnly}))
    , parentWindow_(parentWindow)
{
    using wp::media::PlaybackSession;
    // Connected at once so every session report reaches the controller; each draw method checks
    // for the window or the shuttle before it touches a widget.
    connect(m_pbSession.get(), &PlaybackSession::stateChanged, this, &KLInstantPlaybackWindowController::drawState);
    connect(m_pbSession.get(), &PlaybackSession::motionChanged, this, &KLInstantPlaybackWindowController::drawMotion);
    connect(m_pbSession.get(), &PlaybackSession::pictureArrived, this,
            &KLInstantPlaybackWindowController::decodedFrameImage);
    connect(m_pbSession.get(), &PlaybackSession::positionChanged, this,
            &KLInstantPlaybackWindowController::showPosition);
}

KLInstantPlaybackWindowController::~KLInstantPlaybackWindowController()
{
    // Moving the session out leaves m_pbSession empty, so nothing after this line may use it.
    delegate_ = nullptr;
    KLPlaybackSessionCloser::closeAndRelease(std::move(m_pbSession));
    // Deleting a null QPointer does nothing when the window was never made or is already gone.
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
    // Paired with the False notification that windowWillClose() posts.
    KLNotificationCenter::defaultCenter().postNotificationName(kSetWindowIgnoresMouseEventsTrue);
    applyChildWindowStyle(window_);
    const QString name = mainChannel ? mainChannel->mChannelName() : QString();
    // Uses the channel's name; with no name, the 1-based camera number (sort order 3 gives "Camera
    // 4"); with no channel, an empty title.
    window_->setWindowTitle(!name.isEmpty() || !mainChannel ? name
                                                             : tr("Camera %1").arg(mainChannel->mSortOrder() + 1));
    window_->setFixedSize(kWindowWidth, kWindowHeight);
    window_->installEventFilter(this);
    layoutControls();
    redrawShuttle();
    // Asks for pictures in device pixels and needs layoutControls() first for video_view: at a
    // ratio of 2, a 600×400 view asks for 1200×800.
    m_pbSession->setOutputSize(video_view->size() * window_->devicePixelRatioF());
    // Ten minutes back, backwards at real time: the session sends speed,
    // direction and position once it is open, then plays.
    m_pbSession->seekRelative(kOpenPosition);
    m_pbSession->play(kOpenMotion);
    // Shows the wanted play state and motion now, before the session's first reports arrive.
    drawPlaying();
    drawMotion(m_pbSession->motion());
}

void KLInstantPlaybackWindowController::layoutControls()
{
    mainView = new QWidget(window_);
    mainView->setGeometry(0, 0, kWindowWidth, kWindowHeight);
    const auto layout = KLInstantPlaybackWindowLayout::forSize({double(kWindowWidth), double(kWindowHeight)});

    video_view = new StretchedImageView(mainView);
    video_view->setObjectName(QStringLiteral("video_view"));
    setFrame(video_view, layout.video_view);
    // A placeholder picture until decodedFrameImage replaces it with the first frame.
    video_view->setImage(UiImageLibrary::image(QStringLiteral("video.png"), window_->devicePixelRatioF()));

    timeSeekBar = new SeekSlider(mainView);
    timeSeekBar->setObjectName(QStringLiteral("timeSeekBar"));
    setFrame(timeSeekBar, layout.timeSeekBar);
    timeSeekBar->setRange(0, kSliderSteps);
    // Stays disabled until the first picture gives the range that the slider maps onto.
    timeSeekBar->setEnabled(false);
    // Press and drag only set isDuringDrag, so positions stop moving the slider; the seek is made
    // on release.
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
    // Its height is half the video frame less 40 pixels, from the frame's top: a 400-pixel frame
    // gives a 160-pixel label.
    setFrame(placeholderText, {picture.x, picture.y, picture.width, picture.height / 2 - 40});
}

void KLInstantPlaybackWindowController::redrawShuttle()
{
    // The scene is owned by shuttle_ and reports to this controller as its delegate; the view only
    // presents it.
    skShuttleView_ = new NodeSceneView(window_);
    setFrame(skShuttleView_, {0, 0, double(kWindowWidth), double(kShuttleHeight)});
    shuttle_ = std::make_unique<KLShuttleLayer>(Size{double(kWindowWidth), double(kShuttleHeight)},
                                                UiSceneMetrics::shared());
    shuttle_->setDelegate(this);
    skShuttleView_->presentScene(*shuttle_);
}

// --- the session ------------------------------------------------------------

void KLInstantPlaybackWindowController::drawState(wp::media::PlaybackSession::State state)
{
    using State = wp::media::PlaybackSession::State;
    switch (state) {
    case State::Paused:
    case State::Playing:
        KLLogDebug(wpUi(), state == State::Playing ? QStringLiteral("[Window Controller] -- Session did start playing")
                                                   : QStringLiteral("[Window Controller] -- Session did pause playing"));
        break;
    case State::Failed:
        // What a drag of the shuttle asked for was refused, or nothing plays
        // it any more: the rest of the drag asks for nothing.
        if (shuttle_)
            shuttle_->cancelShuttleDrag();
        KLLogWarning(wpUi(), QStringLiteral("[Window Controller] playbackSessionDidEncounterError:"));
        KLLogWarning(wpUi(), QStringLiteral("[Window Controller] errorCode: %1").arg(m_pbSession->failureCode()));
        // Only the no-recordings failure puts its explanation over the placeholder; any other code
        // is only logged.
        if (m_pbSession->failureCode() == wp::media::PlaybackSession::kNoRecordings && placeholderText)
            placeholderText->setText(KLPlaybackRequestOperation::localizedPlaybackErrorExplanationForCode(
                wp::media::PlaybackSession::kNoRecordings));
        break;
    default:
        break;
    }
    // Every state, failures included, redraws the play button.
    drawPlaying();
}

// What the user asked for, as a press shows it at once: a pause on its way
// already shows play.
void KLInstantPlaybackWindowController::drawPlaying()
{
    if (shuttle_)
        shuttle_->showPlaying(m_pbSession->wantsToPlay());
}

void KLInstantPlaybackWindowController::drawMotion(wp::media::PlaybackMotion motion)
{
    if (shuttle_)
        shuttle_->showMotion(wp::ui::PlaybackShuttle::shownSpeed(motion));
}

// --- pictures -----------------------------------------------------------------

void KLInstantPlaybackWindowController::decodedFrameImage(const QImage &picture, const ImageInfo &info)
{
    // window_ is a QPointer, null once the window is destroyed; pictures that arrive after that
    // are dropped.
    if (!window_)
        return;
    // The estimated range is read once, at the first picture, and fixes the range labels and the
    // slider's mapping from then on.
    if (b_firstFrame) {
        b_firstFrame = false;
        estimatedStartTime_ = m_pbSession->estimatedStartTime();
        estimatedEndTime_ = m_pbSession->estimatedEndTime();
        startTimeText->setText(estimatedStartTime_.toLocalTime().toString(kRangePattern));
        endTimeText->setText(estimatedEndTime_.toLocalTime().toString(kRangePattern));
        timeSeekBar->setEnabled(true);
    }
    video_view->setImage(picture);
    // Only MxPEG pictures update the format warning, from the wanted speed and direction; pictures
    // of other codecs leave its visibility as it was.
    if (info.codec == wp::media::kCodecMxPEG) {
        const wp::media::PlaybackMotion motion = m_pbSession->wantedMotion();
        notSupportWarming->setVisible(wp::ui::PlaybackShuttle::showsFormatWarning(motion.speed, motion.direction));
    }
}

// The time and the slider follow where the session stands.
void KLInstantPlaybackWindowController::showPosition(const QDateTime &position)
{
    if (!window_)
        return;
    currDateTime->setText(position.toLocalTime().toString(kDateTimePattern));
    float fraction = 0;
    // The position's share of the estimated range: with start 10:00:00, end 10:20:00 and position
    // 10:05:00, 300/1200 = 0.25, so the slider value is 300. An invalid time, or an empty or
    // reversed range, leaves 0.
    if (position.isValid() && estimatedStartTime_.isValid() && estimatedStartTime_ < estimatedEndTime_)
        fraction = float(double(estimatedStartTime_.secsTo(position)) /
                         double(estimatedStartTime_.secsTo(estimatedEndTime_)));
    // A position past the end (fraction above 1) leaves the slider where it is, and so does a drag
    // in progress.
    if (!isDuringDrag && fraction <= 1)
        timeSeekBar->setValue(int(std::lround(double(fraction) * kSliderSteps)));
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
    m_pbSession->seekRelative(seek);
    // From here on, positions move the slider again.
    isDuringDrag = false;
}

// --- the shuttle ------------------------------------------------------------------

// The session plays the motion it wants, which may be on its way to the
// server still.
void KLInstantPlaybackWindowController::startPlayback()
{
    // Plays the motion last asked for, so playback resumes at that speed and direction even if the
    // server has not confirmed it yet.
    m_pbSession->play(m_pbSession->wantedMotion());
    drawPlaying();
}

void KLInstantPlaybackWindowController::pausePlayback()
{
    m_pbSession->pause();
    drawPlaying();
}

// Each shuttle change builds on the wanted motion and replaces one part of it, so a speed change
// followed by a direction change keeps both, even before the server answers.
void KLInstantPlaybackWindowController::speedChanged(qint64 speed)
{
    m_pbSession->setMotion(wp::ui::PlaybackShuttle::withSpeed(m_pbSession->wantedMotion(), double(speed)));
}

void KLInstantPlaybackWindowController::playDirectionChaged(int direction)
{
    m_pbSession->setMotion(wp::ui::PlaybackShuttle::withDirection(m_pbSession->wantedMotion(), direction));
}

void KLInstantPlaybackWindowController::speedStepped(bool faster)
{
    m_pbSession->setMotion(wp::ui::PlaybackShuttle::stepped(m_pbSession->wantedMotion(), faster));
}

// --- closing ----------------------------------------------------------------------

bool KLInstantPlaybackWindowController::eventFilter(QObject *watched, QEvent *event)
{
    // Only an accepted close of this window counts; a close that the window or another filter
    // refused does not end the session.
    if (watched == window_ && event->type() == QEvent::Close && event->isAccepted())
        windowWillClose();
    return QObject::eventFilter(watched, event);
}

void KLInstantPlaybackWindowController::windowWillClose()
{
    // Qt sends a close to a window that is already closed, too: it ends once.
    window_->removeEventFilter(this);
    // Undoes the True notification that windowDidLoad() posted.
    KLNotificationCenter::defaultCenter().postNotificationName(kSetWindowIgnoresMouseEventsFalse);
    using State = wp::media::PlaybackSession::State;
    // The close is reported once nothing is left open on the server.
    disconnect(m_pbSession.get(), nullptr, this, nullptr);
    // An already closed session is reported at once, because no stateChanged would follow.
    if (m_pbSession->state() == State::Closed) {
        postCloseAndRelease(*this, InstantWindowCloseDelegate::kInstantPlaybackWindow);
        return;
    }
    // Connected before close() so that a Closed emitted during that call still reaches it.
    connect(m_pbSession.get(), &wp::media::PlaybackSession::stateChanged, this, [this](State state) {
        if (state == State::Closed)
            postCloseAndRelease(*this, InstantWindowCloseDelegate::kInstantPlaybackWindow);
    });
    m_pbSession->close();
}
