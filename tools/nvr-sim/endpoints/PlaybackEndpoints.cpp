// kplay.cgi: server playback sessions, their commands and their media
// streams, and the control endpoints that look at and steer them.
#include "endpoints/Endpoints.h"

#include "ConnectionWatch.h"
#include "Router.h"
#include "media/CameraFormats.h"
#include "media/MediaClipCache.h"
#include "playback/FaultQueue.h"
#include "playback/KPlayReplyFault.h"
#include "playback/LocalTimeText.h"
#include "playback/PlaybackSessionTable.h"
#include "playback/PlaybackStreamFault.h"
#include "playback/PlaybackStreamWriter.h"
#include "playback/RecordingClipCache.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <memory>
#include <optional>
#include <variant>
#include <stdexcept>

namespace {

// The reply codes of kplay.cgi.
constexpr int commandMissing = -1;
constexpr int openFailed = -2;
constexpr int eventIdMissing = -3;
constexpr int channelMissing = -4;
constexpr int timesMissing = -5;
constexpr int sessionMissing = -6;
constexpr int commandUnknown = -7;
constexpr int controlFailed = -8;
constexpr int eventTimeMissing = -9;
constexpr int sequenceMissing = -10;
constexpr int sessionUnknown = -11;
// Answered when the asked window holds no playable recording on either side of the start, and then
// no session opens.
constexpr int noRecording = 60;

// An event session covers this much before and after the event.
constexpr long long eventMargin = 30;
// An interval session covers the day before the open; time_val is the
// starting point in it, counted from its beginning.
constexpr long long intervalSpan = 86400;

Reply json(int status, const nlohmann::json &value)
{
    return Reply::text(status, value.dump(), "application/json");
}

Reply done() { return json(200, {{"ok", true}}); }

// An absent parameter, an empty text, trailing characters ("12a") or a value outside long long all
// give nullopt. Only "12" alone gives 12.
std::optional<long long> number(const httplib::Request &request, const char *name)
{
    if (!request.has_param(name))
        return std::nullopt;
    const std::string text = request.get_param_value(name);
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

long long nowSeconds()
{
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

// The request's parameters for the log, but the command word and the session.
nlohmann::json argumentsOf(const httplib::Request &request)
{
    // The command word has its own field in the entry, and the session id is used to find where
    // the entry is recorded.
    nlohmann::json arguments = nlohmann::json::object();
    for (const auto &[name, value] : request.params)
        if (name != "cmd" && name != "session")
            arguments[name] = value;
    return arguments;
}

// For example, "open", code 0, id "abc" and crlf false give "open\n0\nabc\n". An empty id leaves
// out the third line.
std::string replyText(const std::string &word, int code, const std::string &sessionId, bool crlf)
{
    const std::string end = crlf ? "\r\n" : "\n";
    std::string text = word + end + std::to_string(code) + end;
    if (!sessionId.empty())
        text += sessionId + end;
    return text;
}

// What the open asks for, before it is checked against the server.
struct OpenRequest {
    long long channel = -1;   // 0-based
    long long from = 0;
    long long to = 0;
    long long start = 0;      // the first second to play
    bool alarmOnly = false;
};

// Reads an open query; the code when it is malformed.
std::variant<OpenRequest, int> readOpen(const httplib::Request &request)
{
    // An absent query_type reads as 0 and answers openFailed. Within each type the checks run in
    // order, so the first missing field decides the code returned.
    OpenRequest open;
    const auto channel = number(request, "ch");
    switch (number(request, "query_type").value_or(0)) {
    case 1: {
        if (!number(request, "event_id"))
            return eventIdMissing;
        if (request.get_param_value("seq_num").empty())
            return sequenceMissing;
        const auto time = LocalTimeText::parseCompact(request.get_param_value("event_time"));
        if (!time)
            return eventTimeMissing;
        // An event names its camera counted from 1, as the event log does.
        if (!channel || *channel < 1)
            return channelMissing;
        // With event_time T and ch 3, the session covers channel 2 from T-30 to T+30 and starts at
        // T-30.
        open.channel = *channel - 1;
        open.from = *time - eventMargin;
        open.to = *time + eventMargin;
        open.start = open.from;
        return open;
    }
    case 2: {
        if (!channel || *channel < 0)
            return channelMissing;
        const auto from = LocalTimeText::parseCompact(request.get_param_value("start_time"));
        const auto to = LocalTimeText::parseCompact(request.get_param_value("end_time"));
        // The window must not be empty. A start equal to the end answers timesMissing just as an
        // unparsable time does.
        if (!from || !to || *from >= *to)
            return timesMissing;
        open.channel = *channel;
        open.from = *from;
        open.to = *to;
        open.start = *from;
        open.alarmOnly = request.get_param_value("alarm_only") == "1";
        return open;
    }
    case 3: {
        if (!channel || *channel < 0)
            return channelMissing;
        const auto offset = number(request, "time_val");
        if (!offset || *offset < 0)
            return timesMissing;
        open.channel = *channel;
        open.to = nowSeconds();
        open.from = open.to - intervalSpan;
        // The offset is clamped to the last second of the day. With now N and time_val 3600 the
        // start is N-82800, and time_val 100000 starts at N-1.
        open.start = open.from + std::min(*offset, intervalSpan - 1);
        return open;
    }
    default:
        return openFailed;
    }
}

// One instance is shared by every route that registerPlaybackEndpoints adds. It holds the session
// table, both fault queues and the recording clip cache.
class PlaybackService {
public:
    explicit PlaybackService(MediaClipCache &audioClips) : mAudio(audioClips) {}

    Reply kplay(const RequestContext &context)
    {
        const httplib::Request &request = context.request;
        const std::string word = request.get_param_value("cmd");
        // The entry is built before any check, so every path logs the word, its arguments and the
        // user (empty without one).
        nlohmann::json entry = {{"cmd", word}, {"args", argumentsOf(request)},
                                {"user", context.user ? context.user->name : ""}};
        if (word.empty())
            return answerUnmatched(std::move(entry), "kplay", commandMissing);
        // Media requests never consume reply faults; media takes a stream fault instead.
        if (word == "get" || word == "get_notime")
            return media(context, word == "get", std::move(entry));

        // A queued fault with an empty command matches any word, and one with a command matches
        // only that word.
        const std::optional<KPlayReplyFault> fault =
            mReplyFaults.take([&](const KPlayReplyFault &f) { return f.command.empty() || f.command == word; });
        // When the fault does not take effect, the command is not carried out, and only the
        // injected reply is sent and logged.
        if (fault && !fault->takesEffect())
            return injected(context, word, *fault, std::move(entry));
        // A slow recorder: the command is carried out when the reply is due,
        // also for a client that has hung up meanwhile.
        if (fault && fault->form == KPlayReplyFault::Form::Delayed)
            context.state.stop.waitFor(std::chrono::milliseconds(fault->delayMs));
        if (fault && fault->form == KPlayReplyFault::Form::Held)
            context.state.held.hold([] { return false; }, context.state.stop);
        // CrLf only changes line endings in the reply and marks the log entry. The command itself
        // runs as usual.
        const bool crlf = fault && fault->form == KPlayReplyFault::Form::CrLf;
        // A SessionId fault hands its text to the table as the new session's id; otherwise an
        // empty id is passed.
        if (word == "open")
            return open(context, fault && fault->form == KPlayReplyFault::Form::SessionId ? fault->text : "",
                        crlf, std::move(entry));
        return command(context, word, crlf, std::move(entry));
    }

    Reply log() { return json(200, mSessions.describe()); }
    Reply openSessions() { return json(200, mSessions.openSessions()); }

    Reply clearLog()
    {
        mSessions.clearLog();
        return done();
    }

    Reply configure(const RequestContext &context)
    {
        try {
            const auto settings = nlohmann::json::parse(context.request.body);
            if (!settings.contains("expiry_ms") && !settings.contains("clip_cache_seconds"))
                return json(400, {{"error", "expiry_ms or clip_cache_seconds needed"}});
            // Both are checked before either takes effect.
            const long long expiry = settings.value("expiry_ms", 1LL);
            const long long seconds = settings.value("clip_cache_seconds", 1LL);
            if (expiry <= 0)
                return json(400, {{"error", "expiry_ms must be positive"}});
            if (seconds <= 0)
                return json(400, {{"error", "clip_cache_seconds must be positive"}});
            if (settings.contains("expiry_ms"))
                mSessions.setExpiry(std::chrono::milliseconds(expiry));
            if (settings.contains("clip_cache_seconds"))
                mClips.setCapacity(std::size_t(seconds));
        } catch (const std::exception &e) {
            return json(400, {{"error", e.what()}});
        }
        return done();
    }

    // Parse errors and whatever Fault::fromJson throws both answer 400, and nothing is queued.
    template <typename Fault>
    static Reply addFault(FaultQueue<Fault> &queue, const RequestContext &context)
    {
        try {
            queue.add(Fault::fromJson(nlohmann::json::parse(context.request.body)));
        } catch (const std::exception &e) {
            return json(400, {{"error", e.what()}});
        }
        return done();
    }

    FaultQueue<KPlayReplyFault> &replyFaults() { return mReplyFaults; }
    FaultQueue<PlaybackStreamFault> &streamFaults() { return mStreamFaults; }

private:
    // Such entries go to the table's unmatched log, and the reply always uses \n endings.
    Reply answerUnmatched(nlohmann::json entry, const std::string &word, int code)
    {
        entry["code"] = code;
        mSessions.recordUnmatched(std::move(entry));
        return Reply::text(200, replyText(word, code, "", false));
    }

    Reply injected(const RequestContext &context, const std::string &word, const KPlayReplyFault &fault,
                   nlohmann::json entry)
    {
        std::string body;
        // OneLine sends only the command word, and Empty sends an empty body. Every other form
        // sends the usual reply text with the fault's code.
        switch (fault.form) {
        case KPlayReplyFault::Form::OneLine:
            entry["reply"] = "one_line";
            body = word;
            break;
        case KPlayReplyFault::Form::Empty:
            entry["reply"] = "empty";
            break;
        default:
            entry["code"] = fault.code;
            body = replyText(word, fault.code, "", false);
        }
        // An injected open has no session yet, so it is always logged as unmatched. Other words
        // are logged on their session when it is known.
        const auto session = word == "open" ? nullptr : mSessions.find(context.request.get_param_value("session"));
        if (session)
            session->record(std::move(entry), PlaybackSession::Clock::now());
        else
            mSessions.recordUnmatched(std::move(entry));
        return Reply::text(200, body);
    }

    Reply open(const RequestContext &context, std::string sessionId, bool crlf, nlohmann::json entry)
    {
        const auto read = readOpen(context.request);
        if (const int *code = std::get_if<int>(&read))
            return answerUnmatched(std::move(entry), "open", *code);
        const OpenRequest &asked = std::get<OpenRequest>(read);
        // The open needs an existing slot with a camera and a known user whose playback rights
        // allow this 0-based channel; otherwise it answers openFailed.
        const std::optional<Channel> slot = context.state.channels.at(static_cast<std::size_t>(asked.channel));
        if (!slot || !slot->camera || !context.user
            || !context.state.rights.of(*context.user).playback.allows(static_cast<int>(asked.channel)))
            return answerUnmatched(std::move(entry), "open", openFailed);

        // Recordings are looked up by the 1-based number, so slot 2 asks for channel 3.
        const int channelNumber = static_cast<int>(asked.channel) + 1;
        const Scenario &scenario = context.state.scenario;
        // alarm_only narrows the search to alarm recordings. Otherwise normal, alarm and edge
        // recordings all count.
        auto recordings =
            asked.alarmOnly
                ? scenario.recordingsOf(channelNumber, {RecordingType::Alarm}, asked.from, asked.to)
                : scenario.recordingsOf(channelNumber, {RecordingType::Normal, RecordingType::Alarm, RecordingType::Edge},
                                        asked.from, asked.to);
        // Camera-edge spans play once the recorder has fetched them.
        std::erase_if(recordings, [](const RecordingSpec &recording) {
            return recording.type == RecordingType::Edge && recording.status != "finished";
        });
        PlaybackTimeline timeline(recordings, asked.from, asked.to);
        // landBackward is tried only when landForward yields nothing. When both yield nothing, the
        // open answers noRecording.
        auto start = timeline.landForward(asked.start);
        if (!start)
            start = timeline.landBackward(asked.start);
        if (!start)
            return answerUnmatched(std::move(entry), "open", noRecording);

        // The session is created only after every check has passed, and its first log entry is the
        // open with code 0.
        const auto session =
            mSessions.open(std::move(sessionId), static_cast<int>(asked.channel), std::move(timeline), *start);
        entry["code"] = 0;
        if (crlf)
            entry["reply"] = "crlf";
        session->record(std::move(entry), PlaybackSession::Clock::now());
        return Reply::text(200, replyText("open", 0, session->id(), crlf));
    }

    Reply command(const RequestContext &context, const std::string &word, bool crlf, nlohmann::json entry)
    {
        const httplib::Request &request = context.request;
        // A missing or empty session answers sessionMissing and an unknown one sessionUnknown.
        // Both are logged as unmatched.
        if (!request.has_param("session") || request.get_param_value("session").empty())
            return answerUnmatched(std::move(entry), word, sessionMissing);
        const auto session = mSessions.find(request.get_param_value("session"));
        if (!session)
            return answerUnmatched(std::move(entry), word, sessionUnknown);

        // An unrecognised word keeps commandUnknown, yet it is still logged on the session and
        // answered.
        int code = commandUnknown;
        if (word == "play") {
            code = session->play();
        } else if (word == "pause") {
            code = session->pause();
        } else if (word == "ff" || word == "rew") {
            code = session->setDirection(word == "ff" ? 1 : -1);
        } else if (word == "speed") {
            const auto speed = number(request, "speed");
            // The clamp comes before the cast to int, so 5000 becomes 1000 and very large values
            // cannot overflow.
            code = speed ? session->setSpeed(static_cast<int>(std::clamp<long long>(*speed, -1, 1000)))
                         : controlFailed;
        } else if (word == "seek") {
            const auto time = LocalTimeText::parseCompact(request.get_param_value("seek_time"));
            code = time ? session->seek(*time) : controlFailed;
        } else if (word == "rseek") {
            const PlaybackTimeline &timeline = session->timeline();
            const auto offset = number(request, "seek_time");
            // The offset counts from the timeline's start and must fall inside it. With from 1000
            // and to 4600, seek_time 600 seeks to 1600, while 3600 or more answers controlFailed.
            code = offset && *offset >= 0 && *offset < timeline.to() - timeline.from()
                       ? session->seek(timeline.from() + *offset)
                       : controlFailed;
        } else if (word == "next") {
            code = session->nextFile();
        } else if (word == "prev") {
            code = session->previousFile();
        } else if (word == "live") {
            // live is accepted with code 0 and leaves the session as it is.
            code = 0;
        } else if (word == "close") {
            code = 0;
        }
        entry["code"] = code;
        if (crlf)
            entry["reply"] = "crlf";
        session->record(std::move(entry), PlaybackSession::Clock::now());
        // The close is recorded while the session is still in the table, and only then is the
        // session removed.
        if (word == "close")
            mSessions.close(session);
        return Reply::text(200, replyText(word, code, "", crlf));
    }

    Reply media(const RequestContext &context, bool paced, nlohmann::json entry)
    {
        const std::string word = paced ? "get" : "get_notime";
        const std::string id = context.request.get_param_value("session");
        const auto session = id.empty() ? nullptr : mSessions.find(id);
        if (!session) {
            // The error body is the word, the code and an empty line, sent as octet-stream like
            // the media itself.
            const int code = id.empty() ? sessionMissing : sessionUnknown;
            entry["code"] = code;
            mSessions.recordUnmatched(std::move(entry));
            return Reply::text(200, word + "\n" + std::to_string(code) + "\n\n", "application/octet-stream");
        }
        // The slot is checked again at this point, since removeCamera can take the camera away
        // after the open.
        const std::optional<Channel> slot = context.state.channels.at(static_cast<std::size_t>(session->channel()));
        if (!slot || !slot->camera)
            return Reply::text(200, word + "\n" + std::to_string(openFailed) + "\n\n", "application/octet-stream");

        PlaybackMedia media;
        const Camera &camera = *slot->camera;
        // Only the camera's first stream decides the video format.
        media.video = CameraFormats::video(CameraFormats::streams(camera).front(),
                                           static_cast<std::size_t>(session->channel()));
        media.name = slot->name;
        std::shared_ptr<PlaybackStreamWriter> writer;
        try {
            // A format the encoders refuse fails here, before the reply.
            mClips.second(media.video, session->state().positionMs / 1000, false);
            if (const auto audio = CameraFormats::audio(camera))
                media.audio = mAudio.audio(*audio);
            // Any queued stream fault matches, and the first one taken applies to this stream
            // only. Without one, a default-constructed fault is used.
            const PlaybackStreamFault fault =
                mStreamFaults.take([](const PlaybackStreamFault &) { return true; }).value_or(PlaybackStreamFault{});
            // If any step of the setup throws, the answer is 500 with the message, and nothing is
            // logged on the session.
            writer = std::make_shared<PlaybackStreamWriter>(session, mClips, std::move(media), paced, fault,
                                                            ConnectionWatch(context.request), context.state.stop);
        } catch (const std::exception &e) {
            return Reply::text(500, std::string(e.what()) + "\n");
        }
        entry["code"] = 0;
        session->record(std::move(entry), PlaybackSession::Clock::now());
        Reply reply;
        reply.contentType = "application/octet-stream";
        // The lambda holds the writer's shared pointer, so the writer lives as long as the stream
        // does.
        reply.stream = [writer](const Reply::Writer &write) { writer->run(write); };
        return reply;
    }

    PlaybackSessionTable mSessions;
    FaultQueue<KPlayReplyFault> mReplyFaults;
    FaultQueue<PlaybackStreamFault> mStreamFaults;
    RecordingClipCache mClips;
    // The cache is not owned here; the caller passes it in and keeps it.
    MediaClipCache &mAudio;   // the live streams' too
};

} // namespace

void registerPlaybackEndpoints(Router &router, MediaClipCache &audioClips)
{
    using Access = Router::Access;
    // Lives as long as the routes that use it.
    auto service = std::make_shared<PlaybackService>(audioClips);
    // This is the only client-facing route. All the /sim/playback routes need Control access.
    router.add("GET", "/cgi-bin/kplay.cgi", Access::Authenticated,
               [service](const RequestContext &context) { return service->kplay(context); });
    router.add("GET", "/sim/playback/log", Access::Control, [service](const RequestContext &) { return service->log(); });
    router.add("GET", "/sim/playback/sessions", Access::Control,
               [service](const RequestContext &) { return service->openSessions(); });
    router.add("POST", "/sim/playback/log/clear", Access::Control,
               [service](const RequestContext &) { return service->clearLog(); });
    router.add("POST", "/sim/playback/config", Access::Control,
               [service](const RequestContext &context) { return service->configure(context); });
    router.add("POST", "/sim/playback/faults", Access::Control, [service](const RequestContext &context) {
        return PlaybackService::addFault(service->replyFaults(), context);
    });
    // DELETE empties a queue of all its pending faults. A fault already taken by a request is not
    // affected.
    router.add("DELETE", "/sim/playback/faults", Access::Control, [service](const RequestContext &) {
        service->replyFaults().clear();
        return done();
    });
    router.add("POST", "/sim/playback/stream-faults", Access::Control, [service](const RequestContext &context) {
        return PlaybackService::addFault(service->streamFaults(), context);
    });
    router.add("DELETE", "/sim/playback/stream-faults", Access::Control, [service](const RequestContext &) {
        service->streamFaults().clear();
        return done();
    });
}
