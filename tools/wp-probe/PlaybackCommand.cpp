// wp-probe playback: plays a time range of one channel through a server
// playback session and reports what the session and its stream report.
#include "ProbeCommand.h"
#include "ProbeSession.h"

#include "media/playback/KLPlaybackSessionControlManager.h"
#include "media/playback/KLPlaybackSessionControlManagerDelegate.h"
#include "media/playback/KLPlaybackStreamManagerDelegate.h"
#include "service/records/KLNVRServer.h"
#include "service/util/KLNVRDateExtensions.h"

#include <QDateTime>

#include <functional>

namespace {

// "2026-12-01T08:15:00" in the local time zone, or with "Z" or an offset.
QDateTime readTime(const QString &text)
{
    // Parses with Qt's ISO format: no zone means local time, and "Z" or an offset set the zone.
    // Bad text gives an invalid QDateTime, which the callers check.
    return QDateTime::fromString(text, Qt::ISODate);
}

QString nameOf(KLPlaybackStreamEnd end)
{
    // Gives a readable name for each known end; other values print as their number.
    switch (end) {
    case KLPlaybackStreamEnd::Finished:
        return QStringLiteral("finished");
    case KLPlaybackStreamEnd::TimedOut:
        return QStringLiteral("timed out");
    case KLPlaybackStreamEnd::Failed:
        return QStringLiteral("failed");
    case KLPlaybackStreamEnd::StreamError:
        return QStringLiteral("stream error");
    default: // a kind added later still prints
        return QString::number(int(end));
    }
}

// Prints every session event and status, and each new second of picture time.
class PlaybackProbeWindow : public KLPlaybackSessionControlManagerDelegate, public KLPlaybackStreamManagerDelegate {
public:
    // Each session callback records its name in m_events and prints it; saw() and failed() later
    // search that list.
    void playbackSessionDidOpen(KLPlaybackSessionControlManager &) override { event("open"); }
    void playbackSessionDidClose(KLPlaybackSessionControlManager &) override { event("close"); }
    void playbackSessionCloseSessionDidFail(KLPlaybackSessionControlManager &) override { event("close failed"); }
    void playbackSessionStopAndClose() override { event("stopped and closed"); }
    void playbackSessionDidStartPlaying(KLPlaybackSessionControlManager &) override { event("playing"); }
    void playbackSessionDidPausePlaying(KLPlaybackSessionControlManager &) override { event("paused"); }
    void playbackSessionDidEncounterError(KLPlaybackSessionControlManager &, int code) override
    {
        event(QStringLiteral("error %1").arg(code));
    }
    void playbackSessionPlayNextFileDidFail(KLPlaybackSessionControlManager &) override { event("next failed"); }
    void playbackSessionPlayPreviousFileDidFail(KLPlaybackSessionControlManager &) override
    {
        event("previous failed");
    }
    void playbackSessionDidSetPlaybackPosition(KLPlaybackSessionControlManager &) override { event("seeked"); }
    void playbackSessionPlaybackPositionSetDidFail(KLPlaybackSessionControlManager &, int code) override
    {
        event(QStringLiteral("seek failed %1").arg(code));
    }
    void jumpToBeginTime() override { event("jump to begin time"); }
    void sessionDidStartPlayingFromPause(KLPlaybackSessionControlManager &) override { event("playing from pause"); }

    // Counts every picture but prints only when the time-stamp text changes from the previous
    // picture's.
    void decodedFrameImage(const QImage &, const ImageInfo &info) override
    {
        ++pictures;
        if (info.timeStamp != m_lastTime)
            printLine(QStringLiteral("picture %1 UTC").arg(info.timeStamp));
        m_lastTime = info.timeStamp;
    }
    void requestConnectStatusChanged(StreamConnectStatus status) override
    {
        printLine(QStringLiteral("status %1").arg(int(status)));
    }
    void playbackStreamDidEnd(KLPlaybackStreamEnd end) override
    {
        printLine(QStringLiteral("stream ended: %1").arg(nameOf(end)));
    }

    // Exact match against every event recorded so far.
    bool saw(const QString &name) const { return m_events.contains(name); }
    // Only the "error CODE" event starts with "error". "seek failed", "close failed" and the other
    // failure events do not count here.
    bool failed() const
    {
        for (const QString &name : m_events)
            if (name.startsWith(QLatin1String("error")))
                return true;
        return false;
    }
    long pictures = 0;

private:
    void event(const QString &name)
    {
        m_events << name;
        printLine(QStringLiteral("event %1").arg(name));
    }

