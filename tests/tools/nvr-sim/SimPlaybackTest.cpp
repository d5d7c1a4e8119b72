// kplay.cgi as the simulator puts it on the wire: the open forms and their
// refusals, the commands and their log, injected replies, session expiry,
// and the media replies "get" and "get_notime".
#include "NvrSim.h"
#include "RawConnection.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <thread>

using namespace std::chrono_literals;

namespace wp::test {
namespace {

// 2015-03-01T08:00:00Z
constexpr long long eight = 1425196800;

// Drives kplay.cgi over raw HTTP/1.0 connections against a scenario that shrinks channel 0's first
// stream and gives that channel a set of recordings with a gap. It then checks the open replies
// and refusals, session commands and the positions they leave in the control log, injected and
// held replies, session expiry, and the framed media bodies of get and get_notime. kplayRequest
// builds each request with Basic authorization, kplay returns one whole reply body, openRange
// takes the session id from its third line, and sessionLog finds a session in /sim/playback/log.
// FrameReader parses frames from bytes as they are fed, so the real-time get test can read while
// the stream is still arriving.
std::string scenario()
{
    auto json = nlohmann::json::parse(NvrSim::defaultScenario());
    // A small first stream keeps the encoding of the recorded seconds cheap.
    json["channels"][0]["camera"]["streams"][0] = {{"id", 1}, {"codec", "k264"}, {"width", 320},
                                                   {"height", 176}, {"fps", 25}};
    const auto recording = [](const char *type, const char *start, const char *end) {
        return nlohmann::json{{"channel", 1}, {"type", type}, {"start", start}, {"end", end}};
    };
    json["recordings"] = {
        recording("normal", "2015-03-01T08:00:00Z", "2015-03-01T08:10:00Z"),
        recording("alarm", "2015-03-01T08:10:00Z", "2015-03-01T08:12:00Z"),
        recording("normal", "2015-03-01T09:00:00Z", "2015-03-01T09:30:00Z"),
        // The day before the simulator's start and the day of it, for opens by interval.
        {{"channel", 1}, {"type", "normal"}, {"days_ago", 1}, {"start", "00:00:00"}, {"end", "24:00:00"}},
        {{"channel", 1}, {"type", "normal"}, {"days_ago", 0}, {"start", "00:00:00"}, {"end", "24:00:00"}},
    };
    return json.dump();
}

// "yyyyMMddHHmmss" in the local zone, which the simulator inherits from the test.
std::string local(long long epochSeconds)
{
    const std::time_t time = static_cast<std::time_t>(epochSeconds);
    std::tm parts{};
    // localtime_r uses the process's zone, which the simulator shares, so a time formatted here
    // names the same instant to it.
    localtime_r(&time, &parts);
    char text[64];
    std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &parts);
    return text;
}

std::string kplayRequest(const std::string &query, const std::string &user = "admin:admin-pass")
{
    // Under HTTP/1.0 the simulator ends each reply by closing the connection. The credentials are
    // sent as "user:password" in base64.
    return "GET /cgi-bin/kplay.cgi?" + query + " HTTP/1.0\r\nHost: 127.0.0.1\r\nAuthorization: Basic "
           + QByteArray::fromStdString(user).toBase64().toStdString() + "\r\n\r\n";
}

std::string kplay(const NvrSim &sim, const std::string &query, const std::string &user = "admin:admin-pass")
{
    RawConnection connection(sim.httpPort());
    connection.send(kplayRequest(query, user));
    // Refusals still answer with status 200, because their code is the body's second line; so the
    // status is checked for every query.
    const RawResponse response = parseResponse(connection.read(replyLimit));
    EXPECT_EQ(response.status, 200) << query;
    return response.body;
}

std::string rangeQuery(long long from, long long to, int channel = 0, int alarmOnly = 0)
{
    // Query type 2 opens by start and end time; the event fields are sent empty.
    return "cmd=open&data_type=1&query_type=2&event_id=&seq_num=&event_time=&ch=" + std::to_string(channel)
           + "&start_time=" + local(from) + "&end_time=" + local(to) + "&alarm_only=" + std::to_string(alarmOnly);
}

// Opens a range and returns the session id (empty, with a failure, when refused).
std::string openRange(const NvrSim &sim, long long from, long long to)
{
    // A granted open reads "open\n0\n<id>\n".
    const std::string reply = kplay(sim, rangeQuery(from, to));
    EXPECT_EQ(reply.rfind("open\n0\n", 0), 0u) << reply;
    // start points one past the second newline. If the reply has only one newline, the second
    // search fails, npos plus one wraps to 0, and an empty id is returned.
    const auto start = reply.find('\n', reply.find('\n') + 1) + 1;
    const auto end = reply.find('\n', start);
    return start > 0 && end != std::string::npos ? reply.substr(start, end - start) : std::string();
}

nlohmann::json sessionLog(const NvrSim &sim, const std::string &id)
{
    // Returns a null json when no session has that id.
    const nlohmann::json log = sim.controlGet("/sim/playback/log");
    for (const auto &session : log["sessions"])
        if (session["session"] == id)
            return session;
    return nullptr;
}

// The header fields of one media frame; payloads are skipped.
struct Frame {
    bool video = false;
    std::string tag;
    bool key = false;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::int64_t timeMs = 0;
};

// Reads media frames off a reply body as it arrives.
class FrameReader {
public:
    void feed(const std::string &bytes) { mBytes += bytes; }

