#pragma once

#include "media/decoder/AudioInfo.h"
#include "media/decoder/ImageInfo.h"
#include "media/playback/PlaybackMotion.h"
#include "media/playback/PlaybackSessionControl.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class KLNVRChannel;
class KLNVRServer;
class KLPlaybackSessionControlManager;

namespace wp::media {

// The one owner of what a playback session of one channel does. Its user
// states intents (open, play at a speed and direction, pause, seek, close);
// the session carries them out one command at a time as the server answers,
// through a PlaybackSessionControl (a KLPlaybackSessionControlManager at the
// recorder), and says what the server took through its signals. Nobody else
// keeps a copy of the session's state.
//
// States: closed (nothing at the server), opening (the open is on its way),
// paused and playing (open, without and with its stream), failed (the server
// refused, forgot or broke off the session; what is left of it is closed),
// closing. A failed or closed session opens again on the next open, play or
// seek, at the position it showed last.
//
// A stream that ends by itself while the session plays is either the end
// of the recordings (forward: the range's end, or a seek to the next second
// answered -8; backward: a "prev" answered -8), where the session pauses and
// says playedOut, or a failure.
//
// Threads: main thread only; the control reports there. A session that goes
// while it holds a session at the server leaves it open: hand it to
// KLPlaybackSessionCloser instead, which keeps it until it has closed.
class PlaybackSession : public QObject, private PlaybackSessionControl::Listener {
    Q_OBJECT
public:
    enum class State { Closed, Opening, Paused, Playing, Failed, Closing };

    // What the session plays: a range of a channel (both times), or the
    // interval before `end` (no start), alarm recordings only or all.
    struct Source {
        qint64 channelID = 0;
        std::shared_ptr<KLNVRChannel> channel; // optional; its sort order is the channel number
        QDateTime start;
        QDateTime end;
        bool alarmOnly = false;
    };

    // The server's answers that a session tells apart.
    static constexpr int kNoRecordings = 60;    // an open whose range holds no recording
    static constexpr int kNothingThere = -8;    // a seek or move with no recording there
    static constexpr int kSessionUnknown = -11; // the server does not know the session

    // Makes the control of each open (a session that opens again makes a new one).
    using ControlMaker = std::function<std::unique_ptr<PlaybackSessionControl>(const Source &)>;

    // Without a maker, each open is a KLPlaybackSessionControlManager's at `server`.
    PlaybackSession(std::shared_ptr<KLNVRServer> server, Source source, ControlMaker makeControl = {});
    ~PlaybackSession() override;
    PlaybackSession(const PlaybackSession &) = delete;
    PlaybackSession &operator=(const PlaybackSession &) = delete;

    // A session over a manager that someone else ran, to close it: its open
    // may still be on its way.
    static std::unique_ptr<PlaybackSession> adopt(std::shared_ptr<KLNVRServer> server,
                                                  std::unique_ptr<KLPlaybackSessionControlManager> manager,
                                                  bool openOnItsWay);

    // --- Intents ---
    void open();
    // Plays at that motion; opens first when needed. As the play button
    // does, speed and direction are sent again before the play.
    void play(PlaybackMotion motion);
    void pause();
    // The motion wanted from now on: sent at once while the session is
    // open, playing or paused; else the one the next open asks for.
    void setMotion(PlaybackMotion motion);
    // Where to play on: a time, or (an interval session) seconds after the
    // start of what the server can play.
    void seek(const QDateTime &time);
    void seekRelative(qint64 seconds);
    void close();

