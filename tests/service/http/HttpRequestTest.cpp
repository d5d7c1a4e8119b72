/*
 * Exercises HttpRequest against the NVR simulator: synchronous and asynchronous runs, the HTTP
 * version and User-Agent sent, gzip negotiation, streamed bodies, silence-based time-outs, Basic
 * and Digest login, and how failures are reported. Each test builds requests through the fixture's
 * request() helper and attaches an Outcome with observe() to count finished and failed callbacks
 * and note their threads. It then compares the body with textOfSize() and the simulator's request
 * log. Tests with several cases clear the simulator's log or faults first, so each case sees only
 * its own traffic.
 */
#include "HttpTestSupport.h"

#include <QElapsedTimer>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>

namespace wp::test {
namespace {

using namespace std::chrono_literals;

// The simulator's /sim/text body: a repeating hexadecimal digit pattern.
QByteArray textOfSize(int size)
{
    static const QByteArray pattern = "0123456789abcdef";
    QByteArray text;
    // Byte i is pattern[i % 16], so size 20 gives 0 to f followed by 0123.
    for (int i = 0; i < size; ++i)
        text.append(pattern.at(i % pattern.size()));
    return text;
}

// Turns the main loop for up to 20 s until a callback arrives. The result is true only for exactly
// one finished callback; a failure or an expired wait gives false.
bool runAsync(HttpRequest &request)
{
    auto outcome = std::make_shared<Outcome>();
    observe(request, outcome);
    request.startAsynchronous();
    return spinUntil([&] { return outcome->ended(); }, 20s) && outcome->finished == 1;
}

// Names are compared case-insensitively, so a server's "content-type" still matches
// "Content-Type".
bool hasHeader(const HttpRequest &request, const QByteArray &name)
{
    const auto headers = request.responseHeaders();
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto &header) { return header.first.compare(name, Qt::CaseInsensitive) == 0; });
}

// Reduces the simulator's log to the status of each request in order, e.g. [401, 200] for a
// challenge and its answered retry.
nlohmann::json statuses(const nlohmann::json &log)
{
    auto out = nlohmann::json::array();
    for (const auto &record : log)
        out.push_back(record.at("status"));
    return out;
}

using HttpRequestTest = HttpSimTest;

TEST_F(HttpRequestTest, SynchronousGetRunsOnCallerThreadWithOurDefaults)
{
    auto request = this->request("/sim/text?size=3000");
    auto outcome = std::make_shared<Outcome>();
    observe(*request, outcome);

    bool finished = false;
    std::thread::id caller;
    // A worker thread, so the finished callback's thread can be shown to be the caller's and not
    // the main thread's.
    std::thread worker([&] {
        caller = std::this_thread::get_id();
        finished = request->startSynchronous();
    });
    worker.join();

    ASSERT_TRUE(finished);
    EXPECT_EQ(outcome->finished, 1);
    EXPECT_EQ(outcome->finishedThread, caller);
    EXPECT_EQ(request->responseStatusCode(), 200);
    EXPECT_EQ(request->responseData(), textOfSize(3000));
    EXPECT_EQ(request->failure().kind, HttpFailureKind::None);
    // The headers are the final reply's, not the challenge's.
    EXPECT_FALSE(hasHeader(*request, "WWW-Authenticate"));
    EXPECT_TRUE(hasHeader(*request, "Content-Type"));

    // The last logged request is the answered one, after any challenge.
    const auto log = sim.requests();
    ASSERT_FALSE(log.empty());
    const auto &served = log.back();
    EXPECT_EQ(served.at("version"), "HTTP/1.0");
    EXPECT_EQ(served.at("user"), "admin");
    EXPECT_EQ(loggedHeader(served, "User-Agent"), "Watchpost");
}

struct VersionCase {
    // nullopt leaves the request's own default, which the first case expects to be HTTP/1.0.
    std::optional<HttpVersion> version;
    std::string onTheWire;
};

