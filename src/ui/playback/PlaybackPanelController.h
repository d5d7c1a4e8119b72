#pragma once

#include "media/export/KLExportMediaManagerDelegate.h"
#include "ui/playback/ExportProgressPanel.h"
#include "media/playback/KLPlaybackSessionControlManagerDelegate.h"
#include "media/playback/KLPlaybackStreamManagerDelegate.h"
#include "ui/playback/PlaybackPanelViews.h"
#include "ui/playback/PlaybackShuttle.h"
#include "ui/playback/PlaybackSnapshotPopover.h"
#include "ui/timeline/KLPlaybackTimeDetailSettingPanel.h"
#include "ui/timeline/KLPlaybackTimeDetailSettingPanelDelegate.h"
#include "ui/timeline/KLPlaybackTimePanelDelegate.h"
#include "ui/timeline/KLTimeSliderShuttleDelegate.h"

#include <QDate>
#include <QObject>
#include <QPointer>

#include <map>
#include <memory>
#include <optional>
#include <utility>

class ExportSavePanel;
class KLAudioQueuePlayer;
class KLDataService;
class KLExportMediaManager;
class KLNVRChannel;
class KLNVRServer;
class KLPlaybackSessionControlManager;
class KLPlaybackTimePanelScene;
class KLTimeSliderLayer;
class KLVideoViewController;
class PlaybackPanelHost;
class QAction;
class QMenu;

namespace wp::ui {
class ServiceBridge;
}

