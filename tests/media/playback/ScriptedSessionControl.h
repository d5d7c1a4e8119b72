/*
 * Each ScriptedSessionControl records a command in the script's sent list and waiting queue only
 * once its own state checks pass, so a command its state rules out (a pause while not playing, a
 * second open) returns false and is never recorded. The script answers from the front of that
 * queue and hands each answer back to the control that sent it. That control updates its session
 * id and playing flag first and only then tells its listener. Pictures and stream ends go only to
 * the control made last. A control that is destroyed drops its unanswered commands, so no answer
 * can reach it afterwards.
 */
#pragma once

// A recorder's side of playback sessions as a test scripts it: every control
// a PlaybackSession makes writes its commands into one SessionScript, and the
// test answers them, oldest first, when it chooses.
#include "media/playback/PlaybackSession.h"
#include "media/playback/PlaybackSessionControl.h"
#include "media/stream/KLGetPlaybackStreamRequestDelegate.h"

#include <QStringList>

#include <deque>
#include <memory>

namespace wp::test {

class ScriptedSessionControl;

class SessionScript {
public:
    // Makes the controls of a session; each open makes a new one.
    wp::media::PlaybackSession::ControlMaker maker();

    // Every command sent, in order, across the session's controls: the word
    // and its argument, as "open", "speed 2", "ff", "seek 20140421100000".
    QStringList sent;

    bool waiting() const { return !waiting_.empty(); }
    // Returns an empty QString when nothing waits.
    QString oldestWaiting() const;
    // Answers the oldest command that waits: taken, or refused with that code.
    void answer();
    // A refused close still closes, because answered handles close before it looks at whether the
    // command was taken.
    void refuse(int code);
    // Answers every command as it comes until none waits.
    void answerAll();

    // What the stream of the control made last does.
    void picture(const QDateTime &time);
    void streamEnds(KLPlaybackStreamEnd end);
    // The control made last; null before the first open.
    ScriptedSessionControl *current() const { return current_; }

private:
    friend class ScriptedSessionControl;
    // Each waiting command keeps its sender, so an answer reaches the control that sent it even
    // after a newer control has become current.
    struct Waiting {
        ScriptedSessionControl *control;
        QString word;
    };
    void reply(bool taken, int code);

    std::deque<Waiting> waiting_;
    // Each control's constructor sets this, and its destructor clears it only while that control
    // is still the current one.
    ScriptedSessionControl *current_ = nullptr;
};

class ScriptedSessionControl final : public wp::media::PlaybackSessionControl {
public:
    explicit ScriptedSessionControl(SessionScript &script) : script_(script) { script_.current_ = this; }
    ~ScriptedSessionControl() override;

    void setListener(Listener *listener) override { listener_ = listener; }
    void setOutputSize(const QSize &) override {}
    void setAsksForThumbnails(bool) override {}
    // An open is sent only while the control has no id; once an answered open has set the id, a
    // second open returns false and is not recorded.
    bool openSession() override { return id_.isEmpty() && send(QStringLiteral("open")); }
    // Sends close whatever the state, even when no session is open.
    bool stopAndClose() override { return send(QStringLiteral("close")); }
    void keepAlive() override {}
    // Plain commands need playing_, and the FromPause ones need an open session that is not
    // playing. Because playing_ becomes true only when a play is answered, a speed sent right
    // after an unanswered play passes the FromPause check.
    bool pause() override { return playing_ && send(QStringLiteral("pause")); }
    bool playFromPause() override { return open() && !playing_ && send(QStringLiteral("play")); }
    bool setPlaybackSpeed(quint64 speed) override { return playing_ && send(QStringLiteral("speed %1").arg(speed)); }
    bool setPlaybackSpeedFromPause(quint64 speed) override
    {
        return open() && !playing_ && send(QStringLiteral("speed %1").arg(speed));
    }
    bool fastForward() override { return playing_ && send(QStringLiteral("ff")); }
    bool rewind() override { return playing_ && send(QStringLiteral("rew")); }
    bool fastForwardFromPause() override { return open() && !playing_ && send(QStringLiteral("ff")); }
    bool rewindFromPause() override { return open() && !playing_ && send(QStringLiteral("rew")); }
    bool setPlaybackPositionWithTimeStamp(const QString &time) override
    {
        return playing_ && send(QStringLiteral("seek ") + time);
    }
    bool setPlaybackPositionFromPause(const QString &time) override
    {
        return open() && !playing_ && send(QStringLiteral("seek ") + time);
    }
    bool relativeSeek(qint64 seconds) override { return playing_ && send(QStringLiteral("rseek %1").arg(seconds)); }
    bool relativeSeekFromPause(qint64 seconds) override
    {
        return open() && !playing_ && send(QStringLiteral("rseek %1").arg(seconds));
    }
    bool playPreviousFile() override { return playing_ && send(QStringLiteral("prev")); }
    QString getSessionID() const override { return id_; }
    bool isPlaying() const override { return playing_; }
    QDateTime getEstimatedStartTime() const override { return {}; }
    QDateTime getEstimatedEndTime() const override { return {}; }

