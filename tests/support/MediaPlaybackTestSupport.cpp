/*
 * Builds the playback simulator's scenario and small helpers that playback tests use against a
 * running NvrSim. The helpers connect a server client as a chosen user, read the simulator's
 * per-session command log through its control endpoint, and inject reply and stream faults.
 * SessionRecorder turns each overridden delegate report into a text event and keeps each decoded
 * picture. It also notes when any report arrives off the main thread, so a test can check thread
 * affinity afterwards. The scenario must be the one the NvrSim was started with, or the users and
 * recordings these helpers assume are absent.
 */
#include "MediaPlaybackTestSupport.h"

#include "service/core/MainThread.h"
#include "service/records/KLNVRServer.h"

#include <QTimeZone>

namespace wp::test {

std::string playbackScenario()
{
    // Shared right value. The admin user gets it for every right, while nobody gets empty arrays
    // for everything but monitor, which leaves that user without playback.
    const nlohmann::json all = "all";
    const nlohmann::json camera = {{"brand", "SimCam"},
                                   {"model", "SC-200"},
                                   {"ip", "127.0.0.30"},
                                   {"port", 80},
                                   {"user", "cam"},
                                   {"password", "cam-pass"},
                                   {"audio", nullptr},
                                   {"streams",
                                    {{{"id", 1}, {"codec", "kIVG"}, {"width", 320}, {"height", 180}, {"fps", 10}}}}};
    // The first recording has fixed times, and recordingTime() counts from its start. The other
    // two use "days_ago", so a session near the current time always finds footage.
    const nlohmann::json scenario = {
        {"server", {{"name", "Playback NVR"}, {"model", "SIM-9"}, {"version", "5.2.0"}, {"build", "20261201"}}},
        {"auth", "basic"},
        {"users",
         {{{"name", "admin"},
           {"password", "admin-pass"},
           {"rights", {{"monitor", all}, {"playback", all}, {"ptz", all}, {"audio", all}}}},
          {{"name", "nobody"},
           {"password", "nobody-pass"},
           {"rights",
            {{"monitor", all},
             {"playback", nlohmann::json::array()},
             {"ptz", nlohmann::json::array()},
             {"audio", nlohmann::json::array()}}}}}},
        {"channels", {{{"name", "Yard"}, {"camera", camera}}}},
        {"recordings",
         {{{"channel", 1}, {"type", "normal"}, {"start", "2026-12-01T08:00:00Z"}, {"end", "2026-12-01T09:00:00Z"}},
          // The day before now, for sessions over an interval before now.
          {{"channel", 1}, {"type", "normal"}, {"days_ago", 1}, {"start", "00:00:00"}, {"end", "24:00:00"}},
          {{"channel", 1}, {"type", "normal"}, {"days_ago", 0}, {"start", "00:00:00"}, {"end", "23:59:59"}}}},
    };
    // The JSON is written compact, with no indent; NvrSim writes it to a temporary file before
    // launching.
    return scenario.dump();
}

QDateTime recordingTime(qint64 seconds)
{
    // Must stay in step with the first recording's start in playbackScenario(). For example,
    // recordingTime(1800) is 08:30:00 UTC, the middle of that hour.
    return QDateTime(QDate(2026, 12, 1), QTime(8, 0), QTimeZone::utc()).addSecs(seconds);
}

std::shared_ptr<KLNVRServer> serverFor(const NvrSim &sim, const char *user, const char *password)
{
    // Connects over the simulator's HTTP port, so the simulator must already be running.
    auto server = std::make_shared<KLNVRServer>(QStringLiteral("127.0.0.1"), sim.httpPort(), false);
    server->setUserName(QString::fromUtf8(user), QString::fromUtf8(password));
    return server;
}

nlohmann::json sessionLog(const NvrSim &sim, const QString &sessionID)
{
    // Fetches the whole log on every call and compares session ids as std::string. The first
    // match's commands are returned. An unknown id gives an empty array rather than an exception,
    // but a log without "sessions" makes at() throw.
    const nlohmann::json log = sim.controlGet("/sim/playback/log");
    for (const auto &session : log.at("sessions"))
        if (session.at("session").get<std::string>() == sessionID.toStdString())
            return session.at("commands");
    return nlohmann::json::array();
}

nlohmann::json unmatchedLog(const NvrSim &sim)
{
    // Throws through json::at if the simulator's log has no "unmatched" key.
    return sim.controlGet("/sim/playback/log").at("unmatched");
}

QStringList commandWords(const NvrSim &sim, const QString &sessionID)
{
    QStringList words;
    // Each entry must carry a string "cmd". The args are dropped, so only the order of command
    // words can be compared.
    for (const auto &entry : sessionLog(sim, sessionID))
        words << QString::fromStdString(entry.at("cmd").get<std::string>());
    return words;
}

void addReplyFault(const NvrSim &sim, const nlohmann::json &fault)
{
    // control() throws unless the simulator answers 200.
    sim.control("/sim/playback/faults", fault);
}

void addStreamFault(const NvrSim &sim, const nlohmann::json &fault)
{
    // Goes through the same control() path as addReplyFault, to the stream-faults endpoint.
    sim.control("/sim/playback/stream-faults", fault);
}

void SessionRecorder::add(const QString &event)
{
    // The flag never resets: one stray callback off the main thread is enough to fail a test that
    // checks it.
    if (!MainThread::isCurrent())
        offMainThread = true;
    events << event;
}

// Does not go through add(), so pictures never appear in events; it repeats the thread check
// itself.
void SessionRecorder::decodedFrameImage(const QImage &picture, const ImageInfo &info)
{
    if (!MainThread::isCurrent())
        offMainThread = true;
    // Both vectors are pushed together, so index i of pictures and of pictureSizes describe the
    // same picture.
    pictures.push_back(info);
    pictureSizes.push_back(picture.size());
}

void SessionRecorder::requestConnectStatusChanged(StreamConnectStatus status)
{
    // The status enum is stored as its integer, e.g. "status 2", which statuses() parses back.
    add(QStringLiteral("status %1").arg(int(status)));
}

void SessionRecorder::playbackStreamDidEnd(KLPlaybackStreamEnd end)
{
    add(QStringLiteral("end %1").arg(int(end)));
}

std::vector<int> SessionRecorder::statuses() const
{
    std::vector<int> found;
    // "status " is seven characters, so mid(7) leaves just the number. "end N" and "error N"
    // events fail the prefix test and are skipped.
    for (const QString &event : events)
        if (event.startsWith(QLatin1String("status ")))
            found.push_back(event.mid(7).toInt());
    return found;
}

} // namespace wp::test
