#pragma once

#include "media/playback/PlaybackSession.h"
#include "ui/playback/PlaybackPanelViews.h"
#include "ui/playback/PlaybackSnapshotPopover.h"
#include "ui/timeline/KLPlaybackTimeDetailSettingPanel.h"
#include "ui/timeline/KLPlaybackTimeDetailSettingPanelDelegate.h"
#include "ui/timeline/KLPlaybackTimePanelDelegate.h"
#include "ui/timeline/KLTimeSliderShuttleDelegate.h"

#include <QDate>
#include <QObject>
#include <QPointer>

#include <memory>

class ExportSavePanel;
class KLAudioQueuePlayer;
class KLDataService;
class KLNVRChannel;
class KLNVRServer;
class KLPlaybackTimePanelScene;
class KLTimeSliderLayer;
class KLTileView;
class KLVideoViewController;
class PlaybackExportController;
class PlaybackPanelHost;
class QAction;
class QMenu;

namespace wp::ui {
class ServiceBridge;
}

// The main window's playback panel: the timeline and time panel scenes, the
// playback session of the channel chosen, day and range changes, the
// recording lists on the timeline, the timeline's menus and preview, and the
// export (PlaybackExportController). The window switches modes, lays out its
// views and hands the panel the tree's double-clicks.
//
// The session (wp::media::PlaybackSession) is the one owner of what plays:
// the panel sends it the user's intents and draws what it says, and keeps no
// state of its own about it. Only while there is no session (no channel
// chosen, or one the user may not play back) does the panel hold the motion
// wanted itself, which the next session takes over; a session let go of
// hands its wanted motion back. And a Play pressed before the recording
// lists that say where it starts are in waits in the panel until they are.
// What the panel names is the channel it holds, and nothing once it lets go
// of it: the playback tile's title, the playback tree's selected row (the
// window's, which follows) and the timeline's bars.
//
// Threads: main thread only; the session, the export and the service
// (through the window's bridge) report there. The main window owns the
// panel, the playback tile, the audio output and the views it draws in, and
// outlives it; the panel owns its scenes, session and export controller; its
// dialogs and menus are children of the window.
class PlaybackPanelController : public QObject,
                                public KLTimeSliderShuttleDelegate,
                                public KLPlaybackTimePanelDelegate,
                                public KLPlaybackTimeDetailSettingPanelDelegate {
    Q_OBJECT
public:
    // What the panel uses of its window; nothing of it is owned.
    struct Window {
        PlaybackPanelHost *host = nullptr;
        QWidget *window = nullptr;
        QWidget *playbackPane = nullptr;      // the pane below the trees' splitter
        QWidget *playbackContainer = nullptr; // the area of the playback tile
        // The playback tile: its channel and zoom change with the panel's
        // channel; the panel draws pictures and texts into its view.
        KLVideoViewController *playbackTile = nullptr;
        KLTileView *playbackView = nullptr;
        KLAudioQueuePlayer *audio = nullptr;
        wp::ui::ServiceBridge *bridge = nullptr;
    };

    // The platform's file dialog answers the export when `exportSavePanel` is null.
    PlaybackPanelController(std::shared_ptr<KLNVRServer> server, KLDataService &service, Window window,
                            std::shared_ptr<ExportSavePanel> exportSavePanel);
    ~PlaybackPanelController() override;

    // The window entered playback mode: the scenes are made on the first entry.
    void enterPlaybackMode();
    // The window went back to live mode: the session closes; the channel, its
    // day and the time shown stay, and play opens it again there. A
    // double-click on that channel chooses it afresh, as on any other.
    void backToMonitor();
    // The playback tree passes the channel of its one selected row (null when
    // not exactly one row is selected or the row is no channel).
    void playbackSourceListDoubleClicked(const std::shared_ptr<KLNVRChannel> &channel);
    // The panel lets go of its channel: its session closes and nothing shown
    // names it any more.
    void releasePlaybackChannel();
    // Closes the session and ends the export (logout, the window going).
    // Draws nothing: the window's views may be gone.
    void stopAllPlayback();
    // The playback pane changed size.
    void layoutPlaybackPane();
    // The window entered or left its full-screen state while in playback mode.
    void notifyToogleFullScreen(bool isFullScreen);
    // The playback tile's sound button.
    void changePlaybackAudioStatus(bool enable) { isPBAudioEnable_ = enable; }

    int enterPlaybackTime() const { return enterPlaybackTime_; }
    std::shared_ptr<KLNVRChannel> currentPlaybackChannel() const { return currentPlaybackChannel_; }
    // The session of the channel chosen; null without one (or without the right to play it).
    wp::media::PlaybackSession *session() const { return session_.get(); }
    // The motion Play asks for: the session's wanted one, or without a session the panel's own.
    wp::media::PlaybackMotion wantedMotion() const;
    bool isPBAudioEnable() const { return isPBAudioEnable_; }
    bool isPBAudioNeedReset() const { return isPBAudioNeedReset_; }
    KLTimeSliderLayer *timeSliderLayer() const { return timeSliderLayer_.get(); }
    KLPlaybackTimePanelScene *timePanelScene() const { return timePanelScene_.get(); }
    const wp::ui::PlaybackPanelViews &playbackPanelViews() const { return playbackPanelViews_; }
    KLPlaybackTimeDetailSettingPanel *panelPlaybackTimeSetting() const { return panelPlaybackTimeSetting_; }
    QMenu *menuRecordingtType() const { return menuRecordingtType_; }
    QMenu *menuExport() const { return menuExport_; }
    QAction *funcExport() const { return funcExport_; }
    PlaybackSnapshotPopover *snapshotPopover() const { return snapshotPopover_; }
    QWidget *popover() const { return popover_; }
    PlaybackExportController &exportController() const { return *export_; }

    // Menu actions.
    void allRecording();
    void alarmRecording();
    void regularRecording();
    void exportVideo();
    // Screen points in bottom-left coordinates.
    void popRecordingTypeMenu(wp::ui::Point screenPoint);
    void popExportMenu(wp::ui::Point screenPoint);
    // The preview over the timeline at x of the timeline scene.
    void showPopover(double x);

    // KLTimeSliderShuttleDelegate
    void startPlayback() override;
    void pausePlayback() override;
    void speedChanged(qint64 speed) override;
    void playDirectionChaged(int direction) override;
    void speedStepped(bool faster) override;
    void dragSeekbarOnPoint(double x, const QString &timeTag, const QString &snapshotTime) override;
    void seekOnTime(const QString &time) override;
    void changeRecordingType(wp::ui::Point position) override;
    void showExportMenu(wp::ui::Point position) override;
    bool startExportVideoWithBeginDate(const QDateTime &begin, const QDateTime &end, bool isAlarmOnly) override;

    // KLPlaybackTimePanelDelegate
    void btnCalendarclicked() override;
    void btnDateBeforeclicked() override;
    void btnDateAfterclicked() override;

    // KLPlaybackTimeDetailSettingPanelDelegate
    bool playbackDateSettingsPanelComfirmDateWithString(const QString &date, const QString &time,
                                                        const QDateTime &dateBegin, const QDateTime &dateEnd) override;
    void playbackDateSettingsPanelCancel() override;

signals:
    // The channel the panel holds changed (null: none); the tile's title
    // already names it, the window's playback tree follows.
    void currentPlaybackChannelChanged(const std::shared_ptr<KLNVRChannel> &channel);

private:
    void initPlaybackPanel();
    // A timeline scene for the view as it is now, taking over what the one
    // before showed.
    void buildTimeSlider(float scaleRate);
    void rebuildTimeSlider();
    void buildTimePanel();

    // The session of the current channel over that range (the one before is
    // closed), at the motion wanted; it opens paused, at `position` when
    // valid, or plays when `playing`.
    void startSession(const QDateTime &start, const QDateTime &end, const QDateTime &position = {},
                      bool playing = false);
    // Closes the session; the panel holds the motion it wanted.
    void releaseSession();
    // Closes the session and shows nothing of it: the channel chosen, or let
    // go of, starts afresh.
    void clearPlayback();
    // Where the channel held changes while the window shows it: the tile's
    // title names it, and the signal tells the window's tree.
    void setCurrentPlaybackChannel(std::shared_ptr<KLNVRChannel> channel);
    // A request of the shuttle: the session's (or the panel's) wanted motion from now on.
    void setWantedMotion(wp::media::PlaybackMotion motion);
    bool alarmOnly() const;
    // Drawing what the session says.
    void drawSession();
    void drawState();
    void drawMotion();
    void showPosition(const QDateTime &position);
    void showPicture(const QImage &picture, const ImageInfo &info);
    void playAudio(const QByteArray &audio, const AudioInfo &info);
    void refuseSeek(const QDateTime &time, int code);
    void showPlaceholder();
    // Where a session without a position stands: the first recorded second
    // of its range, as far as the recording lists tell.
    QDateTime openingTime() const;
    // Before a session's first picture: the time it opened at.
    void showOpeningTime();
    // A time the paused session was sent to while recording lists were on
    // their way is moved to where the recorder landed it once they are all in
    // and the session has settled.
    void landSoughtPosition();
    // Every recording list asked for is in: a play waiting for them starts.
    void notifyRecordingListsFinished();
    // In export mode, handles outside the part of the shown day that the
    // range played covers open on that part.
    void keepExportRangeInside();
    // A time chosen on the timeline, as the session's seek ("yyyyMMddHHmmss").
    void seekTo(const QString &seekTime);
    // Where the recorder lands when sent to `time`: there, or at the next
    // recording of that day when `time` falls in a gap (as far as the
    // channel's recording lists tell: all of them, or those arrived so far).
    enum class Lists { AllArrived, SoFar };
    QDateTime landedTime(const QDateTime &time, bool alarmOnly, Lists lists) const;

    QDate shownPlaybackDay() const;
    void showPlaybackDay(const QDate &day);
    // The day shown follows the day of the time played (a range across midnight).
    void followPlayedDay(const QDate &day);
    void changePlaybackDay(qint64 days);
    void changeRecordingFilter(int type);
    void queryRecordingLists(const QDateTime &endDate);
    void showRecordingsOfShownDay(bool isAlarm);
    // The current channel's recording entries of that day, alarm or normal.
    QStringList recordingsOfDay(const QDate &day, bool isAlarm) const;
    void notifyGetRecfileNamesOfChannelIdx(qint64 channelIdx, const std::shared_ptr<KLNVRServer> &server,
                                           bool isAlarm);
    void notifyGetEdgeRecordingDataOfChannelIdx(qint64 channelIdx, const std::shared_ptr<KLNVRServer> &server);
    wp::ui::Point timelineScreenPoint(wp::ui::Point scenePoint) const;

    const std::shared_ptr<KLNVRServer> mainServer_;
    KLDataService &service_;
    const Window window_;

    int enterPlaybackTime_ = 0; // entries into playback mode of this window
    wp::ui::PlaybackPanelViews playbackPanelViews_;
    std::unique_ptr<KLTimeSliderLayer> timeSliderLayer_;
    float timelineScaleRate_ = 0; // asked for; the scene may need a smaller one to fit
    std::unique_ptr<KLPlaybackTimePanelScene> timePanelScene_;
    std::shared_ptr<KLNVRChannel> currentPlaybackChannel_;
    // The channel was kept through live mode only so that Play resumes it;
    // until a session of it opens again, a double-click chooses it afresh.
    bool keptThroughLiveMode_ = false;
    std::unique_ptr<wp::media::PlaybackSession> session_;
    // The motion wanted while there is no session.
    wp::media::PlaybackMotion motionWithoutSession_;
    std::unique_ptr<PlaybackExportController> export_;
    bool isPBAudioEnable_ = false;
    bool isPBAudioNeedReset_ = false;
    // The tile tells why a time chosen was not played, until the next picture.
    bool seekNoteShown_ = false;
    // Play was pressed while the session stood where it opens and recording
    // lists were on their way: it starts once they are all in. Dropped with
    // the session, by a pause, live mode or a failure.
    bool playAwaitsLists_ = false;
    QPointer<KLPlaybackTimeDetailSettingPanel> panelPlaybackTimeSetting_;
    QMenu *menuRecordingtType_ = nullptr;
    QMenu *menuExport_ = nullptr;
    QAction *funcExport_ = nullptr;
    QPointer<QWidget> popover_;
    QPointer<PlaybackSnapshotPopover> snapshotPopover_;
};