    QStringList m_events;
    // Empty until the first picture, so the first picture's time is always printed.
    QString m_lastTime;
};

// Prints the message with the command's prefix and returns 64, the usage exit code.
int usageError(const QString &text)
{
    ProbeSession::printError(QStringLiteral("wp-probe playback: ") + text);
    return 64;
}

int runPlayback(const ProbeOptions &given)
{
    bool ok = false;
    const qint64 channel = given.value(QStringLiteral("channel")).toLongLong(&ok);
    if (!ok || channel < 0)
        return usageError(QStringLiteral("--channel must be a channel index from 0"));
    const QDateTime from = readTime(given.value(QStringLiteral("from")));
    const QDateTime to = readTime(given.value(QStringLiteral("to")));
    // --from must be strictly before --to; equal times are refused.
    if (!from.isValid() || !to.isValid() || from >= to)
        return usageError(QStringLiteral("--from and --to must be times (YYYY-MM-DDTHH:MM:SS), --from first"));
    QDateTime seek;
    if (given.has(QStringLiteral("seek"))) {
        seek = readTime(given.value(QStringLiteral("seek")));
        if (!seek.isValid())
            return usageError(QStringLiteral("--seek must be a time (YYYY-MM-DDTHH:MM:SS)"));
    }
    // -1 means no --speed was given; a given speed must be 0 to 4.
    qint64 speed = -1;
    if (given.has(QStringLiteral("speed"))) {
        speed = given.value(QStringLiteral("speed")).toLongLong(&ok);
        if (!ok || speed < 0 || speed > 4)
            return usageError(QStringLiteral("--speed must be 0 to 4"));
    }
    const int seconds = given.value(QStringLiteral("seconds"), QStringLiteral("10")).toInt(&ok);
    if (!ok || seconds <= 0)
        return usageError(QStringLiteral("--seconds must be above 0"));

    // The time-out bounds the login, the open and the first picture; playing runs on top.
    ProbeSession session(given);
    if (const int status = session.login())
        return status;

    const auto camera = session.server()->channelAt(channel);
    // An empty record means the server has no channel at that index.
    if (!camera)
        return usageError(QStringLiteral("the server has no channel %1").arg(channel));
    PlaybackProbeWindow window;
    KLPlaybackSessionControlManager manager(session.server(), camera, from, to, false);
    // The one window object receives both the session callbacks and the stream callbacks.
    manager.setWindow_delegate(&window);
    manager.setDelegate(&window);

    // However the command ends, a session the server opened for it is
    // closed, even when the time-out has passed.
    const auto closeAndExit = [&](int status) {
        // Waits for the open answer or an error before checking the session ID, so a session that
        // opens late is still closed.
        session.runUntilCleanedUp([&] { return window.saw(QStringLiteral("open")) || window.failed(); });
        // An empty session ID means no session was opened, so there is nothing to stop.
        if (!manager.getSessionID().isEmpty()) {
            manager.stopAndClose();
            session.runUntilCleanedUp([&] { return window.saw(QStringLiteral("stopped and closed")); });
        }
        return status;
    };

    // No answer in time is a time-out (2); an answer that refuses is a failure (1).
    const auto awaited = [&](const std::function<bool()> &done, const char *what) {
        if (session.runUntil([&] { return done() || window.failed(); }))
            return window.failed() ? 1 : 0;
        ProbeSession::printError(
            QStringLiteral("wp-probe playback: no %1 within %2 s").arg(QLatin1String(what)).arg(given.timeoutSeconds));
        return 2;
    };
    manager.openSession();
    // Playing is asked for only after the session reported open.
    if (const int status = awaited([&] { return window.saw(QStringLiteral("open")); }, "open session"))
        return closeAndExit(status);
    manager.play();
    // Seek and speed are applied only once the first picture has arrived.
    if (const int status = awaited([&] { return window.pictures > 0; }, "picture"))
        return closeAndExit(status);
    if (seek.isValid())
        manager.setPlaybackPositionWithTimeStamp(KLNVRDateExtensions::playbackControlTimeString(seek));
    if (speed >= 0)
        manager.setPlaybackSpeed(quint64(speed));
    // Error events during these seconds do not change the exit status, which depends only on
    // whether any picture arrived.
    session.runFor(qint64(seconds) * 1000);

    // Closes first and then prints the count, so "pictures P" follows the close events.
    const int status = closeAndExit(window.pictures > 0 ? 0 : 1);
    printLine(QStringLiteral("pictures %1").arg(window.pictures));
    return status;
}

// Registers the name, the usage text and the handler.
const ProbeCommandRegistrar playbackRegistrar({QStringLiteral("playback"), QStringLiteral(R"(playback --channel C --from T --to T [--seek T] [--speed S] [--seconds N]
  Opens a playback session over the range --from .. --to of channel C (from
  0), plays it, seeks to --seek and sets the speed S (0 to 4) once the first
  picture arrived, plays for N seconds (default 10), then stops and closes
  the session. Times are "YYYY-MM-DDTHH:MM:SS" in the local time zone, or
  with "Z" or an offset.

  Output, one line each:
    event NAME          each session event (open, playing, seeked, error CODE,
                        stopped and closed, ...)
    status N            each stream status as it changes
    stream ended: WHY   the stream stopped by itself (finished, timed out,
                        failed, stream error)
    picture TIME UTC    the time of the pictures, once per new second
    pictures P          the number of pictures
  The time-out counts from the start to the first picture; the N seconds
  of playing come on top. Exits 1 when the server refused the session or
  one of its commands (an "error" event); 2 when the session or its first
  picture did not come within the time-out. Every way out closes the
  session it opened.)"),
                                       runPlayback});

} // namespace
