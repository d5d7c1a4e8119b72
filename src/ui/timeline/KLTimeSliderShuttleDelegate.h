#pragma once

#include "ui/common/Geometry.h"

#include <QDateTime>
#include <QString>

// Requests of the timeline scene (KLTimeSliderLayer) and of the instant-playback
// shuttle scene to the window that shows them. Called on the main thread, from
// inside the scene's pointer handling; the scene does not own its delegate.
// The first four are required, the rest have empty defaults.
//
// A scene reports what the user asked and changes nothing of what it shows:
// the window turns the request into an intent of its playback session, from
// the motion the session wants, and draws the session's answer on the scene.
class KLTimeSliderShuttleDelegate {
public:
    virtual ~KLTimeSliderShuttleDelegate() = default;

    // The play button was pressed while it showed play: play at the motion
    // the window's session wants, which the scene shows.
    virtual void startPlayback() = 0;
    // The play button was pressed while it showed pause.
    virtual void pausePlayback() = 0;
    // The shuttle speed's magnitude, truncated, at each step of a drag of the shuttle.
    virtual void speedChanged(qint64 speed) = 0;
    // The direction of a drag of the shuttle: at its first step off the
    // centre, and whenever it crosses to the other side.
    virtual void playDirectionChaged(int direction) = 0;
    // A speed arrow was pressed: one step faster (the right arrow) or slower.
    virtual void speedStepped(bool /*faster*/) {}

    // The seek bar was dragged to x (scene units) at that time: the tag is
    // "yyyy/MM/dd HH:mm:ss", the snapshot time "yyyyMMddHHmmss".
    virtual void dragSeekbarOnPoint(double /*x*/, const QString & /*timeTag*/, const QString & /*snapshotTime*/) {}
    // The seek bar was released at that time, "yyyyMMddHHmmss".
    virtual void seekOnTime(const QString & /*time*/) {}
    // The recording-type button, at that scene position, was released.
    virtual void changeRecordingType(wp::ui::Point /*position*/) {}
    // The secondary button was released at that scene position.
    virtual void showExportMenu(wp::ui::Point /*position*/) {}
    // The export button was pressed; true blocks the scene's pointer input as
    // exporting until the window clears it.
    virtual bool startExportVideoWithBeginDate(const QDateTime & /*begin*/, const QDateTime & /*end*/,
                                               bool /*isAlarmOnly*/)
    {
        return false;
    }
    // Part of the protocol that neither scene sends.
    virtual void updateTimeDisplay(const QString & /*time*/) {}
    virtual void stopPlayback() {}
    virtual void mouseStayOnTimePoint(double /*x*/) {}
    virtual void mouseMoveOut() {}
};
