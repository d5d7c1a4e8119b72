// KLTimeSliderLayer's pointer handling: presses, drags and releases of the
// primary button and pointer moves become node changes and delegate requests.
#include "ui/timeline/KLTimeSliderLayer.h"

#include "service/core/KLLog.h"
#include "ui/common/UiLog.h"
#include "ui/timeline/KLTimeSliderShuttleDelegate.h"
#include "service/util/KLNVRDateExtensions.h"

#include <algorithm>
#include <cmath>

using wp::ui::Point;
using wp::ui::SceneNode;
using wp::ui::Size;
using wp::ui::SpriteNode;

QString KLTimeSliderLayer::nameOfNodeAt(Point point)
{
    const SceneNode *node = nodeAtPoint(point);
    return node ? node->name() : QString();
}

qint64 KLTimeSliderLayer::secondsOfDayAt(double x) const
{
    const double span = double(timeSegMaxX_) - double(timeSegMinX_);
    if (span <= 0)
        return 0;
    const double seconds = std::trunc((x - double(timeSegMinX_)) / span * kSecondsPerDay);
    // The axis ends at 24:00, which is no time of the shown day.
    return qint64(std::clamp(seconds, 0.0, double(kSecondsPerDay - 1)));
}

QDate KLTimeSliderLayer::shownDay()
{
    if (!playbackDate_.isValid())
        playbackDate_ = QDateTime::currentDateTime();
    return playbackDate_.toLocalTime().date();
}

QString KLTimeSliderLayer::timeTag(qint64 seconds)
{
    const QDate day = shownDay();
    return QString::asprintf("%i/%02i/%02i %02i:%02i:%02i", day.year(), day.month(), day.day(), int(seconds / 3600),
                             int(seconds % 3600 / 60), int(seconds % 60));
}

QString KLTimeSliderLayer::snapshotTime(qint64 seconds)
{
    const QDate day = shownDay();
    return QString::asprintf("%i%02i%02i%02i%02i%02i", day.year(), day.month(), day.day(), int(seconds / 3600),
                             int(seconds % 3600 / 60), int(seconds % 60));
}

QDateTime KLTimeSliderLayer::exportDateAt(double x)
{
    const QDate day = shownDay();
    const qint64 seconds = secondsOfDayAt(x);
    return KLNVRDateExtensions::getDateWithoutTimeZoneOfYear(day.year(), day.month(), day.day(), seconds / 3600,
                                                             seconds % 3600 / 60, seconds % 60);
}

void KLTimeSliderLayer::placePointerOnSpeedMark() const
{
    if (SceneNode *pointer = childNodeWithName(kShuttle)) {
        const float x = float(centralPoint_) + scaleRate_ * 120.0f * 0.0625f * pbSpeed_;
        pointer->setPosition({double(x), pointer->position().y});
    }
}

void KLTimeSliderLayer::movePointerToSpeedMark() const
{
    placePointerOnSpeedMark();
    setSpeedLabel(pbSpeed_);
}

void KLTimeSliderLayer::cancelShuttleDrag()
{
    if (!isShuttleHold)
        return;
    isShuttleHold = false;
    placePointerOnSpeedMark();
}

void KLTimeSliderLayer::mouseDown(Point point)
{
    if (!acceptsPrimaryButton())
        return;
    const QString name = nameOfNodeAt(point);

    if (timesliderMode_ != 0) {
        if (name == kExportBegin)
            isTimeBeginHold = true;
        else if (name == kExportEnd)
            isTimeEndHold = true;
        else if (name == kExportButton)
            startExport();
        return;
    }

    if (name == kShuttle) {
        isShuttleHold = true;
        steering_.startDrag();
    } else if (name == kPlayButton) {
        isPlayBtnHold = true;
    } else if (name == kSeekBar) {
        KLLogDebug(wpUiInput(), QStringLiteral("click seekBar"));
        setSpriteImage(kSeekBar, "time_point_hilight");
        isSeekBarHold = true;
    } else if (name == kRecordingTypeButton || name == kRecordingTypePicture) {
        // The picture of the filter is part of the button.
        if (SpriteNode *button = sprite(kRecordingTypeButton); button && !button->isHidden()) {
            isRecordingTypeChanged = true;
            button->setImageName(QStringLiteral("RecordingType_btn_hover"));
        }
    } else if (name == kSpeedMinus) {
        isSpeedMinus = true;
        setSpriteImage(kSpeedMinus, "arrow_left_click");
    } else if (name == kSpeedAdd) {
        isSpeedAdd = true;
        setSpriteImage(kSpeedAdd, "arrow_right_click");
    }
}

// The export starts on the press of its button, with the range the handles show.
void KLTimeSliderLayer::startExport()
{
    const SpriteNode *begin = sprite(kExportBegin);
    const SpriteNode *end = sprite(kExportEnd);
    if (!begin || !end || !delegate_)
        return;
    const QDateTime beginDate = exportDateAt(begin->position().x);
    const QDateTime endDate = exportDateAt(end->position().x);
    if (delegate_->startExportVideoWithBeginDate(beginDate, endDate, showRecordingType_ == 1))
        isExporting_ = true;
}

