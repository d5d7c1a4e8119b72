/*
 * Runs KLGetPlaybackStreamRequest end to end against an NvrSim that has one camera and one
 * ten-second recording at 5 fps. One simulator serves the whole suite, and SetUp clears its stream
 * faults before each test. Each test opens a session through the simulator's kplay.cgi command
 * channel, and plays it unless exporting. It then gives the session id and a KLNVRServer to the
 * request, with a PlaybackRecorder as delegate. It spins the event loop until the recorder has
 * seen enough. The checks cover picture times inside the recording, the order of connection
 * statuses, the end reason, and the logged error code.
 */
#include "EventLoop.h"
#include "LogCapture.h"
#include "NvrSim.h"
#include "PlaybackStreamTestSupport.h"

#include "service/records/KLNVRServer.h"
#include "media/stream/KLGetPlaybackStreamRequest.h"

#include <QDateTime>

#include <httplib.h>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace wp::test {
namespace {

using End = KLPlaybackStreamEnd;

// 2026-03-01 08:15:00 UTC, the start of the one recording (10 s).
constexpr qint64 kRecordingStart = 1772352900;
constexpr qint64 kRecordingSeconds = 10;

std::string scenario()
{
    // A JSON string, given as both the monitor and the playback rights of the one user.
    const nlohmann::json all = "all";
    return nlohmann::json{
        {"server", {{"name", "Playback NVR"}, {"version", "5.2.0"}}},
        {"auth", "basic"},
        {"users", {{{"name", "admin"}, {"password", "admin-pass"}, {"rights", {{"monitor", all}, {"playback", all}}}}}},
        {"channels",
         {{{"name", "Cam 1"},
           {"camera",
            {{"streams", {{{"id", 1}, {"codec", "kIVG"}, {"width", 176}, {"height", 144}, {"fps", 5}}}}}}}}},
        {"recordings",
         {{{"channel", 1}, {"type", "normal"}, {"start", "2026-03-01T08:15:00Z"}, {"end", "2026-03-01T08:15:10Z"}}}},
    }
        .dump();
}

// The simulator reads query times in its local zone, which is ours.
std::string localTime(qint64 utcSeconds)
{
    // fromSecsSinceEpoch yields local time, so the formatted digits are in the same zone the
    // simulator uses to read them.
    return QDateTime::fromSecsSinceEpoch(utcSeconds).toString(QStringLiteral("yyyyMMddHHmmss")).toStdString();
}

class PlaybackStreamSimTest : public ::testing::Test {
protected:
    // Created once for the suite, so every test talks to the same simulator and the same HTTP
    // port.
    static void SetUpTestSuite() { sim = new NvrSim(scenario()); }
    static void TearDownTestSuite()
    {
        delete sim;
        sim = nullptr;
    }
    void SetUp() override
    {
        httplib::Client client("127.0.0.1", sim->httpPort());
        // Fault settings stay on the simulator between tests; deleting them here keeps one test's
        // fault out of the next.
        client.Delete("/sim/playback/stream-faults");
    }

    // A session over the whole recording, opened (and played) the way the
    // command channel does it.
    static QString openSession(bool play)
    {
        const std::string id = command("cmd=open&data_type=1&query_type=2&event_id=&seq_num=&event_time=&ch=0&start_time="
                                       + localTime(kRecordingStart) + "&end_time="
                                       + localTime(kRecordingStart + kRecordingSeconds) + "&alarm_only=0",
                                       3);
        if (play)
            command("cmd=play&session=" + id, 2);
        return QString::fromStdString(id);
    }

    // The line of the reply at `line` (from 1).
    static std::string command(const std::string &query, int line)
    {
        httplib::Client client("127.0.0.1", sim->httpPort());
        client.set_basic_auth("admin", "admin-pass");
        const auto reply = client.Get("/cgi-bin/kplay.cgi?" + query);
        // EXPECT rather than ASSERT, because ASSERT cannot return from a function with a value. A
        // failed call still returns, with an empty string.
        EXPECT_TRUE(reply && reply->status == 200);
        const QStringList lines = QString::fromStdString(reply ? reply->body : std::string()).split(QLatin1Char('\n'));
        return lines.size() >= line ? lines.at(line - 1).trimmed().toStdString() : std::string();
    }

