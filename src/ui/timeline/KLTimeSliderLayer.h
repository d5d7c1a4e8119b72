#pragma once

#include "ui/scene/SceneModel.h"
#include "ui/timeline/ShuttleSteering.h"

#include <QDateTime>
#include <QLatin1String>
#include <QList>
#include <QStringList>

#include <memory>
#include <vector>

class KLEdgeRecordingTimeData;
class KLTimeSliderShuttleDelegate;

// The 24-hour playback timeline of the main window: hour blocks with ticks and
// labels, recording bars (normal, alarm, camera edge), a seek bar, an export
// range with its button, a recording-type button and a built-in shuttle (speed
// bar, pointer, play button, speed arrows). Pointer actions become requests to
// the delegate; the shuttle shows only what its window draws of the session
// (showPlaying, showMotion), never a press of its own. A Qt-free scene
// model; a NodeSceneView shows it.
// Main thread only; the delegate is not owned and must outlive its use here.
class KLTimeSliderLayer : public wp::ui::SceneModel {
public:
    // An empty scene on a black background, speed 1.0 forward; nothing is
    // built before setScaleRate().
    KLTimeSliderLayer(wp::ui::Size size, const wp::ui::SceneMetrics &metrics);
    ~KLTimeSliderLayer() override;

    // The scene's height in units; its width follows the view that shows it.
    static constexpr double kSceneHeight = 80;
    // A built scene for a view of that size in pixels: kSceneHeight high and
    // as wide as the view at the same zoom on both axes (so text and buttons
    // keep their shape), at the largest scale rate up to `scaleRate` with
    // which the timeline and the shuttle fit in its width.
    static std::unique_ptr<KLTimeSliderLayer> sceneForView(wp::ui::Size viewSize, float scaleRate,
                                                           const wp::ui::SceneMetrics &metrics);
    // The largest scale rate with which the timeline and the shuttle fit in a
    // scene of that width.
    static float fittingScaleRate(double sceneWidth, const wp::ui::SceneMetrics &metrics);
    // Whether a view of that size in pixels shows this scene at the same
    // zoom on both axes, as sceneForView() made it.
    bool fitsView(wp::ui::Size viewSize) const;

    // Builds the timeline and the shuttle at horizontal scale S, once per scene,
    // and permits pointer input. Where hours are too narrow for their labels,
    // only every second (third, fourth ...) hour is labelled.
    void setScaleRate(float scaleRate);
    // A built scene takes over what an earlier one of another size shows:
    // day, rights, export lock, bars and filter, mode, the times of the seek
    // bar and the export range, and the shuttle's speed, direction and play
    // state (its pointer at the speed's mark). Holds of the pointer end.
    void continueFrom(const KLTimeSliderLayer &earlier);
    float scaleRate() const { return scaleRate_; }
    void setDelegate(KLTimeSliderShuttleDelegate *delegate) { delegate_ = delegate; }
    KLTimeSliderShuttleDelegate *delegate() const { return delegate_; }
    void setIsUserPermitted(bool permitted) { isUserPermitted_ = permitted; }
    bool isUserPermitted() const { return isUserPermitted_; }
    // The day shown: the date part of every time the scene reports.
    void setPlaybackDate(const QDateTime &date) { playbackDate_ = date; }
    QDateTime playbackDate() const { return playbackDate_; }
    void setIsExporting(bool exporting) { isExporting_ = exporting; }
    bool isExporting() const { return isExporting_; }

    // What the window last drew of its session.
    bool isPlaying() const { return isPlaying_; }
    float pbSpeed() const { return pbSpeed_; }
    int pbDir() const { return pbDir_; }
    int timesliderMode() const { return timesliderMode_; }
    int showRecordingType() const { return showRecordingType_; }
    float timeSegMinX() const { return timeSegMinX_; }
    float timeSegMaxX() const { return timeSegMaxX_; }
    int centralPoint() const { return centralPoint_; }

    // Draws bars for the recording entries ("<dir>/yyyy-MM-dd HH-mm-ss~HH-mm-ss.ext")
    // not drawn before; an entry that does not parse, ends before it starts or
    // falls outside the day is remembered and draws nothing.
    void displayPlaybackFileContain(const QStringList &entries, bool isAlarm);
    void displayEdgeRecordings(const QList<std::shared_ptr<KLEdgeRecordingTimeData>> &spans);
    // Moves the seek bar to a time of day "H:m:s"; the end time moves nothing.
    // While the user drags the bar, the playing time does not take it back.
    void setSeekbarOnTime(const QString &time, const QString &endTime);
    // Whether the user holds the seek bar in a drag now.
    bool holdsSeekBar() const { return isSeekBarHold; }
    // Removes every bar and forgets the entries drawn.
    void clearTimeDisplay();
    // The play button as what the session does: pause while it plays (or is
    // about to), play otherwise.
    void showPlaying(bool playing);
    // The speed label, the pointer and the play button's direction as the
    // session plays: a signed speed as PlaybackShuttle::shownSpeed gives it.
    // While the user drags the pointer it stays under the pointer; the drag's
    // end puts it at the speed's mark.
    void showMotion(double shownSpeed);
    // A drag of the pointer going on asks for nothing more until the pointer
    // is pressed again, and the pointer stands at the speed's mark: its
    // window's session refused what the drag asked for, or failed.
    void cancelShuttleDrag();
    // 0 play (seek bar shown), 1 export (export range shown).
    void setTimesliderMode(int mode);
    // The seconds of the shown day the export handles stand at (begin, end),
    // and placing them there: from 0 (00:00:00) to 86400 (the day's end,
    // which the end handle reports as 23:59:59).
    qint64 exportBeginSecond() const;
    qint64 exportEndSecond() const;
    void setExportRange(qint64 beginSecond, qint64 endSecond);
    // 0 all, 1 alarm, 2 regular.
    void setShowRecordingType(int type);