void KLTimeSliderLayer::mouseMoved(Point point)
{
    if (!acceptsPrimaryButton())
        return;
    const QString name = nameOfNodeAt(point);
    if (timesliderMode_ != 0) {
        setSpriteImage(kExportButton, name == kExportButton ? "exportbtn_highlight" : "exportbtn_normal");
        return;
    }
    if (SpriteNode *button = playButton()) {
        const bool over = name == kPlayButton;
        const bool back = pbDir_ == -1;
        const char *image = isPlaying_ ? (over ? "PauseHover" : "PauseNormal")
                                       : over ? (back ? "PlayHoverR" : "PlayHover")
                                              : (back ? "PlayNormalR" : "PlayNormal");
        button->setImageName(QLatin1String(image));
    }
}

void KLTimeSliderLayer::mouseDragged(Point point)
{
    if (!acceptsPrimaryButton())
        return;
    if (timesliderMode_ != 0) {
        dragExportHandle(point.x);
        return;
    }
    dragShuttle(point.x);
    dragSeekBar(point.x);
}

void KLTimeSliderLayer::dragExportHandle(double x)
{
    SpriteNode *begin = sprite(kExportBegin);
    SpriteNode *end = sprite(kExportEnd);
    if (!begin || !end)
        return;
    // The handles never cross each other nor leave the axis.
    if (isTimeBeginHold && x >= timeSegMinX_ && x < end->position().x)
        begin->setPosition({x, begin->position().y});
    else if (isTimeEndHold && x > begin->position().x && x < timeSegMaxX_)
        end->setPosition({x, end->position().y});
    else
        return;
    placeExportSection();
}

// The speed follows the pointer's distance from the bar's centre; the divisors
// hold the bar's place in the scene, so the scale of speeds depends on it. The
// pointer follows the drag; the label waits for what the session takes.
void KLTimeSliderLayer::dragShuttle(double x)
{
    SceneNode *pointer = childNodeWithName(kShuttle);
    const SpriteNode *bar = sprite(kShuttleBar);
    if (!isShuttleHold || !pointer || !bar)
        return;
    const double barX = bar->position().x;
    const double reach = scaleRate_ * bar->size().width / 2;
    if (x < barX - reach || x > barX + reach)
        return;

    pointer->setPosition({x, pointer->position().y});
    float speed = 0;
    int side = 0;
    if (x > barX + 1) {
        const float divisor = float(barX + reach - 1) / 180.0f;
        speed = std::min(wp::ui::ShuttleSteering::kFullSpeed, float(x - barX) / divisor);
        side = 1;
    } else if (x < barX - 1) {
        const float divisor = float(barX - reach - 1) / 180.0f;
        speed = -std::min(wp::ui::ShuttleSteering::kFullSpeed, float(barX - x) / divisor);
        side = -1;
    }
    steering_.steer(delegate_, side, speed);
}

// A drag that took the bar follows the pointer until the release, wherever
// the pointer goes; beyond the axis the bar waits at its end.
void KLTimeSliderLayer::dragSeekBar(double pointerX)
{
    SpriteNode *seekBar = sprite(kSeekBar);
    if (!isSeekBarHold || !seekBar)
        return;
    const double x = std::clamp(pointerX, double(timeSegMinX_), double(timeSegMaxX_));
    seekBar->setPosition({x, seekBar->position().y});
    const qint64 seconds = secondsOfDayAt(x);
    if (delegate_)
        delegate_->dragSeekbarOnPoint(x, timeTag(seconds), snapshotTime(seconds));
}

void KLTimeSliderLayer::mouseUp(Point point)
{
    if (!acceptsPrimaryButton())
        return;
    if (timesliderMode_ != 0) {
        isTimeBeginHold = false;
        isTimeEndHold = false;
        setSpriteImage(kExportButton, "exportbtn_normal");
        return;
    }

    if (isShuttleHold) {
        // Let go, the pointer stands at the mark of the speed shown, which
        // changes as the session takes the speed the drag asked for.
        isShuttleHold = false;
        placePointerOnSpeedMark();
        return;
    }
    if (isPlayBtnHold) {
        // The button shows what the session then does, as its window draws it.
        isPlayBtnHold = false;
        if (!delegate_)
            return;
        if (isPlaying_)
            delegate_->pausePlayback();
        else
            delegate_->startPlayback();
        return;
    }
    if (isSeekBarHold) {
        setSpriteImage(kSeekBar, "time_point");
        isSeekBarHold = false;
        if (delegate_)
            delegate_->seekOnTime(snapshotTime(secondsOfDayAt(point.x)));
    }
    if (isRecordingTypeChanged) {
        isRecordingTypeChanged = false;
        SpriteNode *button = sprite(kRecordingTypeButton);
        if (button)
            button->setImageName(QStringLiteral("RecordingType_btn"));
        if (delegate_ && button)
            delegate_->changeRecordingType(button->position());
        return;
    }
    if (isSpeedAdd || isSpeedMinus)
        releaseSpeedArrow(isSpeedAdd);
    movePointerToSpeedMark();
}

// An arrow asks for the next of the speeds the session plays, playing or
// paused; the label shows it once the session has taken it.
void KLTimeSliderLayer::releaseSpeedArrow(bool faster)
{
    isSpeedAdd = false;
    isSpeedMinus = false;
    setSpriteImage(faster ? kSpeedAdd : kSpeedMinus, faster ? "arrow_right_normal" : "arrow_left_normal");
    if (delegate_)
        delegate_->speedStepped(faster);
}

void KLTimeSliderLayer::rightMouseUp(Point point)
{
    if (isExporting_ || !delegate_)
        return;
    delegate_->showExportMenu(point);
}