    static std::shared_ptr<KLNVRServer> server()
    {
        auto s = std::make_shared<KLNVRServer>(QStringLiteral("127.0.0.1"), sim->httpPort(), false);
        s->setUserName(QStringLiteral("admin"), QStringLiteral("admin-pass"));
        return s;
    }

    static NvrSim *sim;
};

NvrSim *PlaybackStreamSimTest::sim = nullptr;

TEST_F(PlaybackStreamSimTest, PlayedSessionGivesPicturesOfTheRecordingHoweverTheHeaderArrives)
{
    // Pass 0 leaves the header unchanged. Pass 1 sets header_chunk to 1 (one byte per write),
    // which stays set for the rest of the test.
    for (const int headerChunk : {0, 1}) {
        SCOPED_TRACE(headerChunk ? "header one byte a write" : "header in one write");
        if (headerChunk)
            sim->control("/sim/playback/stream-faults", {{"header_chunk", headerChunk}});
        PlaybackRecorder recorder;
        KLGetPlaybackStreamRequest request(server(), openSession(true));
        request.setDelegate(&recorder);
        request.start();
        // Three pictures prove the stream works. Up to 20 s are allowed for the session and the
        // first frames.
        ASSERT_TRUE(spinUntil([&] { return recorder.pictureCount() >= 3; }, 20s));
        // The request is stopped before its status and the recorder's events are checked.
        request.stop();
        EXPECT_EQ(request.connStatus(), 0);
        const auto statuses = recorder.statuses();
        // Only the first two statuses are compared (1 then 2), since more may follow after stop().
        // This assumes at least two were reported.
        EXPECT_EQ(std::vector<int>(statuses.begin(), statuses.begin() + 2), (std::vector<int>{1, 2}));
        for (const auto &picture : recorder.pictures()) {
            // llTime is in milliseconds. Each picture must fall in [kRecordingStart*1000,
            // (kRecordingStart+10)*1000).
            EXPECT_GE(picture.info.llTime, kRecordingStart * 1000);
            EXPECT_LT(picture.info.llTime, (kRecordingStart + kRecordingSeconds) * 1000);
        }
        EXPECT_EQ(recorder.pictures().front().info.timeStamp, QStringLiteral("2026-03-01 08:15:00"));
    }
}

TEST_F(PlaybackStreamSimTest, ServerStatusInTheHeaderIsStatus4WithItsCode)
{
    // Makes the simulator put status 70 in the reply's text header.
    sim->control("/sim/playback/stream-faults", {{"status", 70}});
    LogCapture log;
    PlaybackRecorder recorder;
    KLGetPlaybackStreamRequest request(server(), openSession(true));
    request.setDelegate(&recorder);
    request.start();
    ASSERT_TRUE(spinUntil([&] { return !recorder.ends().empty(); }));
    // After 1 and 2 the request reports 4 for the server's status, then 0 as the stream ends.
    EXPECT_EQ(recorder.statuses(), (std::vector<int>{1, 2, 4, 0}));
    EXPECT_EQ(recorder.ends(), std::vector<End>{End::StreamError}); // not the end of the range
    // The header code must be logged exactly once, with the value 70.
    EXPECT_EQ(log.count(QStringLiteral("[KLGetPlaybackStreamRequest] error code: 70")), 1);
}

TEST_F(PlaybackStreamSimTest, ExportReadsTheWholeRangeAndEndsNormally)
{
    PlaybackRecorder recorder;
    // Not played: export reads the session without the play command.
    KLGetPlaybackStreamRequest request(server(), openSession(false));
    request.setDelegate(&recorder);
    request.setIsForExport(true);
    request.start();
    ASSERT_TRUE(spinUntil([&] { return !recorder.ends().empty(); }, 30s));
    EXPECT_EQ(recorder.ends(), std::vector<End>{End::Finished});
    const auto pictures = recorder.pictures();
    // 10 s at 5 fps gives exactly 50 pictures, with none lost or repeated.
    ASSERT_EQ(pictures.size(), std::size_t(kRecordingSeconds * 5)); // every frame of 10 s at 5 fps
    for (std::size_t i = 1; i < pictures.size(); ++i)
        EXPECT_GT(pictures[i].info.llTime, pictures[i - 1].info.llTime);
    // The last picture must come from the final second, at or after (kRecordingStart+9)*1000 ms,
    // so the read reached the end of the range.
    EXPECT_GE(pictures.back().info.llTime, (kRecordingStart + kRecordingSeconds - 1) * 1000);
}

} // namespace
} // namespace wp::test
