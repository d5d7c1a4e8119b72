#pragma once

#include "media/playback/PlaybackSession.h"
#include "ui/instantplayback/InstantWindowCloseDelegate.h"
#include "ui/timeline/KLTimeSliderShuttleDelegate.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <memory>

class KLNVRChannel;
class KLNVRServer;
class KLShuttleLayer;
class QLabel;
class QWidget;
class SeekSlider;
class StretchedImageView;
namespace wp::ui {
class NodeSceneView;
}

// The instant-playback window: plays a channel's last minutes through one
// playback session over the interval before the time it was opened, starting
// ten minutes back and running backwards at normal speed, with the picture's
// time, a slider over the estimated range and the shuttle.
//
// The session (wp::media::PlaybackSession) owns what plays: the window sends
// it the shuttle's and the slider's intents, made from the motion the
// session wants, and draws what it says: the play button, the motion, and
// the time and slider from the session's position. Closing
// the window closes the session; closeAndRelease 0 follows once nothing is
// left open on the server (an open on its way is closed once it answers). A
// controller that goes before its session is closed (the main window closing
// or logging out takes it along) leaves the close to KLPlaybackSessionCloser.
//
// Threads: main thread only; the session reports there. The controller owns
// its window and its session; it shares the server and channel records; the
// close delegate is not owned; the shuttle scene, also owned, does not own
// the controller it reports to. The window is made, and the session opened,
// the first time window() is asked for.
class KLInstantPlaybackWindowController : public QObject, public KLTimeSliderShuttleDelegate {
    Q_OBJECT
public:
    static constexpr int kWindowWidth = 640;
    static constexpr int kWindowHeight = 675;
    // The shuttle along the window's bottom edge.
    static constexpr int kShuttleHeight = 180;
    // The slider's steps: one second each over the last 20 minutes.
    static constexpr int kSliderSteps = 1200;

    // `currentTime`: the session's end time; `parentWindow`: the program's
    // invisible parent window.
    KLInstantPlaybackWindowController(std::shared_ptr<KLNVRServer> server, std::shared_ptr<KLNVRChannel> channel,
                                      const QDateTime &currentTime, bool alarmVideoOnly,
                                      QWidget *parentWindow = nullptr);
    ~KLInstantPlaybackWindowController() override;

    QWidget *window();
    InstantWindowCloseDelegate *delegate() const { return delegate_; }
    void setDelegate(InstantWindowCloseDelegate *delegate) { delegate_ = delegate; }

    // The speed and direction last asked for.
    qint64 currentSpeed() const { return m_pbSession->wantedMotion().speed; }
    int currentDir() const { return m_pbSession->wantedMotion().direction; }
    QDateTime estimatedStartTime() const { return estimatedStartTime_; }
    QDateTime estimatedEndTime() const { return estimatedEndTime_; }
    wp::media::PlaybackSession &session() const { return *m_pbSession; }
    wp::ui::NodeSceneView *skShuttleView() const { return skShuttleView_; }
    // Null until the window is made.
    KLShuttleLayer *shuttle() const { return shuttle_.get(); }

    // The slider's pointer events.
    enum class SliderEvent { Press, Drag, Release };
    void timeSliderChange(SliderEvent event);

    // KLTimeSliderShuttleDelegate
    void startPlayback() override;
    void pausePlayback() override;
    void speedChanged(qint64 speed) override;
    void playDirectionChaged(int direction) override;
    void speedStepped(bool faster) override;

    // A picture of the session (the window plays no sound).
    void decodedFrameImage(const QImage &picture, const ImageInfo &info);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void windowDidLoad();
    void windowWillClose();
    void layoutControls();
    void redrawShuttle();
    // Drawing what the session says.
    void drawState(wp::media::PlaybackSession::State state);
    void drawPlaying();
    void drawMotion(wp::media::PlaybackMotion motion);
    void showPosition(const QDateTime &position);

    const std::shared_ptr<KLNVRServer> mainServer;
    const std::shared_ptr<KLNVRChannel> mainChannel;
    const QDateTime currentPlaybackTime;
    // Handed to a KLPlaybackSessionCloser when the controller goes.
    std::unique_ptr<wp::media::PlaybackSession> m_pbSession;
    InstantWindowCloseDelegate *delegate_ = nullptr;
    bool b_firstFrame = true;
    QDateTime estimatedStartTime_;
    QDateTime estimatedEndTime_;
    bool isDuringDrag = false;

    QPointer<QWidget> parentWindow_;
    QPointer<QWidget> window_;
    QWidget *mainView = nullptr;
    StretchedImageView *video_view = nullptr;
    SeekSlider *timeSeekBar = nullptr;
    QLabel *currDateTime = nullptr;
    QLabel *startTimeText = nullptr;
    QLabel *endTimeText = nullptr;
    QLabel *notSupportWarming = nullptr;
    // Over the placeholder picture: why nothing plays.
    QLabel *placeholderText = nullptr;
    wp::ui::NodeSceneView *skShuttleView_ = nullptr;
    std::unique_ptr<KLShuttleLayer> shuttle_;
};