// The main window's playback panel: the timeline and time panel scenes, one
// playback session per channel and what it reports, day and range changes,
// the recording lists on the timeline, the timeline's menus and preview, and
// the export with its save dialog and sheets. The window switches modes,
// lays out its views and hands the panel the tree's double-clicks.
//
// Threads: main thread only; sessions, the export and the service (through
// the window's bridge) report there. The main window owns the panel, the
// playback tile, the audio output and the views it draws in, and outlives
// it; the panel owns its scenes, sessions and export; its dialogs and menus
// are children of the window.
class PlaybackPanelController : public QObject,
                                public KLTimeSliderShuttleDelegate,
                                public KLPlaybackTimePanelDelegate,
                                public KLPlaybackTimeDetailSettingPanelDelegate,
                                public KLPlaybackSessionControlManagerDelegate,
                                public KLPlaybackStreamManagerDelegate,
                                public KLExportMediaManagerDelegate,
                                private wp::ui::PlaybackShuttleHost {
    Q_OBJECT
public:
    // What the panel uses of its window; nothing of it is owned.
    struct Window {
        PlaybackPanelHost *host = nullptr;
        QWidget *window = nullptr;
        QWidget *playbackPane = nullptr;      // the pane below the trees' splitter
        QWidget *playbackContainer = nullptr; // the area of the playback tile
        KLVideoViewController *playbackTile = nullptr;
        KLAudioQueuePlayer *audio = nullptr;
        wp::ui::ServiceBridge *bridge = nullptr;
    };

    // The platform's file dialog answers the export when `exportSavePanel` is null.
    PlaybackPanelController(std::shared_ptr<KLNVRServer> server, KLDataService &service, Window window,
                            std::shared_ptr<ExportSavePanel> exportSavePanel);
    ~PlaybackPanelController() override;

    // The window entered playback mode: the scenes are made on the first entry.
    void enterPlaybackMode();
    // The window went back to live mode.
    void backToMonitor();
    // The playback tree passes the channel of its one selected row (null when
    // not exactly one row is selected or the row is no channel).
    void playbackSourceListDoubleClicked(const std::shared_ptr<KLNVRChannel> &channel);
    // Stops and closes every playback session and the export (logout).
    void stopAllPlayback();
    // The playback pane changed size.
    void layoutPlaybackPane();
    // The window entered or left its full-screen state while in playback mode.
    void notifyToogleFullScreen(bool isFullScreen);
    // The playback tile's sound button.
    void changePlaybackAudioStatus(bool enable) { isPBAudioEnable_ = enable; }

    int enterPlaybackTime() const { return enterPlaybackTime_; }
    std::shared_ptr<KLNVRChannel> currentPlaybackChannel() const { return currentPlaybackChannel_; }
    KLPlaybackSessionControlManager *currentPlaybackManager() const { return currentPlaybackManager_; }
    const std::map<qint64, std::unique_ptr<KLPlaybackSessionControlManager>> &playbackManagerDic() const
    {
        return playbackManagerDic_;
    }
    bool isPaused() const { return shuttle_.isPaused(); }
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
    KLExportMediaManager *exportManager() const { return exportManager_.get(); }
    ExportProgressPanel *panelExportProgress() const { return panelExportProgress_; }

    bool checkPlaybackSessionOpened();
    void openPlaybackSession();
    void startPlaybackSession();
    void startPlaybackSessionFromPauseWithSpeed(qint64 speed, qint32 direction);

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
    void btnExportCancelClicked();

    // KLTimeSliderShuttleDelegate
    void startPlayback(float speed, int direction) override;
    void pausePlayback() override;
    void speedChanged(qint64 speed) override;
    void playDirectionChaged(int direction) override;
    void dragSeekbarOnPoint(double x, const QString &timeTag, const QString &snapshotTime) override;
    void seekOnTime(const QString &time) override;
    void updateTimeDisplay(const QString &time) override;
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

    // KLPlaybackSessionControlManagerDelegate, of the current channel's manager.
    void playbackSessionDidOpen(KLPlaybackSessionControlManager &manager) override;
    void playbackSessionDidStartPlaying(KLPlaybackSessionControlManager &manager) override;
    void playbackSessionDidEncounterError(KLPlaybackSessionControlManager &manager, int code) override;
    void sessionDidStartPlayingFromPause(KLPlaybackSessionControlManager &manager) override;

    // KLPlaybackStreamManagerDelegate
    void decodedFrameImage(const QImage &picture, const ImageInfo &imageInfo) override;
    void decodedFrameAudio(const QByteArray &audio, const AudioInfo &audioInfo) override;
    void playbackStreamDidEnd(KLPlaybackStreamEnd end) override;

    // KLExportMediaManagerDelegate
    void notifyReadyForExportMedia(KLExportMediaManager &manager) override;
    void notifyExportMediaFinished(KLExportMediaManager &manager) override;
    void notifyExportMediaManagerClose(KLExportMediaManager &manager) override;
    void report(ExportReportCode code, KLExportMediaManager &manager) override;
    void notifyExportMediaProgress(std::int64_t percent, KLExportMediaManager &manager) override;

private:
    void initPlaybackPanel();
    // A timeline scene for the view as it is now, taking over what the one
    // before showed.
    void buildTimeSlider(float scaleRate);
    void rebuildTimeSlider();
    void buildTimePanel();
    void initPlaybackManager();
    void initPlaybackManagerWithStartTime(const QDateTime &start, const QDateTime &end);
    void adoptPlaybackManager(qint64 key, std::unique_ptr<KLPlaybackSessionControlManager> manager);
    void releaseCurrentPlaybackManager();
    std::unique_ptr<KLPlaybackSessionControlManager> takeCurrentPlaybackManager();
    // The range the channel's sessions play from now on; nothing chosen or shown in it yet.
    void startSessionRange(const QDateTime &start, const QDateTime &end);
    // A new session of the current channel over the same range, after a failure.
    void reopenPlaybackSession();
    // The session failed (a refused open or command, a stream that broke
    // off): the tile says so, the shuttle shows play, and the next play
    // opens a new session.
    void playbackFailed();
    void seekToPosition(const QString &seekTime);
    QDate shownPlaybackDay() const;
    void showPlaybackDay(const QDate &day);
    void changePlaybackDay(qint64 days);
    void queryRecordingLists(const QDateTime &endDate);
    void showRecordingsOfShownDay(bool isAlarm);
    void notifyGetRecfileNamesOfChannelIdx(qint64 channelIdx, const std::shared_ptr<KLNVRServer> &server,
                                           bool isAlarm);
    void notifyGetEdgeRecordingDataOfChannelIdx(qint64 channelIdx, const std::shared_ptr<KLNVRServer> &server);
    wp::ui::Point timelineScreenPoint(wp::ui::Point scenePoint) const;
    void startExport(const QDateTime &begin, const QDateTime &end, bool isAlarmOnly, const QString &filePath);
    void endExportSheet();

    // PlaybackShuttleHost
    bool hasShuttleSession() const override { return currentPlaybackManager_ != nullptr; }
    void sendShuttleCommand(const wp::ui::ShuttleCommand &command) override;

    const std::shared_ptr<KLNVRServer> mainServer_;
    KLDataService &service_;
    const Window window_;
    std::shared_ptr<ExportSavePanel> exportSavePanel_;

    int enterPlaybackTime_ = 0; // entries into playback mode of this window
    wp::ui::PlaybackPanelViews playbackPanelViews_;
    std::unique_ptr<KLTimeSliderLayer> timeSliderLayer_;
    float timelineScaleRate_ = 0; // asked for; the scene may need a smaller one to fit
    std::unique_ptr<KLPlaybackTimePanelScene> timePanelScene_;
    std::shared_ptr<KLNVRChannel> currentPlaybackChannel_;
    std::map<qint64, std::unique_ptr<KLPlaybackSessionControlManager>> playbackManagerDic_;
    KLPlaybackSessionControlManager *currentPlaybackManager_ = nullptr;
    wp::ui::PlaybackShuttle shuttle_{*this, 0, 0};
    QDateTime sessionStart_;
    QDateTime sessionEnd_;
    // Seek times "yyyyMMddHHmmss": the one the user chose while nothing
    // played, where the next play starts; and the last picture's.
    QString chosenPosition_;
    QString shownPosition_;
    // A play asked for while the session was not open: speed and direction.
    std::optional<std::pair<qint64, qint32>> playWhenOpen_;
    bool isPBAudioEnable_ = false;
    bool isPBAudioNeedReset_ = false;
    QPointer<KLPlaybackTimeDetailSettingPanel> panelPlaybackTimeSetting_;
    QMenu *menuRecordingtType_ = nullptr;
    QMenu *menuExport_ = nullptr;
    QAction *funcExport_ = nullptr;
    QPointer<QWidget> popover_;
    QPointer<PlaybackSnapshotPopover> snapshotPopover_;
    std::unique_ptr<KLExportMediaManager> exportManager_;
    QPointer<ExportProgressPanel> panelExportProgress_;
};