    // --- What the session does ---
    State state() const { return state_; }
    // Playing, or a play asked for that has not failed.
    bool wantsToPlay() const { return wantPlaying_; }
    // The motion to show: while the session is open, the one the server
    // took once it has taken all that was wanted (a change on its way shows
    // when the server has taken it); while nothing is open at the server, the
    // wanted one, which the next open asks for. motionChanged tells each change.
    PlaybackMotion motion() const { return shownMotion_; }
    // The motion asked for last. A speed or turn the server refused (or that
    // failed on its way) is not wanted any more, nor is any change asked for
    // since the server last had all that was wanted: the session then wants
    // the motion it had then (at an open, forward at real time), which is
    // what it showed and played.
    PlaybackMotion wantedMotion() const { return wantedMotion_; }
    // The time of the last picture, or the time sought since; none once a
    // time asked for before the open was refused (the server then stands
    // where the open put it).
    QDateTime position() const { return position_; }
    // The position is a time the session was sent to, which no picture has
    // shown yet: sent into a gap, the server stands at the next recording.
    bool positionSought() const { return positionSought_; }
    // Nothing has moved the session from where its open puts it: no picture
    // came, and no seek was asked for.
    bool standsWhereItOpens() const { return !position_.isValid() && !pendingSeek_ && inFlight_ != Command::Seek; }
    // The server's code of the last failure (0: no answer, or a stream that broke).
    int failureCode() const { return failureCode_; }
    // Nothing is on its way and every intent has been carried out.
    bool isSettled() const;
    QString sessionID() const;
    const Source &source() const { return source_; }
    QDateTime estimatedStartTime() const;
    QDateTime estimatedEndTime() const;
    // The pictures' size from now on (empty: their own).
    void setOutputSize(const QSize &size);

signals:
    void stateChanged(wp::media::PlaybackSession::State state);
    void motionChanged(wp::media::PlaybackMotion motion);
    void positionChanged(const QDateTime &position);
    void pictureArrived(const QImage &picture, const ImageInfo &info);
    void audioArrived(const QByteArray &audio, const AudioInfo &info);
    // The server refused to play on at `time` (invalid for a relative seek).
    void seekRefused(const QDateTime &time, int code);
    // The recordings have been played to their end (or, backward, their start).
    void playedOut();
    // The open session has carried out every intent: it plays or stands
    // paused as wanted, and nothing is on its way (isSettled() is true).
    void settled();

private:
    enum class Command { None, Open, Speed, Direction, Seek, Play, Pause, Probe, Close };
    struct Seek {
        QDateTime time;    // a time, or
        qint64 offset = 0; // seconds after the start, when no time
    };

    PlaybackSession(std::shared_ptr<KLNVRServer> server, Source source,
                    std::unique_ptr<PlaybackSessionControl> control);

    // The next command that brings the server to what is wanted, if none is on its way.
    void step();
    void startOpen();
    void closeNow();
    void send(Command command);
    void probeTheEnd();
    void probeAnswered(int code);
    void refuseSeek(int code);
    // The recordings have been played out: the session pauses there.
    void playOut();
    void fail(int code);
    void settle();
    void setState(State state);
    void setServerMotion(PlaybackMotion motion);
    void setWantedMotion(PlaybackMotion motion);
    // Tells the motion to show, once it is another.
    void showMotion();
    // The control goes once it is done reporting: it may be inside its own call.
    void dropControl();
    // Clears a failure, so that the next step opens again.
    void wantOpen();
    bool streaming() const;
    void adoptControl(std::unique_ptr<PlaybackSessionControl> control);

    // PlaybackSessionControl::Listener
    void playbackSessionDidOpen() override;
    void playbackSessionStopAndClose() override;
    void playbackSessionDidStartPlaying() override;
    void playbackSessionDidPausePlaying() override;
    void playbackSessionDidEncounterError(int code) override;
    void playbackSessionDidSetPlaybackPosition() override;
    void playbackSessionPlaybackPositionSetDidFail(int code) override;
    void playbackSessionPlayPreviousFileDidFail(int code) override;
    void playbackSessionCommandDidComplete() override;
    void decodedFrameImage(const QImage &picture, const ImageInfo &info) override;
    void decodedFrameAudio(const QByteArray &audio, const AudioInfo &info) override;
    void playbackStreamDidEnd(KLPlaybackStreamEnd end) override;

    const std::shared_ptr<KLNVRServer> server_;
    const Source source_;
    const ControlMaker makeControl_;
    std::unique_ptr<PlaybackSessionControl> control_;
    // Controls let go of, until they are done reporting.
    std::vector<std::unique_ptr<PlaybackSessionControl>> retired_;
    QSize outputSize_;
    State state_ = State::Closed;
    Command inFlight_ = Command::None;

    // What is wanted.
    bool wantOpen_ = false;
    bool wantPlaying_ = false;
    PlaybackMotion wantedMotion_;
    std::optional<Seek> pendingSeek_;
    // The play button sends speed and direction again before the play.
    bool resendSpeed_ = false;
    bool resendDirection_ = false;

    // What the server has.
    PlaybackMotion serverMotion_;
    // What the server last had of all that was wanted, or the open's own.
    PlaybackMotion takenMotion_;
    PlaybackMotion shownMotion_;
    PlaybackMotion sentMotion_; // of the speed or turn on its way
    bool settled_ = true;
    bool failed_ = false;
    int failureCode_ = 0;
    // The stream ended by itself; a seek or a turn since then needs a new one.
    bool streamEnded_ = false;
    bool movedSinceEnd_ = false;
    Command probe_ = Command::None; // Seek or Direction ("prev") while the end is probed
    QDateTime position_;
    bool positionSought_ = false;
    bool soughtBeforeOpen_ = false; // the position is a seek not sent yet, or on its way
    QDateTime seekTarget_; // of the seek on its way
};

} // namespace wp::media
