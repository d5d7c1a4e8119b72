#include "HttpTestSupport.h"

namespace wp::test {
namespace {

using namespace std::chrono_literals;

using HttpRequestCancelTest = HttpSimTest;

const QString kEndlessStream = QStringLiteral("/sim/stream?chunk=500&interval_ms=10");

// The simulator ends a stream's body once the client has closed its
// connection; after that nothing more of it can reach the client.
bool waitForStreamsToClose(const NvrSim &sim)
{
    return spinUntilAsking([&] { return sim.controlGet("/sim/streams").at("open").get<int>() == 0; });
}

// A stream's body handler either calls cancel() itself or returns false; both
// must stop the stream for good, and a request started right there must run.
TEST_F(HttpRequestCancelTest, StoppingFromInsideTheBodyCallbackCanStartAnotherRequest)
{
    for (bool byReturningFalse : {false, true}) {
        SCOPED_TRACE(byReturningFalse ? "handler returns false" : "handler calls cancel()");
        auto stream = request(kEndlessStream);
        auto streamOutcome = std::make_shared<Outcome>();
        observe(*stream, streamOutcome);
        auto next = request("/sim/text?size=64");
        auto nextOutcome = std::make_shared<Outcome>();
        observe(*next, nextOutcome);

        stream->setBodyDataHandler([=](HttpRequest &self, const char *, std::size_t) {
            if (++streamOutcome->bodyCalls < 3)
                return true;
            next->startAsynchronous();
            if (byReturningFalse)
                return false;
            self.cancel();
            return true;
        });
        stream->startAsynchronous();

        ASSERT_TRUE(spinUntil([&] { return nextOutcome->ended(); }, 20s));
        EXPECT_EQ(nextOutcome->finished, 1);
        EXPECT_EQ(next->responseData().size(), 64);
        EXPECT_TRUE(stream->isCancelled());

        ASSERT_TRUE(waitForStreamsToClose(sim));
        ASSERT_TRUE(spinUntilQueuedWorkRan());
        EXPECT_EQ(streamOutcome->bodyCalls, 3);
        EXPECT_FALSE(streamOutcome->ended());
    }
}

TEST_F(HttpRequestCancelTest, NoCallbackAfterCancelFromTheMainThread)
{
    // A back-to-back stream and a slow handler: the cancel below almost
    // always lands while a call is running, and must wait for it.
    auto stream = request(QStringLiteral("/sim/stream?chunk=500&interval_ms=0"));
    auto outcome = std::make_shared<Outcome>();
    observe(*stream, outcome);
    stream->setBodyDataHandler([outcome](HttpRequest &, const char *, std::size_t) {
        std::this_thread::sleep_for(20ms);
        ++outcome->bodyCalls;
        return true;
    });
    stream->startAsynchronous();
    ASSERT_TRUE(spinUntil([&] { return outcome->bodyCalls >= 3; }));

    stream->cancel();
    const int callsAtCancel = outcome->bodyCalls;
    ASSERT_TRUE(waitForStreamsToClose(sim));
    ASSERT_TRUE(spinUntilQueuedWorkRan());
    EXPECT_EQ(outcome->bodyCalls, callsAtCancel);
    EXPECT_FALSE(outcome->ended());
}

TEST_F(HttpRequestCancelTest, CancelEndsASynchronousRequestWaitingOnASilentServer)
{
    sim.addFault({{"path", "/sim/text"}, {"stall", true}});
    auto request = this->request("/sim/text?size=10");
    // Far past the wait below: only the cancel can end the request within it.
    request->setTimeoutSeconds(scaledSeconds(60));
    auto outcome = std::make_shared<Outcome>();
    observe(*request, outcome);

    std::atomic<bool> returned{false};
    bool finished = true;
    std::thread worker([&] {
        finished = request->startSynchronous();
        returned = true;
    });
    // The simulator logs a stalled request before it starts to ignore it.
    ASSERT_TRUE(spinUntilAsking([&] { return !sim.requests().empty(); }));
    request->cancel();
    const bool ended = spinUntil([&] { return returned.load(); }, 5s);
    worker.join();

    EXPECT_TRUE(ended);
    EXPECT_FALSE(finished);
    // A failure would have been posted before the request returned.
    ASSERT_TRUE(spinUntilQueuedWorkRan());
    EXPECT_FALSE(outcome->ended());
}

TEST_F(HttpRequestCancelTest, FailureAlreadyPostedIsNotDeliveredAfterCancel)
{
    auto request = this->request("/sim/text?size=10", false, QStringLiteral("wrong"));
    auto outcome = std::make_shared<Outcome>();
    observe(*request, outcome);
    // The failure is posted to the main thread, which does not turn until after the cancel.
    std::thread worker([&] { EXPECT_FALSE(request->startSynchronous()); });
    worker.join();
    request->cancel();
    ASSERT_TRUE(spinUntilQueuedWorkRan());
    EXPECT_FALSE(outcome->ended());
}

TEST_F(HttpRequestCancelTest, CancelledBeforeStartNeverRuns)
{
    auto request = this->request("/sim/text?size=10");
    auto outcome = std::make_shared<Outcome>();
    observe(*request, outcome);
    request->cancel();
    EXPECT_FALSE(request->startSynchronous());
    ASSERT_TRUE(spinUntilQueuedWorkRan());
    EXPECT_FALSE(outcome->ended());
    EXPECT_TRUE(sim.requests().empty());
}

} // namespace
} // namespace wp::test