    const QStringList &arrayTimeFileName() const { return arrayTimeFileName_; }
    const QStringList &arrayTimeAlarmFileName() const { return arrayTimeAlarmFileName_; }
    const std::vector<wp::ui::SpriteNode *> &arrayTimeDisplay() const { return arrayTimeDisplay_; }
    const std::vector<wp::ui::SpriteNode *> &arrayTimeAlarmDisplay() const { return arrayTimeAlarmDisplay_; }
    const std::vector<wp::ui::SpriteNode *> &arrayEdgeRecordingdisplay() const { return arrayEdgeRecordingdisplay_; }

    void mouseDown(wp::ui::Point point) override;
    void mouseMoved(wp::ui::Point point) override;
    void mouseDragged(wp::ui::Point point) override;
    void mouseUp(wp::ui::Point point) override;
    void rightMouseUp(wp::ui::Point point) override;

private:
    static constexpr qint64 kSecondsPerDay = 86400;
    static constexpr QLatin1String kBlockPrefix{"TIMEBLOCK_INDEX_"};
    static constexpr QLatin1String kRecordingTypeButton{"BTN_RECORDINGTYPE"};
    static constexpr QLatin1String kRecordingTypePicture{"DISPLAY_RECORDINGTYPE"};
    static constexpr QLatin1String kExportBegin{"EXPORT_TIMEBEGIN"};
    static constexpr QLatin1String kExportEnd{"EXPORT_TIMEEND"};
    static constexpr QLatin1String kExportButton{"BTN_EXPORT"};
    static constexpr QLatin1String kExportSection{"SEGMENT_DISPLAY"};
    static constexpr QLatin1String kSeekBar{"SEEKBAR"};
    static constexpr QLatin1String kShuttleBar{"SHUTTLEBAR"};
    static constexpr QLatin1String kShuttle{"SHUTTLE"};
    static constexpr QLatin1String kPlayButton{"PLAYBACK_SHUTTLEBTN"};
    static constexpr QLatin1String kSpeedLabel{"SHUTTLE_SPEED_LABEL"};
    static constexpr QLatin1String kSpeedMinus{"SHUTTLE_SPEED_MINUS"};
    static constexpr QLatin1String kSpeedAdd{"SHUTTLE_SPEED_ADD"};

    void buildTimeSlider();
    void buildPlaybackShuttle();
    static void labelEveryNthHour(const std::vector<wp::ui::LabelNode *> &labels, double hourWidth);
    // Where a node stands on the axis, 0 at 00:00 and 1 at 24:00, and back.
    double axisFractionOf(QLatin1String name) const;
    void placeOnAxis(QLatin1String name, double fraction) const;
    // The export section between the handles, where they stand.
    void placeExportSection() const;

    wp::ui::SpriteNode *sprite(QLatin1String name) const;
    wp::ui::SpriteNode *block(qint64 index) const;
    wp::ui::SpriteNode *playButton() const;
    void setSpriteImage(QLatin1String name, const char *imageName) const;
    void setSpeedLabel(float speed) const;
    void placePointerOnSpeedMark() const;
    void movePointerToSpeedMark() const;
    void showPlayButton() const;
    QString nameOfNodeAt(wp::ui::Point point);
    bool acceptsPrimaryButton() const { return isUserPermitted_ && !isExporting_; }

    // Seconds of the day at an x of the axis, within 00:00:00…23:59:59.
    qint64 secondsOfDayAt(double x) const;
    QDate shownDay();
    QString timeTag(qint64 seconds);
    QString snapshotTime(qint64 seconds);
    QDateTime exportDateAt(double x);
    void startExport();
    void dragShuttle(double x);
    void dragSeekBar(double x);
    void dragExportHandle(double x);
    void releaseSpeedArrow(bool faster);

    float scaleRate_ = 0;
    float timeSegMinX_ = 0;
    float timeSegMaxX_ = 0;
    int centralPoint_ = 0;
    float pbSpeed_ = 1.0f;
    int pbDir_ = 1;
    bool isPlaying_ = false;
    bool isUserPermitted_ = false;
    bool isExporting_ = false;
    int timesliderMode_ = 0;
    int showRecordingType_ = 0;
    QDateTime playbackDate_;
    QStringList arrayTimeFileName_;
    QStringList arrayTimeAlarmFileName_;
    std::vector<wp::ui::SpriteNode *> arrayTimeDisplay_;
    std::vector<wp::ui::SpriteNode *> arrayTimeAlarmDisplay_;
    std::vector<wp::ui::SpriteNode *> arrayEdgeRecordingdisplay_;
    QList<std::shared_ptr<KLEdgeRecordingTimeData>> edgeSpans_; // as drawn, for a scene that takes over
    KLTimeSliderShuttleDelegate *delegate_ = nullptr;
    wp::ui::ShuttleSteering steering_;

    bool isShuttleHold = false;
    bool isPlayBtnHold = false;
    bool isSeekBarHold = false;
    bool isRecordingTypeChanged = false;
    bool isSpeedMinus = false;
    bool isSpeedAdd = false;
    bool isTimeBeginHold = false;
    bool isTimeEndHold = false;
};