TEST_F(HttpRequestTest, SendsHttp10UnlessTheClientDefaultIsAsked)
{
    const VersionCase cases[] = {
        {std::nullopt, "HTTP/1.0"},
        {HttpVersion::Http10, "HTTP/1.0"},
        {HttpVersion::ClientDefault, "HTTP/1.1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.onTheWire);
        sim.clearLog();
        auto request = this->request("/sim/text?size=10");
        if (c.version)
            request->setHttpVersion(*c.version);
        request->setUserAgent(QStringLiteral("Probe/2"));
        ASSERT_TRUE(request->startSynchronous());
        const auto log = sim.requests();
        ASSERT_FALSE(log.empty());
        // Every logged request, the challenge included, must carry the version and the agent.
        for (const auto &served : log) {
            EXPECT_EQ(served.at("version"), c.onTheWire);
            EXPECT_EQ(loggedHeader(served, "User-Agent"), "Probe/2");
        }
    }
}

TEST_F(HttpRequestTest, GzipIsAskedForOnlyWhenAllowedAndAlwaysInflated)
{
    for (bool allow : {true, false}) {
        SCOPED_TRACE(allow ? "allowed" : "refused");
        sim.clearLog();
        auto request = this->request("/sim/text?size=20000");
        request->setAllowCompressedResponse(allow);
        ASSERT_TRUE(runAsync(*request));
        EXPECT_EQ(request->responseData(), textOfSize(20000));
        // The Content-Encoding header stays visible when gzip is allowed, yet responseData() holds
        // the inflated text in both cases.
        EXPECT_EQ(hasHeader(*request, "Content-Encoding"), allow);
        const auto log = sim.requests();
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(loggedHeader(log.back(), "Accept-Encoding").find("gzip") != std::string::npos, allow);
    }
}

TEST_F(HttpRequestTest, StreamsBodyChunksOnTheNetworkThread)
{
    auto request = this->request("/sim/stream?chunk=1000&interval_ms=5&total=20");
    auto outcome = std::make_shared<Outcome>();
    observe(*request, outcome);
    QByteArray received;
    bool inOrder = true;
    // The test expects each byte to equal its 1000-byte block index mod 256; offset 2500 must hold
    // 2. Checking each byte against the running offset shows chunks arrive in order, with none
    // lost or repeated.
    request->setBodyDataHandler([&, outcome](HttpRequest &, const char *data, std::size_t size) {
        outcome->bodyThread = std::this_thread::get_id();
        ++outcome->bodyCalls;
        for (std::size_t i = 0; i < size; ++i) {
            const auto offset = received.size() + qsizetype(i);
            inOrder &= static_cast<unsigned char>(data[i]) == (offset / 1000) % 256;
        }
        received.append(data, qsizetype(size));
        return true;
    });
    request->startAsynchronous();
    ASSERT_TRUE(spinUntil([&] { return outcome->ended(); }, 20s));

    // Holds the Outcome's lock while reading the fields its callbacks write.
    std::lock_guard g(outcome->lock);
    EXPECT_EQ(outcome->finished, 1);
    EXPECT_EQ(received.size(), 20000);
    EXPECT_TRUE(inOrder);
    EXPECT_GT(outcome->bodyCalls, 1);
    // With a body handler set, the data goes to the handler and nothing is kept in responseData().
    EXPECT_TRUE(request->responseData().isEmpty());
    EXPECT_EQ(outcome->bodyThread, outcome->finishedThread);
    // The body chunks and the finished callback run on the same network thread, which is not this
    // one.
    EXPECT_NE(outcome->finishedThread, std::this_thread::get_id());
    EXPECT_EQ(sim.requests().back().at("version"), "HTTP/1.0");
}

TEST_F(HttpRequestTest, TimeOutCountsSilenceNotTheLengthOfTheTransfer)
{
    // Longer than the time-out in all, never silent for a sixth of it; no
    // challenge round trip, so a loaded machine has slack before the first byte.
    auto request = this->request("/sim/stream?chunk=100&interval_ms=500&total=10");
    request->setBasicAuthUpFront(true);
    // 10 chunks at 0.5 s spacing take about 5 s in all, past the 3 s limit, yet no gap exceeds 0.5
    // s; success shows that only silence is timed.
    request->setTimeoutSeconds(3);
    long long received = 0;
    request->setBodyDataHandler([&](HttpRequest &, const char *, std::size_t size) {
        received += static_cast<long long>(size);
        return true;
    });
    ASSERT_TRUE(request->startSynchronous()) << request->failure().message.toStdString();
    EXPECT_EQ(received, 1000);
}

TEST_F(HttpRequestTest, TimesOutWhenTheSilenceSinceTheLastByteReachesTheLimit)
{
    // A pause in the middle of the body: shorter than the limit is waited
    // out; longer fails the request the limit after the last byte, whichever
    // thread runs it. The margins leave room for a loaded sanitizer build.
    using Clock = std::chrono::steady_clock;
    constexpr double limit = 3.0;
    const struct {
        const char *name;
        int pauseMs;
        bool asynchronous;
        bool timesOut;
    } cases[] = {
        {"0.75 of the limit, synchronous", 2250, false, false},
        {"twice the limit, synchronous", 6000, false, true},
        {"0.75 of the limit, asynchronous", 2250, true, false},
        {"twice the limit, asynchronous", 6000, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        sim.clearFaults();
        // 1000 bytes, then a pause, then the rest. 2250 ms is 0.75 of the limit and must be waited
        // out; 6000 ms is twice the limit and must fail with only the first 1000 bytes received.
        sim.addFault({{"path", "/sim/text"}, {"pause_after_bytes", 1000}, {"pause_ms", c.pauseMs}});
        auto request = this->request("/sim/text?size=3000");
        request->setBasicAuthUpFront(true);
        request->setAllowCompressedResponse(false);
        request->setTimeoutSeconds(limit);
        std::mutex lock;
        // Written on the network thread by the handler and read here, so both sides take lock.
        Clock::time_point lastByte;
        long long received = 0;
        request->setBodyDataHandler([&](HttpRequest &, const char *, std::size_t size) {
            std::lock_guard g(lock);
            lastByte = Clock::now();
            received += static_cast<long long>(size);
            return true;
        });
        auto outcome = std::make_shared<Outcome>();
        observe(*request, outcome);

        if (c.asynchronous) {
            request->startAsynchronous();
            ASSERT_TRUE(spinUntil([&] { return outcome->ended(); }, 20s));
        } else {
            // For a synchronous run the return value is false exactly when the case times out.
            EXPECT_EQ(request->startSynchronous(), !c.timesOut);
        }
        // Taken before the extra wait below, so the measured silence runs from the last byte to
        // the moment the request ended.
        const Clock::time_point ended = Clock::now();
        // A synchronous run's callback may still be queued for the main thread; this turns the
        // loop until it lands.
        ASSERT_TRUE(spinUntil([&] { return outcome->ended(); }));

        std::lock_guard g(lock);
        if (!c.timesOut) {
            EXPECT_EQ(outcome->finished, 1);
            EXPECT_EQ(received, 3000);
            continue;
        }
        EXPECT_EQ(outcome->failed, 1);
        EXPECT_EQ(request->failure().kind, HttpFailureKind::TimedOut);
        EXPECT_EQ(received, 1000);
        // E.g. last byte at 0.4 s and end at 3.6 s gives 3.2 s, which is at least the limit and
        // under limit + 1.5 s.
        const double silence = std::chrono::duration<double>(ended - lastByte).count();
        EXPECT_GE(silence, limit);
        EXPECT_LT(silence, limit + 1.5);
    }
}

TEST_F(HttpRequestTest, BasicUpFrontSkipsTheChallenge)
{
    auto request = this->request("/sim/text?size=10");
    request->setBasicAuthUpFront(true);
    ASSERT_TRUE(request->startSynchronous());
    const auto log = sim.requests();
    // A single 200 in the log shows no 401 challenge round trip took place.
    EXPECT_EQ(statuses(log), nlohmann::json::array({200}));
    EXPECT_EQ(log.back().at("auth"), "basic");
}

// Every way a request can fail, and one that looks like a failure but is not.
struct FailureCase {
    const char *name;
    nlohmann::json fault;
    std::optional<QString> password; // nullopt: no credentials at all
    double timeoutSeconds;
    // When true, the URL is moved to port 1, where nothing is expected to listen.
    bool closedPort;
    HttpFailureKind kind;
};

TEST_F(HttpRequestTest, FailuresArriveOnTheMainThreadWithTheirKind)
{
    const FailureCase cases[] = {
        {"wrong password", nullptr, QStringLiteral("not-the-pass"), 10, false, HttpFailureKind::RefusedCredentials},
        {"no credentials", nullptr, std::nullopt, 10, false, HttpFailureKind::RefusedCredentials},
        {"stall", {{"path", "/sim/text"}, {"stall", true}}, QStringLiteral("admin-pass"), 1, false,
         HttpFailureKind::TimedOut},
        {"dropped", {{"path", "/sim/text"}, {"drop_after_bytes", 100}}, QStringLiteral("admin-pass"), 10, false,
         HttpFailureKind::ConnectionFailed},
        {"nobody listening", nullptr, QStringLiteral("admin-pass"), 10, true, HttpFailureKind::ConnectionFailed},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        sim.clearFaults();
        if (!c.fault.is_null())
            sim.addFault(c.fault);
        // The query carries a marker value so the checks below can show the query never reaches
        // the failure text.
        QUrl target = url("/sim/text?size=5000&secret=s3cr3t");
        if (c.closedPort)
            target.setPort(1);
        auto request = HttpRequest::create(target);
        if (c.password)
            request->setCredentials(QStringLiteral("admin"), *c.password);
        request->setTimeoutSeconds(c.timeoutSeconds);
        request->setAllowCompressedResponse(false);
        auto outcome = std::make_shared<Outcome>();
        observe(*request, outcome);

        QElapsedTimer clock;
        clock.start();
        request->startAsynchronous();
        ASSERT_TRUE(spinUntil([&] { return outcome->ended(); }, 20s));
        // Even the stall case, with its 1 s time-out, must end well within the scaled 8 s.
        EXPECT_LT(clock.elapsed(), std::chrono::milliseconds(scaled(8s)).count());

        std::lock_guard g(outcome->lock);
        EXPECT_EQ(outcome->finished, 0);
        EXPECT_EQ(outcome->failed, 1);
        // Failures arrive on the thread turning the loop here, not on the network thread that
        // delivers body chunks.
        EXPECT_EQ(outcome->failedThread, std::this_thread::get_id());
        const HttpFailure failure = request->failure();
        EXPECT_EQ(failure.kind, c.kind);
        EXPECT_FALSE(failure.message.isEmpty());
        // No password, query value or path may appear in the message.
        for (const char *secret : {"s3cr3t", "admin-pass", "not-the-pass", "/sim/text"})
            EXPECT_FALSE(failure.message.contains(QLatin1String(secret))) << failure.message.toStdString();
    }
}

TEST_F(HttpRequestTest, ServerErrorStatusIsAnAnswerNotAFailure)
{
    sim.addFault({{"path", "/sim/text"}, {"status", 500}});
    auto request = this->request("/sim/text?size=10");
    ASSERT_TRUE(runAsync(*request));
    // The request completes normally with a 500; failure() stays None and the caller judges the
    // status.
    EXPECT_EQ(request->responseStatusCode(), 500);
    EXPECT_EQ(request->failure().kind, HttpFailureKind::None);
}

// The same login paths under both challenge schemes.
class HttpAuthTest : public HttpSimTest, public ::testing::WithParamInterface<std::string> {
protected:
    // Replaces the auth scheme in the simulator's default scenario, so every test here runs once
    // per scheme.
    HttpAuthTest() : HttpSimTest(scenarioWith(GetParam())) {}

    static std::string scenarioWith(const std::string &scheme)
    {
        auto scenario = nlohmann::json::parse(NvrSim::defaultScenario());
        scenario["auth"] = scheme;
        return scenario.dump();
    }
};

TEST_P(HttpAuthTest, AnswersTheChallengeAndRemembersTheScheme)
{
    auto first = request("/sim/text?size=100");
    ASSERT_TRUE(runAsync(*first));
    EXPECT_EQ(first->responseData(), textOfSize(100));
    auto second = request("/sim/text?size=100");
    ASSERT_TRUE(second->startSynchronous());
    EXPECT_EQ(second->responseData(), textOfSize(100));

    const auto log = sim.requests();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().at("auth"), GetParam());
    EXPECT_EQ(log.back().at("user"), "admin");
    // Basic goes up front once it has worked; Digest always needs a fresh challenge.
    const auto expected = GetParam() == "basic" ? nlohmann::json::array({401, 200, 200})
                                                : nlohmann::json::array({401, 200, 401, 200});
    EXPECT_EQ(statuses(log), expected);
}

TEST_P(HttpAuthTest, RefusesWrongPasswordAndForgetsTheScheme)
{
    // A successful login first, so a scheme is remembered before the refusal.
    ASSERT_TRUE(request("/sim/text?size=1")->startSynchronous());
    auto refused = request("/sim/text?size=1", false, QStringLiteral("wrong"));
    auto outcome = std::make_shared<Outcome>();
    observe(*refused, outcome);
    EXPECT_FALSE(refused->startSynchronous());
    EXPECT_EQ(refused->failure().kind, HttpFailureKind::RefusedCredentials);
    ASSERT_TRUE(spinUntil([&] { return outcome->ended(); }));
    EXPECT_EQ(outcome->failed, 1);

    sim.clearLog();
    ASSERT_TRUE(request("/sim/text?size=1")->startSynchronous());
    // The next request meets a 401 challenge again, showing the remembered scheme was dropped
    // after the refusal.
    EXPECT_EQ(statuses(sim.requests()), nlohmann::json::array({401, 200}));
}

INSTANTIATE_TEST_SUITE_P(Schemes, HttpAuthTest, ::testing::Values("basic", "digest"));

} // namespace
} // namespace wp::test
