/*
 * Tests KLGetPlaybackStreamRequest against PlaybackStreamStub, a local server that answers with
 * scripted pieces. The tests check the request line sent, how the reply's two header lines and the
 * frames after them are read, and what reaches a PlaybackRecorder. Frames are built with
 * jpegFrame, pcmFrame and makeFrame; the second header line is the status, as the 70 case shows.
 * startRun wires the recorder in before start, so no early status is missed. Endings, failures,
 * restarts, snapshot and export mode, and silence after stop or destruction are each read off the
 * recorder's lists and counts.
 */
#include "EventLoop.h"
#include "LogCapture.h"
#include "MediaTestSupport.h"
#include "PlaybackStreamStub.h"
#include "PlaybackStreamTestSupport.h"

#include "service/records/KLNVRServer.h"
#include "media/stream/KLGetPlaybackStreamRequest.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <thread>

using namespace std::chrono_literals;

namespace wp::test {
namespace {

using End = KLPlaybackStreamEnd;

// 2026-03-01 08:15:00 UTC
constexpr std::int64_t kStartMs = 1772352900000;

std::shared_ptr<KLNVRServer> serverAt(int port)
{
    auto server = std::make_shared<KLNVRServer>(QStringLiteral("127.0.0.1"), port, false);
    server->setUserName(QStringLiteral("admin"), QStringLiteral("admin-pass"));
    return server;
}

// Concatenates count JPEG frames 40 ms apart: count 3 gives times firstMs, +40 and +80.
QByteArray pictures(int count, std::int64_t firstMs = kStartMs)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes += jpegFrame(firstMs + i * 40);
    return bytes;
}

// recorder is declared before request, so it is destroyed after it and can still receive the
// request's last report during destruction.
struct Run {
    PlaybackRecorder recorder; // outlives the request, which reports 0 when destroyed
    std::unique_ptr<KLGetPlaybackStreamRequest> request;
};

std::unique_ptr<Run> startRun(const PlaybackStreamStub &stub, bool forExport = false, bool forSnapshot = false,
                              const QString &session = QStringLiteral("17"))
{
    // Held on the heap so the recorder's address stays fixed while the request keeps it as
    // delegate.
    auto run = std::make_unique<Run>();
    run->request = std::make_unique<KLGetPlaybackStreamRequest>(serverAt(stub.port()), session);
    run->request->setDelegate(&run->recorder);
    run->request->setIsForExport(forExport);
    run->request->setIsForSnapshot(forSnapshot);
    run->request->start();
    return run;
}

TEST(KLGetPlaybackStreamRequest, AsksForTheSessionsStreamWithItsIdEncoded)
{
    PlaybackStreamStub stub({{"x\n0\n"}, false});
    // Export switches cmd to get_notime, and the session id is percent-encoded, so &, = and space
    // cannot change the query.
    const struct {
        bool forExport;
        QString session;
        const char *line;
    } cases[] = {
        {false, QStringLiteral("17"), "GET /cgi-bin/kplay.cgi?cmd=get&session=17 HTTP/1.0"},
        {true, QStringLiteral("17"), "GET /cgi-bin/kplay.cgi?cmd=get_notime&session=17 HTTP/1.0"},
        {false, QStringLiteral("a&b=c d"), "GET /cgi-bin/kplay.cgi?cmd=get&session=a%26b%3Dc%20d HTTP/1.0"},
    };
    for (const auto &c : cases) {
        auto run = startRun(stub, c.forExport, false, c.session);
        // Each run waits for an end, so the last logged request line belongs to it.
        ASSERT_TRUE(spinUntil([&] { return !run->recorder.ends().empty(); }));
        EXPECT_EQ(stub.requestLines().constLast(), QByteArray(c.line));
    }
}

TEST(KLGetPlaybackStreamRequest, PlaysAReplyToItsEndAndSaysItEndedNormally)
{
    // The header one byte a chunk, frames cut across chunks, audio between them.
    QList<QByteArray> pieces = piecesOf("get\n0\n", 1);
    // A picture at kStartMs, audio at +20 and pictures at +40 and +80, so the third picture's
    // llTime is kStartMs + 80.
    const QByteArray media = jpegFrame(kStartMs) + pcmFrame(kStartMs + 20) + pictures(2, kStartMs + 40);
    // 500-byte pieces cut the frames across chunk boundaries.
    pieces += piecesOf(media, 500);
    PlaybackStreamStub stub({pieces, false});
    LogCapture log;
    auto run = startRun(stub);
    ASSERT_TRUE(spinUntil([&] { return !run->recorder.ends().empty(); }));

    EXPECT_EQ(run->recorder.ends(), std::vector<End>{End::Finished});
    // End callbacks must arrive on the main thread, not on the thread that reads the reply.
    EXPECT_TRUE(run->recorder.endsWereOnMainThread());
    EXPECT_EQ(run->recorder.statuses(), (std::vector<int>{1, 2, 0}));
    EXPECT_FALSE(run->request->isStarted());
    const auto got = run->recorder.pictures();
    ASSERT_EQ(got.size(), 3u); // the last frame ended the reply and still counts
    EXPECT_EQ(got[0].info.timeStamp, QStringLiteral("2026-03-01 08:15:00"));
    EXPECT_EQ(got[2].info.llTime, kStartMs + 80);
    EXPECT_EQ(run->recorder.audioCount(), 1u);
    EXPECT_EQ(log.count(QStringLiteral("[KLGetPlaybackStreamRequest] requestFinished")), 1);
    for (const QString &line : log.lines())
        EXPECT_FALSE(line.contains(QStringLiteral("admin-pass")) || line.contains(QStringLiteral("session=")));
}

TEST(KLGetPlaybackStreamRequest, ServerRefusalAndBadFramesReportStatus4)
{
    // A frame with 4,751,945 media bytes; only its first 300 bytes are sent, enough for the header
    // to be read.
    const QByteArray tooLong = makeFrame({.tag = "kIVG", .flags = 1, .width = 8, .height = 8},
                                         QByteArray(4'751'945, 'x'));
    const struct {
        const char *name;
        QList<QByteArray> pieces;
        QString codeLine; // empty: no code logged
    } cases[] = {
        {"status 70 then a blank line", {"x\n70\n\n"}, QStringLiteral("[KLGetPlaybackStreamRequest] error code: 70")},
        {"frame longer than any frame", {"x\n0\n", tooLong.left(300)}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // With true the stub holds the reply open after its pieces, as the comment below
        // describes.
        PlaybackStreamStub stub({c.pieces, true});
        LogCapture log;
        auto run = startRun(stub);
        ASSERT_TRUE(spinUntil([&] { return run->recorder.statuses().size() >= 3; }));
        // Nothing marks the client having read the rest of a reply held
        // open: a status that should not come gets a moment.
        spinFor(100ms);
        // Both cases end on 4 after 1 and 2. Where the code line is logged, connStatus() keeps the
        // server's 70.
        EXPECT_EQ(run->recorder.statuses(), (std::vector<int>{1, 2, 4}));
        EXPECT_EQ(log.count(QStringLiteral("[KLGetPlaybackStreamRequest] ERROR Status >>> 4")), 1);
        if (!c.codeLine.isEmpty()) {
            EXPECT_EQ(log.count(c.codeLine), 1);
            EXPECT_EQ(run->request->connStatus(), 70);
        }
        EXPECT_TRUE(run->recorder.ends().empty()); // the reply has not ended: a restart is the owner's call
    }

    // Text after a status of 0 is dropped without a report.
    PlaybackStreamStub quiet({{"x\n0\n\nno media\n"}, true});
    auto run = startRun(quiet);
    ASSERT_TRUE(spinUntil([&] { return run->recorder.statuses().size() >= 2; }));
    spinFor(100ms); // as above: nothing marks the end of what was sent
    // Only 1 and 2: the text after the blank line yields neither a frame nor a report.
    EXPECT_EQ(run->recorder.statuses(), (std::vector<int>{1, 2}));
}

TEST(KLGetPlaybackStreamRequest, RestartReadsTheNewRepliesHeaderAgain)
{
    // Held open, so the first reply never ends and restart is the only way to a second connection.
    PlaybackStreamStub stub({{"x\n0\n", pictures(3)}, true});
    auto run = startRun(stub);
    ASSERT_TRUE(spinUntil([&] { return run->recorder.pictureCount() >= 3; }));
    // Asked from another thread, as in answer to a status reported on the
    // network thread: carried over to the main thread.
    std::thread([&] { run->request->restart(); }).join();
    ASSERT_TRUE(spinUntil([&] { return run->recorder.pictureCount() >= 6; }));
    EXPECT_EQ(run->recorder.statuses(), (std::vector<int>{1, 2, 0, 1, 2}));
    // reconnectTimes counts the one restart, and the stub saw two connections.
    EXPECT_EQ(run->request->reconnectTimes(), 1u);
    EXPECT_EQ(stub.accepted(), 2);
}

TEST(KLGetPlaybackStreamRequest, SnapshotModeDecodesVideoOnly)
{
    const QByteArray media = jpegFrame(kStartMs) + pcmFrame(kStartMs + 20) + jpegFrame(kStartMs + 40);
    PlaybackStreamStub stub({{"x\n0\n", media}, false});
    // The third startRun argument turns on snapshot mode; the PCM frame between the two pictures
    // yields no audio.
    auto run = startRun(stub, false, true);
    ASSERT_TRUE(spinUntil([&] { return !run->recorder.ends().empty(); }));
    EXPECT_EQ(run->recorder.pictureCount(), 2u);
    EXPECT_EQ(run->recorder.audioCount(), 0u);
}

TEST(KLGetPlaybackStreamRequest, FailureIsToldApartFromTheEndOfTheRange)
{
    int closedPort = 0;
    {
        // The stub is destroyed at the end of the block, so nothing is expected to accept on its
        // port when the request connects.
        PlaybackStreamStub probe({{}, false});
        closedPort = probe.port();
    }
    auto request = std::make_unique<KLGetPlaybackStreamRequest>(serverAt(closedPort), QStringLiteral("1"));
    PlaybackRecorder recorder;
    request->setDelegate(&recorder);
    LogCapture log;
    request->start();
    ASSERT_TRUE(spinUntil([&] { return !recorder.ends().empty(); }));
    EXPECT_EQ(recorder.ends(), std::vector<End>{End::Failed});
    // Statuses 1 then 0 with End::Failed, where a finished reply gives 1, 2, 0 with End::Finished.
    EXPECT_EQ(recorder.statuses(), (std::vector<int>{1, 0}));
    EXPECT_EQ(log.count(QStringLiteral("[KLGetPlaybackStreamRequest] requestFailed")), 1);
}

TEST(KLGetPlaybackStreamRequest, NothingIsReportedAfterStopOrDestruction)
{
    // Forty pictures on a reply held open keep both requests receiving when they are ended.
    PlaybackStreamStub stub({{"x\n0\n", pictures(40)}, true, 5ms});
    PlaybackRecorder neverStarted;
    {
        KLGetPlaybackStreamRequest idle(serverAt(stub.port()), QStringLiteral("1"));
        idle.setDelegate(&neverStarted);
        // A request stopped without ever starting must report nothing, not even 0.
        idle.stop();
    }
    EXPECT_TRUE(neverStarted.statuses().empty());

    auto stopped = startRun(stub);
    auto destroyed = startRun(stub);
    ASSERT_TRUE(spinUntil([&] {
        return stopped->recorder.pictureCount() >= 2 && destroyed->recorder.pictureCount() >= 2;
    }));
    stopped->request->stop();
    stopped->request->stop(); // a second stop says nothing
    destroyed->request.reset();
    const std::size_t afterStop = stopped->recorder.eventCount();
    const std::size_t afterDestruction = destroyed->recorder.eventCount();
    // Both returned once no callback of theirs ran; what they had queued for
    // the main thread runs now.
    ASSERT_TRUE(spinUntilQueuedWorkRan());
    EXPECT_EQ(stopped->recorder.eventCount(), afterStop);
    EXPECT_EQ(destroyed->recorder.eventCount(), afterDestruction);
    // Both recorders end on the 0 that stop and destruction report.
    EXPECT_EQ(stopped->recorder.statuses().back(), 0);
    EXPECT_EQ(destroyed->recorder.statuses().back(), 0);
}

// Export reads as fast as the decoding keeps up and drops nothing: with a
// delegate far slower than the server, every picture still arrives.
TEST(KLGetPlaybackStreamRequest, ExportHoldsTheStreamBackInsteadOfDroppingFrames)
{
    constexpr int kCount = 120;
    // The delegate sleeps 5 ms a picture, so the 120 pictures arrive far faster than they are
    // consumed.
    PlaybackStreamStub stub({{"x\n0\n", pictures(kCount)}, false, 0ms});

    class SlowRecorder : public PlaybackRecorder {
    public:
        void decodedFrameImage(const QImage &image, const ImageInfo &info) override
        {
            // Delays each picture on the thread that delivers it, then records it as usual.
            std::this_thread::sleep_for(5ms);
            PlaybackRecorder::decodedFrameImage(image, info);
        }
    };
    SlowRecorder slow;
    KLGetPlaybackStreamRequest request(serverAt(stub.port()), QStringLiteral("1"));
    request.setDelegate(&slow);
    request.setIsForExport(true);
    request.start();
    // 60 s allows for 120 pictures at over 5 ms each plus decoding in slow builds.
    ASSERT_TRUE(spinUntil([&] { return slow.pictureCount() >= std::size_t(kCount); }, 60s));
    const auto got = slow.pictures();
    // Every llTime in order from kStartMs, 40 ms apart, shows no picture was skipped: picture 10
    // has kStartMs + 400.
    for (int i = 0; i < kCount; ++i)
        EXPECT_EQ(got[std::size_t(i)].info.llTime, kStartMs + i * 40) << "picture " << i;
    ASSERT_TRUE(spinUntil([&] { return !slow.ends().empty(); }));
    EXPECT_EQ(slow.ends(), std::vector<End>{End::Finished});
}

} // namespace
} // namespace wp::test