    // Layout read here: a 4-byte tag, flags at 4 with the key bit in bit 0, width at 8, height at
    // 12, an 8-byte time in milliseconds at 16 and the payload size at 52, all little-endian. A
    // video frame takes 56 bytes plus its payload, so a payload of 1000 bytes takes 1056. A frame
    // with zero width or height takes 64 plus its payload, less the 4-byte value at 48.
    std::optional<Frame> next()
    {
        if (mBytes.size() - mAt < 56)
            return std::nullopt;
        const auto number = [&](std::size_t offset, int size) {
            std::uint64_t value = 0;
            // Walks from the highest byte down, so the byte at offset ends up least significant.
            for (int i = size - 1; i >= 0; --i)
                value = value << 8 | static_cast<unsigned char>(mBytes[mAt + offset + i]);
            return value;
        };
        Frame frame;
        frame.tag = mBytes.substr(mAt, 4);
        frame.key = number(4, 4) & 1;
        frame.width = static_cast<std::uint32_t>(number(8, 4));
        frame.height = static_cast<std::uint32_t>(number(12, 4));
        frame.timeMs = static_cast<std::int64_t>(number(16, 8));
        frame.video = frame.width * frame.height != 0;
        const std::uint64_t size = number(52, 4);
        const std::uint64_t total = frame.video ? 56 + size : 64 + size - number(48, 4);
        // A length beyond this bound marks the reader bad, and the read position does not advance.
        if (total > 4'752'000) {
            mBad = true;
            return std::nullopt;
        }
        // An incomplete frame leaves mAt where it is, so once more bytes are fed the same header
        // is parsed again.
        if (mBytes.size() - mAt < total)
            return std::nullopt;
        mAt += total;
        return frame;
    }

