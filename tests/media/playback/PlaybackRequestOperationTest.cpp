// Playback commands against the simulated server's kplay.cgi.
#include "MediaPlaybackTestSupport.h"

#include "LoopbackStub.h"

#include "EventLoop.h"
#include "service/core/MainThread.h"
#include "service/http/HttpRequest.h"
#include "service/operation/OperationQueue.h"
#include "media/playback/KLPlaybackCommands.h"
#include "media/playback/KLPlaybackRequestOperation.h"
#include "media/playback/KLPlaybackRequestOperationDelegate.h"
#include "service/records/KLNVRServer.h"
#include "service/util/KLNVRErrorExtensions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace {

using namespace wp::test;

// Outcome records what the complete and error actions saw when they ran; done becomes true once
// either of them has run.
struct Outcome {
    int completions = 0;
    int errors = 0;
    bool offMainThread = false;
    QString sessionID;
    int code = 0;
    KLError error;
    bool done() const { return completions + errors > 0; }
};

std::shared_ptr<Outcome> watch(KLPlaybackRequestOperation &operation)
{
    auto outcome = std::make_shared<Outcome>();
    // Runs inside whichever action fires: it notes whether that happened off the main thread,
    // counts the kind of action, and copies the operation's session id, detailed code and error as
    // they stood at that moment.
    const auto record = [outcome](KLPlaybackRequestOperation &op, bool completed) {
        outcome->offMainThread |= !wp::MainThread::isCurrent();
        ++(completed ? outcome->completions : outcome->errors);
        outcome->sessionID = op.sessionID();
        outcome->code = op.detailedErrorCode();
        outcome->error = op.m_error();
    };
    // Both actions capture copies of record, and through it the same shared Outcome, so the test
    // reads what either action wrote after the operation has moved on.
    operation.setActionOnComplete([record](KLPlaybackRequestOperation &op) { record(op, true); });
    operation.setActionOnError([record](KLPlaybackRequestOperation &op) { record(op, false); });
    return outcome;
}

class PlaybackRequestOperationTest : public ::testing::Test {
protected:
    // Opens a range session on channel 0 for the first ten minutes of the recording, without
    // restricting it to alarm recordings.
    std::shared_ptr<KLPlaybackRequestOperation> openRange(const std::shared_ptr<KLNVRServer> &on)
    {
        return KLPlaybackRequestOperation::openSessionWithChannelID(on, 0, recordingTime(0), recordingTime(600),
                                                                    false);
    }

    // Queues the operation and turns the event loop until an action has run. EXPECT rather than
    // ASSERT is used, so on a timeout the outcome still comes back with zero counts for the
    // caller's own checks to report.
    std::shared_ptr<Outcome> run(const std::shared_ptr<KLPlaybackRequestOperation> &operation)
    {
        auto outcome = watch(*operation);
        queue.addOperation(operation);
        EXPECT_TRUE(spinUntil([&] { return outcome->done(); }));
        return outcome;
    }

    // Members are built in declaration order, so sim exists before serverFor reads it.
    NvrSim sim{playbackScenario()};
    std::shared_ptr<KLNVRServer> server = serverFor(sim);
    wp::OperationQueue queue{QStringLiteral("playback test"), 1};
};

TEST_F(PlaybackRequestOperationTest, OpenTakesTheSessionIdAndLaterCommandsReachThatSession)
{
    // The open must complete exactly once, on the main thread, with a session id that the play
    // command then reuses.
    const auto open = run(openRange(server));
    ASSERT_EQ(open->completions, 1);
    EXPECT_FALSE(open->offMainThread);
    ASSERT_FALSE(open->sessionID.isEmpty());

    const auto play = run(KLPlaybackRequestOperation::controlPlaybackStreamWithSessionID(server, open->sessionID,
                                                                                         KLNVRPlaybackPlayCommand));
    EXPECT_EQ(play->completions, 1);
    EXPECT_EQ(play->sessionID, open->sessionID);
    // The simulation must list exactly the open and the play under this session, in that order.
    EXPECT_EQ(commandWords(sim, open->sessionID), (QStringList{"open", "play"}));
}

TEST_F(PlaybackRequestOperationTest, RepliesThatRefuseOrBreakTheFormatFailWith259)
{
    struct Case {
        nlohmann::json fault;
        int code;
    };
    // Every fault ends in the error action with NVR error 259, whatever the cause. The detailed
    // code carries the server's own code (-8 for a refusal) and stays 0 where the reply could not
    // be read or named no session.
    const Case cases[] = {
        {{{"cmd", "open"}, {"code", -8}}, -8},
        {{{"cmd", "open"}, {"reply", "one_line"}}, 0},
        {{{"cmd", "open"}, {"reply", "empty"}}, 0},
        // Code 0 but no session line: nothing the client could use was opened.
        {{{"cmd", "open"}, {"code", 0}}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fault.dump());
        addReplyFault(sim, c.fault);
        const auto outcome = run(openRange(server));
        EXPECT_EQ(outcome->completions, 0);
        EXPECT_EQ(outcome->errors, 1);
        EXPECT_EQ(outcome->error, KLNVRErrorExtensions::errorWithNVRErrorCode(259));
        EXPECT_EQ(outcome->code, c.code);
        EXPECT_TRUE(outcome->sessionID.isEmpty());
    }
}

