#pragma once

#include "ui/instantplayback/InstantWindowCloseDelegate.h"
#include "media/playback/KLPlaybackSessionControlManagerDelegate.h"
#include "media/playback/KLPlaybackStreamManagerDelegate.h"
#include "ui/playback/PlaybackShuttle.h"
#include "ui/timeline/KLTimeSliderShuttleDelegate.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <memory>

class KLNVRChannel;
class KLNVRServer;
class KLPlaybackSessionControlManager;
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
// Closing the window stops and closes the session; closeAndRelease 0 follows
// once nothing is left open on the server. A close while the session is still
// opening is remembered: an open that then succeeds is closed at once. A
// controller that goes before its session is closed (the main window closing
// or logging out takes it along) leaves the close to KLPlaybackSessionCloser.
//
// Threads: main thread only; the session reports there. The controller owns
// its window and its session; it shares the server and channel records; the
// close delegate is not owned; the shuttle scene, also owned, does not own
// the controller it reports to. The window is made, and the session opened,
// the first time window() is asked for.
class KLInstantPlaybackWindowController : public QObject,
                                          public KLPlaybackSessionControlManagerDelegate,
                                          public KLPlaybackStreamManagerDelegate,
                                          public KLTimeSliderShuttleDelegate,
                                          private wp::ui::PlaybackShuttleHost {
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

    qint64 currentSpeed() const { return shuttleRules_.currentSpeed(); }
    int currentDir() const { return shuttleRules_.currentDirection(); }
    QDateTime estimatedStartTime() const { return estimatedStartTime_; }
    QDateTime estimatedEndTime() const { return estimatedEndTime_; }
    KLPlaybackSessionControlManager &session() const { return *m_pbManager; }
    wp::ui::NodeSceneView *skShuttleView() const { return skShuttleView_; }
    // Null until the window is made.
    KLShuttleLayer *shuttle() const { return shuttle_.get(); }

    // The slider's pointer events.
    enum class SliderEvent { Press, Drag, Release };
    void timeSliderChange(SliderEvent event);

    // KLTimeSliderShuttleDelegate
    void startPlayback(float speed, int direction) override;
    void pausePlayback() override;
    void speedChanged(qint64 speed) override;
    void playDirectionChaged(int direction) override;
    void startPlaybackSessionFromPauseWithSpeed(qint64 speed, int direction);

    // KLPlaybackSessionControlManagerDelegate
    void playbackSessionDidOpen(KLPlaybackSessionControlManager &manager) override;
    void playbackSessionStopAndClose() override;
    void playbackSessionDidStartPlaying(KLPlaybackSessionControlManager &manager) override;
    void playbackSessionDidPausePlaying(KLPlaybackSessionControlManager &manager) override;
    void playbackSessionDidEncounterError(KLPlaybackSessionControlManager &manager, int code) override;
    void playbackSessionPlaybackPositionSetDidFail(KLPlaybackSessionControlManager &manager, int code) override;
    void sessionDidStartPlayingFromPause(KLPlaybackSessionControlManager &manager) override;

    // KLPlaybackStreamManagerDelegate (the window plays no sound)
    void decodedFrameImage(const QImage &picture, const ImageInfo &info) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void windowDidLoad();
    void windowWillClose();
    void layoutControls();
    void redrawShuttle();
    void allowShuttleInput();
    // Reports the close once nothing is left open on the server.
    void finishClosing();
    // PlaybackShuttleHost
    bool hasShuttleSession() const override { return true; }
    void sendShuttleCommand(const wp::ui::ShuttleCommand &command) override;

    const std::shared_ptr<KLNVRServer> mainServer;
    const std::shared_ptr<KLNVRChannel> mainChannel;
    const QDateTime currentPlaybackTime;
    // Handed to a KLPlaybackSessionCloser when the controller goes.
    std::unique_ptr<KLPlaybackSessionControlManager> m_pbManager;
    InstantWindowCloseDelegate *delegate_ = nullptr;
    bool b_firstFrame = true;
    QDateTime estimatedStartTime_;
    QDateTime estimatedEndTime_;
    wp::ui::PlaybackShuttle shuttleRules_{*this, 1, -1};
    bool isDuringDrag = false;

    // The open was sent and has not answered yet.
    bool openPending_ = false;
    bool closing_ = false;
    bool closeReported_ = false;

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