    // Bytes that do not yet form a whole frame; zero after a complete reply means the reply ends
    // on a frame boundary.
    std::size_t unread() const { return mBytes.size() - mAt; }
    bool bad() const { return mBad; }

private:
    std::string mBytes;
    std::size_t mAt = 0;
    bool mBad = false;
};

// The body of a whole media reply split into its text header and its frames.
struct MediaReply {
    std::string header;
    std::vector<Frame> frames;
    FrameReader reader;
};

MediaReply splitMedia(const std::string &body)
{
    MediaReply reply;
    // The text header is the first two lines; without a second newline the reply stays empty.
    const auto second = body.find('\n', body.find('\n') + 1);
    if (second == std::string::npos)
        return reply;
    reply.header = body.substr(0, second + 1);
    reply.reader.feed(body.substr(second + 1));
    // Stops at the first incomplete or over-long frame and leaves it in the reader.
    while (const auto frame = reply.reader.next())
        reply.frames.push_back(*frame);
    return reply;
}

class SimPlayback : public ::testing::Test {
protected:
    // One simulator for the suite; every test opens its own sessions on it.
    static void SetUpTestSuite() { sim = std::make_unique<NvrSim>(scenario()); }
    static void TearDownTestSuite() { sim.reset(); }
    static std::unique_ptr<NvrSim> sim;
};
std::unique_ptr<NvrSim> SimPlayback::sim;

TEST_F(SimPlayback, OpenRepliesAndRefusals)
{
    // The event time lies within the first recording.
    const std::string event = "cmd=open&data_type=1&query_type=1&event_id=7&seq_num=12&event_time="
                              + local(eight + 300) + "&ch=1&start_time=&end_time=";
    const struct {
        const char *name;
        std::string query;
        std::string user;
        std::string reply;   // empty: a session id follows "open\n0\n"
    } cases[] = {
        {"range", rangeQuery(eight + 300, eight + 360), "admin:admin-pass", ""},
        {"event, camera counted from 1", event, "admin:admin-pass", ""},
        {"interval", "cmd=open&data_type=1&query_type=3&ch=0&time_val=85800", "admin:admin-pass", ""},
        {"alarm only in a normal recording", rangeQuery(eight, eight + 600, 0, 1), "admin:admin-pass", "open\n60\n"},
        {"alarm only over an alarm recording", rangeQuery(eight, eight + 700, 0, 1), "admin:admin-pass", ""},
        {"channel without recordings", rangeQuery(eight, eight + 600, 1), "admin:admin-pass", "open\n60\n"},
        {"no playback right", rangeQuery(eight, eight + 600, 1), "viewer:viewer-pass", "open\n-2\n"},
        {"empty slot", rangeQuery(eight, eight + 600, 3), "admin:admin-pass", "open\n-2\n"},
        {"no channel", "cmd=open&data_type=1&query_type=2&start_time=" + local(eight) + "&end_time=" + local(eight + 60),
         "admin:admin-pass", "open\n-4\n"},
        {"end before start", rangeQuery(eight + 60, eight), "admin:admin-pass", "open\n-5\n"},
        {"event without sequence number",
         "cmd=open&data_type=1&query_type=1&event_id=7&seq_num=&event_time=" + local(eight) + "&ch=1",
         "admin:admin-pass", "open\n-10\n"},
        {"unknown query type", "cmd=open&data_type=1&query_type=9&ch=0", "admin:admin-pass", "open\n-2\n"},
        {"no command", "session=x", "admin:admin-pass", "kplay\n-1\n"},
    };
    // Fixed replies are compared whole; granted opens are checked only by their shape.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string reply = kplay(*sim, c.query, c.user);
        if (!c.reply.empty()) {
            EXPECT_EQ(reply, c.reply);
            continue;
        }
        ASSERT_EQ(reply.rfind("open\n0\n", 0), 0u) << reply;
        // Skips "open\n0\n", which is seven bytes, and keeps the id with its newline.
        const std::string id = reply.substr(7);
        EXPECT_GT(id.size(), 1u);
        EXPECT_EQ(id.find('\n'), id.size() - 1) << "the id is the whole third line";
    }

    // An interval session starts time_val seconds into the day before the open.
    const std::string interval = kplay(*sim, "cmd=open&data_type=1&query_type=3&ch=0&time_val=85800");
    // The bytes from 7 up to the final newline are the id.
    const auto log = sessionLog(*sim, interval.substr(7, interval.size() - 8));
    ASSERT_TRUE(log.is_object());
    const long long now = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::system_clock::now().time_since_epoch()).count();
    // 85800 s into the 86400 s before the open ends 600 s before the open; a minute either way is
    // allowed.
    EXPECT_NEAR(static_cast<double>(log["position_ms"].get<long long>()), static_cast<double>(now - 600'000), 60'000);
}