TEST_F(PlaybackRequestOperationTest, CrLfRepliesGiveAUsableSessionId)
{
    addReplyFault(sim, {{"cmd", "open"}, {"reply", "crlf"}});
    const auto open = run(openRange(server));
    ASSERT_EQ(open->completions, 1);
    // The CR characters are removed from the session id, so the live command sent with it reaches
    // the same session on the simulated server.
    EXPECT_FALSE(open->sessionID.contains(QLatin1Char('\r')));

    const auto pause = run(KLPlaybackRequestOperation::controlPlaybackStreamWithSessionID(
        server, open->sessionID, KLNVRPlaybackKeepLiveCommand));
    EXPECT_EQ(pause->completions, 1);
    EXPECT_EQ(commandWords(sim, open->sessionID), (QStringList{"open", "live"}));
}

TEST_F(PlaybackRequestOperationTest, ConnectionFailuresReachTheErrorActionWithCodeZero)
{
    // Wrong credentials fail in the HTTP layer: the error's domain is the HTTP request domain with
    // the refused-credentials kind, and the detailed code stays 0 because no playback reply was
    // read.
    const auto refused = run(openRange(serverFor(sim, "admin", "wrong")));
    EXPECT_EQ(refused->errors, 1);
    EXPECT_FALSE(refused->offMainThread);
    EXPECT_EQ(refused->error.domain, KLHttpRequestErrorDomain);
    EXPECT_EQ(refused->error.code, int(wp::HttpFailureKind::RefusedCredentials));
    EXPECT_EQ(refused->code, 0);
}

TEST_F(PlaybackRequestOperationTest, ACancelledCommandIsNeitherSentNorReported)
{
    const auto open = run(openRange(server));
    ASSERT_EQ(open->completions, 1);

    auto first = KLPlaybackRequestOperation::controlPlaybackStreamWithSessionID(server, open->sessionID,
                                                                                KLNVRPlaybackKeepLiveCommand);
    auto waiting = KLPlaybackRequestOperation::controlPlaybackStreamWithSessionID(server, open->sessionID,
                                                                                  KLNVRPlaybackPlayCommand);
    const auto firstOutcome = watch(*first);
    const auto waitingOutcome = watch(*waiting);
    queue.addOperation(first);
    queue.addOperation(waiting);
    // Both are cancelled before the main loop turns: the first may already
    // be on its way to the main thread, the second still waits.
    queue.cancelAllOperations();
    // After the queue empties, a close command makes a full round trip. The simulation must then
    // show only open and close, so neither cancelled command reached the server.
    ASSERT_TRUE(spinUntil([&] { return queue.operationCount() == 0; }));

    const auto after = run(KLPlaybackRequestOperation::controlPlaybackStreamWithSessionID(
        server, open->sessionID, KLNVRPlaybackCloseSessionCommand));
    EXPECT_EQ(after->completions, 1);
    EXPECT_EQ(commandWords(sim, open->sessionID), (QStringList{"open", "close"}));
    // These are checked after the close command's round trip has turned the main loop, and neither
    // action of the cancelled commands may have run.
    EXPECT_FALSE(firstOutcome->done());
    EXPECT_FALSE(waitingOutcome->done());
}

// What the parser of a "get" command reports, from the network and decoding threads.
class ParserReports : public KLPlaybackRequestOperationDelegate {
public:
    // The header status arrives off the main thread, so it is kept in an atomic; -1 means no
    // header has arrived yet.
    void PlaybackRequestOperation(KLPlaybackRequestOperation &, std::int64_t headerStatusCode) override
    {
        header.store(headerStatusCode);
    }
    void PlaybackRequestOperationDidEncounterError(KLPlaybackRequestOperation &, const KLError &) override {}
    // Errors go into a vector, which is only touched under the lock; the test takes the same lock
    // to read it.
    void PlaybackRequestOperationDidEncounterError(KLPlaybackRequestOperation &, const KLError &error,
                                                   std::int64_t code) override
    {
        std::lock_guard guard(lock);
        errors.push_back({error, code});
    }
    void PlaybackRequestOperation(KLPlaybackRequestOperation &, const QImage &, const QString &, const QString &,
                                  const ImageInfo &) override
    {
        // Pictures are counted atomically because they are reported off the main thread.
        ++pictures;
    }
    void PlaybackRequestOperation(KLPlaybackRequestOperation &, const QByteArray &, const AudioInfo &) override {}