    Listener *listener() const { return listener_; }

private:
    friend class SessionScript;
    // Open means an answered open has given this control an id.
    bool open() const { return !id_.isEmpty(); }
    // Always returns true: the command counts as sent once it is recorded, and its outcome comes
    // later through answer or refuse.
    bool send(const QString &word)
    {
        script_.sent << word;
        script_.waiting_.push_back({this, word});
        return true;
    }
    // What the recorder did with the command, and what it tells of it.
    void answered(const QString &word, bool taken, int code);

    SessionScript &script_;
    Listener *listener_ = nullptr;
    QString id_;
    bool playing_ = false;
};

inline ScriptedSessionControl::~ScriptedSessionControl()
{
    std::erase_if(script_.waiting_, [this](const SessionScript::Waiting &w) { return w.control == this; });
    if (script_.current_ == this)
        script_.current_ = nullptr;
}

inline void ScriptedSessionControl::answered(const QString &word, bool taken, int code)
{
    // The first word only, so "seek 20140421100000" is handled as "seek".
    const QString verb = word.section(QLatin1Char(' '), 0, 0);
    if (verb == QLatin1String("close")) {
        id_.clear();
        playing_ = false;
        if (listener_)
            listener_->playbackSessionStopAndClose();
        return;
    }
    // A refusal leaves id_ and playing_ unchanged. Seek and prev have failure callbacks of their
    // own; any other refused verb, open included, is reported as a general error.
    if (!taken) {
        if (!listener_)
            return;
        if (verb == QLatin1String("seek"))
            listener_->playbackSessionPlaybackPositionSetDidFail(code);
        else if (verb == QLatin1String("prev"))
            listener_->playbackSessionPlayPreviousFileDidFail(code);
        else
            listener_->playbackSessionDidEncounterError(code);
        return;
    }
    // The state changes before the listener is called, so getSessionID and isPlaying already show
    // the answer inside the callback. This happens even when there is no listener.
    if (verb == QLatin1String("open"))
        id_ = QStringLiteral("S1");
    else if (verb == QLatin1String("play"))
        playing_ = true;
    else if (verb == QLatin1String("pause"))
        playing_ = false;
    if (!listener_)
        return;
    if (verb == QLatin1String("open"))
        listener_->playbackSessionDidOpen();
    else if (verb == QLatin1String("play"))
        listener_->playbackSessionDidStartPlaying();
    else if (verb == QLatin1String("pause"))
        listener_->playbackSessionDidPausePlaying();
    else if (verb == QLatin1String("seek"))
        listener_->playbackSessionDidSetPlaybackPosition();
    else
        listener_->playbackSessionCommandDidComplete();
}

inline wp::media::PlaybackSession::ControlMaker SessionScript::maker()
{
    // The source is ignored; each call makes a fresh control that becomes current.
    return [this](const wp::media::PlaybackSession::Source &) {
        return std::make_unique<ScriptedSessionControl>(*this);
    };
}

inline QString SessionScript::oldestWaiting() const
{
    return waiting_.empty() ? QString() : waiting_.front().word;
}

// The front is copied and popped before answered runs, so any command the listener sends in
// reaction queues behind it and the same command is never answered twice.
inline void SessionScript::reply(bool taken, int code)
{
    if (waiting_.empty())
        return;
    const Waiting oldest = waiting_.front();
    waiting_.pop_front();
    oldest.control->answered(oldest.word, taken, code);
}

inline void SessionScript::answer()
{
    reply(true, 0);
}

inline void SessionScript::refuse(int code)
{
    reply(false, code);
}

// This also answers commands sent in reaction to earlier answers, for example the speed and turn
// that follow an answered open.
inline void SessionScript::answerAll()
{
    while (!waiting_.empty())
        answer();
}

inline void SessionScript::picture(const QDateTime &time)
{
    // Only llTime is set; the 4x4 image's content is not used. When there is no control or no
    // listener, nothing happens.
    ImageInfo info;
    info.llTime = time.toMSecsSinceEpoch();
    if (current_ && current_->listener())
        current_->listener()->decodedFrameImage(QImage(4, 4, QImage::Format_RGB32), info);
}

inline void SessionScript::streamEnds(KLPlaybackStreamEnd end)
{
    if (current_ && current_->listener())
        current_->listener()->playbackStreamDidEnd(end);
}

} // namespace wp::test