TEST_F(SimPlayback, CommandsMoveTheSessionAndAreLogged)
{
    // The span covers the three fixed recordings: normal for the first 600 s, alarm up to 720 s,
    // then a gap until the normal one from 3600 s to 5400 s.
    const std::string id = openRange(*sim, eight, eight + 5400);
    ASSERT_FALSE(id.empty());
    const std::string session = "&session=" + id;
    // The steps run in order on one session. A seek into the gap lands on the next recording's
    // start, and a refused seek or prev leaves the position unchanged. rseek 600 lands 600 s after
    // the span's start, not after the current 3600 s. next and prev move between recording starts.
    const struct {
        std::string query;
        std::string reply;
        std::optional<long long> position;   // seconds, when the command moves the session
    } steps[] = {
        {"cmd=play" + session, "play\n0\n", std::nullopt},
        {"cmd=speed&speed=2" + session, "speed\n0\n", std::nullopt},
        {"cmd=speed&speed=99" + session, "speed\n-8\n", std::nullopt},
        {"cmd=seek&seek_time=" + local(eight + 660) + session, "seek\n0\n", eight + 660},
        {"cmd=seek&seek_time=" + local(eight + 1800) + session, "seek\n0\n", eight + 3600},   // a gap
        {"cmd=seek&seek_time=" + local(eight + 7200) + session, "seek\n-8\n", eight + 3600},  // past the span
        {"cmd=rseek&seek_time=600" + session, "rseek\n0\n", eight + 600},
        {"cmd=next" + session, "next\n0\n", eight + 3600},
        {"cmd=prev" + session, "prev\n0\n", eight + 600},
        {"cmd=prev" + session, "prev\n0\n", eight},
        {"cmd=prev" + session, "prev\n-8\n", eight},
        {"cmd=rew" + session, "rew\n0\n", std::nullopt},
        {"cmd=pause" + session, "pause\n0\n", std::nullopt},
        {"cmd=live" + session, "live\n0\n", std::nullopt},
        {"cmd=jump" + session, "jump\n-7\n", std::nullopt},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.query);
        EXPECT_EQ(kplay(*sim, step.query), step.reply);
        if (step.position) {
            EXPECT_EQ(sessionLog(*sim, id)["position_ms"], *step.position * 1000);
        }
    }
    auto log = sessionLog(*sim, id);
    // pause leaves playing false, rew sets the direction to -1, and the refused speed 99 keeps the
    // speed at 2.
    EXPECT_EQ(log["playing"], false);
    EXPECT_EQ(log["speed"], 2);
    EXPECT_EQ(log["direction"], -1);
    EXPECT_EQ(log["state"], "open");
    // The log holds the open and every step, refused ones included, so index 3 is speed 99 and
    // index 4 is the first seek.
    ASSERT_EQ(log["commands"].size(), 1 + std::size(steps));
    EXPECT_EQ(log["commands"][0]["cmd"], "open");
    EXPECT_EQ(log["commands"][4]["args"]["seek_time"], local(eight + 660));
    EXPECT_EQ(log["commands"][3]["code"], -8);

    EXPECT_EQ(kplay(*sim, "cmd=close" + session), "close\n0\n");
    // After close the id is unknown (-11); with no session at all the code is -6.
    EXPECT_EQ(kplay(*sim, "cmd=play" + session), "play\n-11\n");
    EXPECT_EQ(kplay(*sim, "cmd=play"), "play\n-6\n");
    log = sessionLog(*sim, id);
    EXPECT_EQ(log["state"], "closed");
    EXPECT_EQ(log["commands"].back()["cmd"], "close");
}