    std::atomic<std::int64_t> header{-1};
    std::atomic<int> pictures{0};
    std::mutex lock;
    std::vector<std::pair<KLError, std::int64_t>> errors;
};

TEST_F(PlaybackRequestOperationTest, GetFeedsTheSessionsMediaToItsParser)
{
    const auto open = run(openRange(server));
    ASSERT_EQ(open->completions, 1);
    ASSERT_EQ(run(KLPlaybackRequestOperation::controlPlaybackStreamWithSessionID(server, open->sessionID,
                                                                                 KLNVRPlaybackPlayCommand))
                  ->completions,
              1);

    auto reports = std::make_shared<ParserReports>();
    auto get = KLPlaybackRequestOperation::playbackStreamWithSessionID(server, open->sessionID);
    get->setRequest_delegate(reports);
    queue.addOperation(get);
    // The get runs until stopDataParser; up to 30 seconds are allowed for three pictures to be
    // decoded and delivered.
    ASSERT_TRUE(spinUntil([&] { return reports->pictures.load() >= 3; }, std::chrono::seconds(30)));
    EXPECT_EQ(reports->header.load(), 0);
    get->stopDataParser();
    // stopDataParser ends the get, and the spin waits for the queue to let go of it.
    EXPECT_TRUE(spinUntil([&] { return queue.operationCount() == 0; }));
    // The reply and the decoding thread have ended; what they queued for
    // the main thread runs now.
    const int seen = reports->pictures.load();
    ASSERT_TRUE(spinUntilQueuedWorkRan());
    // The count taken after the stop must not grow once the queued main-thread work has run, so no
    // picture reaches the delegate after the parser is stopped.
    EXPECT_EQ(reports->pictures.load(), seen);

    // A server status in the header, then text: the parser's error, as 257 with the status.
    addStreamFault(sim, {{"status", 70}});
    auto failing = KLPlaybackRequestOperation::playbackStreamWithSessionID(server, open->sessionID);
    auto failingReports = std::make_shared<ParserReports>();
    failing->setRequest_delegate(failingReports);
    bool ended = false;
    // The end action sets ended; after reporting its error, the faulted get must also come to this
    // end.
    failing->setPlaybackComeToEnd([&](KLPlaybackRequestOperation &) { ended = true; });
    queue.addOperation(failing);
    ASSERT_TRUE(spinUntil([&] {
        std::lock_guard guard(failingReports->lock);
        return !failingReports->errors.empty();
    }));
    EXPECT_TRUE(spinUntil([&] { return ended; }));
    // The header reports the injected status 70, and the parser's error carries NVR error 257
    // together with that same status.
    EXPECT_EQ(failingReports->header.load(), 70);
    std::lock_guard guard(failingReports->lock);
    EXPECT_EQ(failingReports->errors.front().first, KLNVRErrorExtensions::errorWithNVRErrorCode(257));
    EXPECT_EQ(failingReports->errors.front().second, 70);
}

TEST(PlaybackRequestOperationStall, CancellingARunningCommandEndsItWithoutAnAction)
{
    // In Stall mode the stub accepts the connection but the test expects no reply to follow, so
    // the pause command stays executing until it is cancelled.
    wp::test::LoopbackStub stalled(wp::test::LoopbackStub::Mode::Stall);
    auto server = std::make_shared<KLNVRServer>(QStringLiteral("127.0.0.1"), stalled.port(), false);
    server->setUserName(QStringLiteral("admin"), QStringLiteral("admin-pass"));
    wp::OperationQueue queue(QStringLiteral("playback test"), 1);
    auto operation = KLPlaybackRequestOperation::controlPlaybackStreamWithSessionID(server, QStringLiteral("S1"),
                                                                                    KLNVRPlaybackPauseCommand);
    const auto outcome = watch(*operation);
    queue.addOperation(operation);
    // Cancelling only starts once the operation is running and its single connection has been
    // accepted, so the cancel hits a request in flight.
    ASSERT_TRUE(spinUntil([&] { return operation->isExecuting() && stalled.accepted() == 1; }));

    queue.cancelAllOperations();
    EXPECT_TRUE(spinUntil([&] { return queue.operationCount() == 0; }));
    // Queued main-thread work is run before the checks, so an action posted by the cancelled
    // operation would have fired by now; none may have, and the operation must still be finished.
    ASSERT_TRUE(spinUntilQueuedWorkRan());
    EXPECT_FALSE(outcome->done());
    EXPECT_TRUE(operation->isFinished());
}

} // namespace