TEST_F(SimPlayback, InjectedReplies)
{
    const std::string id = openRange(*sim, eight, eight + 60);
    // Each case installs a fault and then sends one request through it; every play targets the
    // session opened above.
    const struct {
        const char *name;
        nlohmann::json fault;
        std::string query;
        std::string reply;     // "<id>" stands for the id of the session it opens
        bool playing;          // the session's state afterwards
    } cases[] = {
        {"negative code", {{"cmd", "play"}, {"code", -8}}, "cmd=play&session=" + id, "play\n-8\n", false},
        {"one line", {{"cmd", "play"}, {"reply", "one_line"}}, "cmd=play&session=" + id, "play", false},
        {"empty", {{"reply", "empty"}}, "cmd=play&session=" + id, "", false},
        {"positive code on open", {{"cmd", "open"}, {"code", 60}}, rangeQuery(eight, eight + 60), "open\n60\n", false},
        {"CR LF", {{"cmd", "play"}, {"reply", "crlf"}}, "cmd=play&session=" + id, "play\r\n0\r\n", true},
        {"open in CR LF", {{"cmd", "open"}, {"reply", "crlf"}}, rangeQuery(eight, eight + 60), "open\r\n0\r\n<id>\r\n", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        sim->control("/sim/playback/faults", c.fault);
        const std::string reply = kplay(*sim, c.query);
        const auto mark = c.reply.find("<id>");
        if (mark == std::string::npos) {
            EXPECT_EQ(reply, c.reply);
        } else {
            EXPECT_EQ(reply.substr(0, mark), c.reply.substr(0, mark));
            EXPECT_EQ(reply.substr(reply.size() - 2), "\r\n");
        }
        // The first three faults keep play from taking effect, but the CR LF reply does not; the
        // open cases leave this session as it was.
        EXPECT_EQ(sessionLog(*sim, id)["playing"], c.playing);
    }

    // An id the client must escape in its later queries.
    sim->control("/sim/playback/faults", {{"session_id", "a b&c/+%"}});
    // The reply carries the injected id unescaped.
    EXPECT_EQ(kplay(*sim, rangeQuery(eight, eight + 60)), "open\n0\na b&c/+%\n");
    // The percent-encoded form decodes to the injected id.
    EXPECT_EQ(kplay(*sim, "cmd=play&session=a%20b%26c%2F%2B%25"), "play\n0\n");
    EXPECT_EQ(sessionLog(*sim, "a b&c/+%")["playing"], true);
}

// A held open answers nothing and opens nothing until the test lets it go;
// then it opens and answers as usual.
TEST_F(SimPlayback, AHeldCommandTakesEffectOnceReleased)
{
    // Reports how many requests the simulator is holding.
    const auto held = [] { return sim->controlGet("/sim/faults/held").at("held").get<int>(); };
    // Counts the sessions first, to show that the held open creates none.
    const std::size_t before = sim->controlGet("/sim/playback/sessions").at("sessions").size();
    sim->control("/sim/playback/faults", {{"cmd", "open"}, {"hold", true}});
    RawConnection connection(sim->httpPort());
    connection.send(kplayRequest(rangeQuery(eight, eight + 60)));
    // Waits until the simulator holds the request before checking the silence.
    const auto deadline = std::chrono::steady_clock::now() + replyLimit;
    while (held() != 1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    ASSERT_EQ(held(), 1);
    EXPECT_EQ(connection.read(300ms), "");
    EXPECT_EQ(sim->controlGet("/sim/playback/sessions").at("sessions").size(), before) << "nothing opened yet";

    sim->control("/sim/faults/release");
    const std::string reply = parseResponse(connection.read(replyLimit)).body;
    EXPECT_EQ(reply.rfind("open\n0\n", 0), 0u) << reply;
    // The release lets the open go through: one more session, and nothing held.
    EXPECT_EQ(sim->controlGet("/sim/playback/sessions").at("sessions").size(), before + 1);
    EXPECT_EQ(held(), 0);
    const auto idStart = reply.find('\n', reply.find('\n') + 1) + 1;
    EXPECT_EQ(kplay(*sim, "cmd=close&session=" + reply.substr(idStart, reply.find('\n', idStart) - idStart)),
              "close\n0\n");
}

TEST_F(SimPlayback, GetNotimeSendsTheRangeWithoutItsGapsAndEnds)
{
    // Two seconds before the gap, two after it.
    const std::string id = openRange(*sim, eight + 718, eight + 3602);
    RawConnection connection(sim->httpPort());
    // get_notime sends the whole range at once and then closes.
    connection.send(kplayRequest("cmd=get_notime&session=" + id));
    const RawResponse response = parseResponse(connection.read(replyLimit));
    EXPECT_TRUE(connection.peerClosed());
    const MediaReply media = splitMedia(response.body);
    EXPECT_EQ(media.header, "get_notime\n0\n");
    EXPECT_EQ(media.reader.unread(), 0u);

    std::vector<Frame> video;
    std::size_t audio = 0;
    for (const Frame &frame : media.frames) {
        if (!frame.video) {
            ++audio;
            EXPECT_EQ(frame.tag, "G711");
            continue;
        }
        video.push_back(frame);
        EXPECT_EQ(frame.tag, "k264");
        EXPECT_EQ(frame.width, 320u);
        EXPECT_EQ(frame.height, 176u);
        // Only the last two seconds before the gap and the first two after it are sent; key frames
        // fall exactly on whole seconds.
        const bool beforeGap = frame.timeMs >= (eight + 718) * 1000 && frame.timeMs < (eight + 720) * 1000;
        const bool afterGap = frame.timeMs >= (eight + 3600) * 1000 && frame.timeMs < (eight + 3602) * 1000;
        EXPECT_TRUE(beforeGap || afterGap) << frame.timeMs;
        EXPECT_EQ(frame.key, frame.timeMs % 1000 == 0) << frame.timeMs;
    }
    // Four seconds at 25 fps make 100 video frames.
    ASSERT_EQ(video.size(), 4u * 25);
    EXPECT_EQ(video.front().timeMs, (eight + 718) * 1000);
    for (std::size_t i = 1; i < video.size(); ++i)
        EXPECT_LT(video[i - 1].timeMs, video[i].timeMs);
    EXPECT_GT(audio, 0u);
}

TEST_F(SimPlayback, GetPlaysInRealTimeAndFollowsASeek)
{
    const std::string id = openRange(*sim, eight, eight + 600);
    // The session plays before get, so the reply streams from the span's start.
    EXPECT_EQ(kplay(*sim, "cmd=play&session=" + id), "play\n0\n");
    RawConnection connection(sim->httpPort());
    connection.send(kplayRequest("cmd=get&session=" + id));
    std::string head;
    // Collects the HTTP head and the two text lines before any frame is parsed.
    while (head.find("\r\n\r\nget\n0\n") == std::string::npos && !connection.peerClosed()) {
        const std::string more = connection.read(replyLimit, 1);
        ASSERT_FALSE(more.empty()) << head;
        head += more;
    }
    FrameReader reader;
    // Returns the next video frame, skipping audio and reading in 100 ms slices; gives up when the
    // simulator closes, the reader goes bad or replyLimit passes.
    const auto nextVideo = [&]() -> std::optional<Frame> {
        const auto deadline = std::chrono::steady_clock::now() + replyLimit;
        while (std::chrono::steady_clock::now() < deadline && !reader.bad()) {
            if (auto frame = reader.next()) {
                if (frame->video)
                    return frame;
                continue;
            }
            if (connection.peerClosed())
                return std::nullopt;
            reader.feed(connection.read(100ms));
        }
        return std::nullopt;
    };

    const auto first = nextVideo();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->key);
    EXPECT_EQ(first->timeMs, eight * 1000);
    const auto started = std::chrono::steady_clock::now();
    std::optional<Frame> frame;
    // 50 frames at 25 fps after the first one put the last frame two seconds later.
    for (int i = 0; i < 50; ++i) {
        frame = nextVideo();
        ASSERT_TRUE(frame);
    }
    EXPECT_EQ(frame->timeMs, eight * 1000 + 2000);
    EXPECT_GE(std::chrono::steady_clock::now() - started, 1000ms) << "two seconds of recording are not sent at once";

    EXPECT_EQ(kplay(*sim, "cmd=seek&seek_time=" + local(eight + 300) + "&session=" + id), "seek\n0\n");
    do {
        frame = nextVideo();
        ASSERT_TRUE(frame);
    } while (frame->timeMs < (eight + 300) * 1000 && frame->timeMs < (eight + 10) * 1000);
    EXPECT_EQ(frame->timeMs, (eight + 300) * 1000);
    EXPECT_TRUE(frame->key);

    // Closing the session ends its media reply.
    EXPECT_EQ(kplay(*sim, "cmd=close&session=" + id), "close\n0\n");
    // Drains the rest; nextVideo returns nothing once the simulator closes.
    while (nextVideo()) {
    }
    EXPECT_TRUE(connection.peerClosed());
    EXPECT_FALSE(reader.bad());
}

TEST_F(SimPlayback, GetSkipsAGapWithoutWaitingForIt)
{
    // The last second before the gap, then the first after it.
    const std::string id = openRange(*sim, eight + 719, eight + 3601);
    EXPECT_EQ(kplay(*sim, "cmd=play&session=" + id), "play\n0\n");
    RawConnection connection(sim->httpPort());
    connection.send(kplayRequest("cmd=get&session=" + id));
    const RawResponse response = parseResponse(connection.read(replyLimit));
    EXPECT_TRUE(connection.peerClosed()) << "the reply ends at the end of the recordings";
    const MediaReply media = splitMedia(response.body);
    EXPECT_EQ(media.header, "get\n0\n");
    std::vector<std::int64_t> keys;
    for (const Frame &frame : media.frames)
        if (frame.video && frame.key)
            keys.push_back(frame.timeMs);
    // One key frame for each second of the range: the second before the gap, then the first after
    // it.
    EXPECT_EQ(keys, (std::vector<std::int64_t>{(eight + 719) * 1000, (eight + 3600) * 1000}));
}

// Backwards the reply shows each second down to the span's first and ends
// there; the session stays at that second, not one before the span.
TEST_F(SimPlayback, ReversePlayStopsAtTheSpansStart)
{
    // From offset 2 the reply should show seconds 2, 1 and 0, one video frame each; from offset 0,
    // only second 0.
    for (const long long startOffset : {0LL, 2LL}) {
        SCOPED_TRACE(startOffset);
        const std::string id = openRange(*sim, eight, eight + 60);
        if (startOffset > 0) {
            EXPECT_EQ(kplay(*sim, "cmd=seek&seek_time=" + local(eight + startOffset) + "&session=" + id), "seek\n0\n");
        }
        EXPECT_EQ(kplay(*sim, "cmd=rew&session=" + id), "rew\n0\n");
        EXPECT_EQ(kplay(*sim, "cmd=play&session=" + id), "play\n0\n");
        RawConnection connection(sim->httpPort());
        connection.send(kplayRequest("cmd=get&session=" + id));
        const RawResponse response = parseResponse(connection.read(replyLimit));
        EXPECT_TRUE(connection.peerClosed()) << "the reply ends at the start";
        std::vector<std::int64_t> keys;
        for (const Frame &frame : splitMedia(response.body).frames)
            if (frame.video)
                keys.push_back(frame.timeMs);
        std::vector<std::int64_t> expected;
        for (long long second = eight + startOffset; second >= eight; --second)
            expected.push_back(second * 1000);
        EXPECT_EQ(keys, expected);
        const auto log = sessionLog(*sim, id);
        // The session rests at the span's start.
        EXPECT_EQ(log["position_ms"], eight * 1000);
        EXPECT_EQ(log["position"], local(eight));
        EXPECT_EQ(kplay(*sim, "cmd=close&session=" + id), "close\n0\n");
    }
}

TEST_F(SimPlayback, StreamFaults)
{
    const std::string id = openRange(*sim, eight, eight + 60);
    // An injected status replaces the media: the reply is the header with that code and an empty
    // third line.
    sim->control("/sim/playback/stream-faults", {{"status", 70}});
    EXPECT_EQ(kplay(*sim, "cmd=get&session=" + id), "get\n70\n\n");
    EXPECT_EQ(kplay(*sim, "cmd=get&session=unknown"), "get\n-11\n\n");

    // After two frames the simulator writes a bad length, which the reader flags; only the two
    // good frames are parsed.
    sim->control("/sim/playback/stream-faults", {{"bad_length_after", 2}});
    MediaReply media = splitMedia(kplay(*sim, "cmd=get_notime&session=" + id));
    EXPECT_EQ(media.header, "get_notime\n0\n");
    std::size_t video = 0;
    for (const Frame &frame : media.frames)
        video += frame.video ? 1 : 0;
    EXPECT_EQ(video, 2u);
    EXPECT_TRUE(media.reader.bad());
}

TEST(SimPlaybackExpiry, SessionsWithoutCommandsExpire)
{
    // Has its own simulator because the expiry setting applies to all of its sessions.
    const NvrSim sim(scenario());
    sim.control("/sim/playback/config", {{"expiry_ms", 3000}});
    const std::string kept = openRange(sim, eight, eight + 60);
    const std::string idle = openRange(sim, eight, eight + 60);
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    // Sending a command on kept every 100 ms keeps it alive while idle expires; both waits share
    // one 60 s deadline.
    while (sessionLog(sim, idle)["state"] != "expired" && std::chrono::steady_clock::now() < deadline) {
        EXPECT_EQ(kplay(sim, "cmd=live&session=" + kept), "live\n0\n");
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(sessionLog(sim, idle)["state"], "expired");
    EXPECT_EQ(sessionLog(sim, kept)["state"], "open");
    EXPECT_EQ(kplay(sim, "cmd=play&session=" + idle), "play\n-11\n");

    // Without its keep-alive the other one goes too.
    while (sessionLog(sim, kept)["state"] != "expired" && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(100ms);
    EXPECT_EQ(sessionLog(sim, kept)["state"], "expired");
}

} // namespace
} // namespace wp::test
