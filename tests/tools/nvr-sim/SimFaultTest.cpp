/*
 * Exercises the simulator's fault injection. A fault is keyed by an exact path and changes the
 * status or body, or delays, drops, pauses, stalls or holds the reply. Faults come from addFault,
 * from the scenario's faults list, or are posted to /sim/faults, and each is used up after its
 * times count. Requests go through wireGet, which authenticates as the admin by default, or
 * through a RawConnection where a test must watch partial bytes, timing and whether the peer
 * closed. The request log and the held counter show what the simulator did with a faulted request.
 */
#include "NvrSim.h"
#include "RawConnection.h"
#include "SimRequests.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <thread>

using namespace std::chrono_literals;

namespace wp::test {
namespace {

// Sends adminAuth by default; pass an empty string to send no credentials.
RawResponse wireGet(const NvrSim &sim, const std::string &target, const std::string &headers = adminAuth)
{
    return rawGet(sim.httpPort(), target, headers);
}

TEST(SimFaults, StatusAndBodyReplacement)
{
    NvrSim sim;
    // The unfaulted body, taken before any fault is added, so that replaced bodies can be told
    // from normal ones.
    const std::string normal = wireGet(sim, "/sim/text?size=100").body;
    const struct {
        const char *name;
        nlohmann::json fault;
        int status;
        bool bodyNormal;
        std::size_t bodySize;
    } cases[] = {
        {"status", {{"path", "/sim/text"}, {"status", 500}, {"times", 1}}, 500, true, 100},
        {"empty body", {{"path", "/sim/text"}, {"body", "empty"}, {"times", 1}}, 200, false, 0},
        {"garbage body", {{"path", "/sim/text"}, {"body", "garbage"}, {"times", 1}}, 200, false, 100},
        {"status and empty", {{"path", "/sim/text"}, {"status", 503}, {"body", "empty"}, {"times", 1}}, 503, false, 0},
        {"text body", {{"path", "/sim/text"}, {"body", "text"}, {"text", "<html>\r\n"}, {"times", 1}}, 200, false, 8},
        {"ignored", {{"path", "/sim/text"}, {"ignore", true}, {"times", 1}}, 200, false, 0},
        {"ignored with a reply",
         {{"path", "/sim/text"}, {"ignore", true}, {"status", 500}, {"body", "text"}, {"text", "no\n"}, {"times", 1}},
         500, false, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        sim.addFault(c.fault);
        const RawResponse faulted = wireGet(sim, "/sim/text?size=100");
        // Garbage keeps the length, 100 bytes, but not the content. An ignore fault with no status
        // or body gives 200 and an empty body; given a status and text, it sends exactly those.
        EXPECT_EQ(faulted.status, c.status);
        EXPECT_EQ(faulted.body.size(), c.bodySize);
        // Content-Length always follows the replaced body, for example 8 for "<html>\r\n".
        EXPECT_EQ(faulted.header("content-length"), std::to_string(c.bodySize));
        EXPECT_EQ(faulted.body == normal, c.bodyNormal);
        // times 1: the next request is served normally again
        const RawResponse after = wireGet(sim, "/sim/text?size=100");
        EXPECT_EQ(after.status, 200);
        EXPECT_EQ(after.body, normal);
    }
}

TEST(SimFaults, ApplyAfterAuthenticationUnlessTheyAre401)
{
    NvrSim sim;
    sim.addFault({{"path", "/sim/text"}, {"status", 500}, {"times", 1}});
    // Refused credentials do not use up the fault.
    EXPECT_EQ(wireGet(sim, "/sim/text?size=1", "").status, 401);
    EXPECT_EQ(wireGet(sim, "/sim/text?size=1").status, 500);
    EXPECT_EQ(wireGet(sim, "/sim/text?size=1").status, 200);

    sim.addFault({{"path", "/sim/text"}, {"status", 401}, {"times", 2}});
    // The faulted 401 carries the same Basic challenge as a real refusal, although the credentials
    // were right.
    for (int i = 0; i < 2; ++i) {
        const RawResponse refused = wireGet(sim, "/sim/text?size=1");
        EXPECT_EQ(refused.status, 401);
        EXPECT_EQ(refused.header("www-authenticate"), "Basic realm=\"nvr-sim\"");
    }
    EXPECT_EQ(wireGet(sim, "/sim/text?size=1").status, 200);

    // Faults match the exact path only; the login endpoint takes them without HTTP auth.
    sim.addFault({{"path", "/cgi-bin/authLogin.cgi"}, {"status", 500}});
    EXPECT_EQ(wireGet(sim, "/cgi-bin/authLogin.cgi?user=admin&pwd=x", "").status, 500);
    EXPECT_EQ(wireGet(sim, "/cgi-bin/authLogin.cgi?user=admin&pwd=x", "").status, 500);
    EXPECT_EQ(wireGet(sim, "/sim/text?size=1").status, 200);
    sim.clearFaults();
    // Once the fault is cleared, the login with a password that is not admin-pass in Base64 still
    // answers 200.
    EXPECT_EQ(wireGet(sim, "/cgi-bin/authLogin.cgi?user=admin&pwd=x", "").status, 200);
}

TEST(SimFaults, FaultsFromTheScenarioApplyFromTheStart)
{
    auto scenario = nlohmann::json::parse(NvrSim::defaultScenario());
    // A fault from the scenario is already in place for the first request.
    scenario["faults"] = {{{"path", "/sim/text"}, {"status", 502}, {"times", 1}}};
    NvrSim sim(scenario.dump());
    EXPECT_EQ(wireGet(sim, "/sim/text?size=1").status, 502);
    EXPECT_EQ(wireGet(sim, "/sim/text?size=1").status, 200);
}

TEST(SimFaults, DelayHoldsTheReply)
{
    NvrSim sim;
    sim.addFault({{"path", "/sim/text"}, {"delay_ms", 400}, {"times", 1}});
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(wireGet(sim, "/sim/text?size=1").status, 200);
    // Only a lower bound is checked, since the reply may come later than the delay.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 400ms);
}

// A fixed body announces its length, so a drop is a transfer that failed;
// sent close-delimited, the same drop reads as a whole reply cut short.
TEST(SimFaults, DropClosesAfterThatManyBodyBytes)
{
    NvrSim sim;
    const struct {
        const char *target;
        long long drop; // -1: no drop
        bool closeDelimited;
        std::size_t bodySize;
        const char *contentLength;
    } cases[] = {
        {"/sim/text?size=1000", 10, false, 10, "1000"},
        {"/sim/text?size=1000", 0, false, 0, "1000"},
        {"/sim/stream?chunk=8&interval_ms=5", 20, false, 20, ""},
        {"/sim/text?size=1000", 10, true, 10, ""},
        {"/sim/text?size=1000", -1, true, 1000, ""},
    };
    // Worked case: size 1000 with drop 10 sends Content-Length 1000 and only 10 body bytes.
    // Close-delimited, no Content-Length is sent, and the same 10 bytes look like a whole reply.
    // The stream has no Content-Length either way, and -1 with close-delimited gives the full 1000
    // bytes.
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.target) + " drop " + std::to_string(c.drop));
        // Faults match the path without its query, so the query is cut off before the fault is
        // added.
        const std::string path = std::string(c.target).substr(0, std::string(c.target).find('?'));
        sim.addFault({{"path", path}, {"drop_after_bytes", c.drop}, {"close_delimited", c.closeDelimited},
                      {"times", 1}});
        RawConnection connection(sim.httpPort());
        connection.send(request(c.target));
        const RawResponse response = parseResponse(connection.read(replyLimit));
        // In every case the simulator closes the connection, whether there was a drop or not.
        EXPECT_TRUE(connection.peerClosed());
        EXPECT_EQ(response.status, 200);
        EXPECT_EQ(response.body.size(), c.bodySize);
        EXPECT_EQ(response.header("content-length"), c.contentLength);
    }
}

TEST(SimFaults, PauseHoldsTheRestOfTheBodyForAWhile)
{
    NvrSim sim;
    // The stream case sends 10 chunks of 100 bytes, so both targets carry 1000 body bytes.
    for (const char *target : {"/sim/text?size=1000", "/sim/stream?chunk=100&total=10"}) {
        SCOPED_TRACE(target);
        const std::string path = std::string(target).substr(0, std::string(target).find('?'));
        sim.addFault({{"path", path}, {"pause_after_bytes", 300}, {"pause_ms", 800}, {"times", 1}});
        RawConnection connection(sim.httpPort());
        connection.send(request(target));
        const auto start = std::chrono::steady_clock::now();
        // Reads for 400 ms, well inside the 800 ms pause. It must get exactly the first 300 body
        // bytes and find the connection still open.
        const std::string before = connection.read(400ms);
        EXPECT_FALSE(connection.peerClosed());
        const RawResponse response = parseResponse(before + connection.read(replyLimit));
        // The timer started before the first read, so the total covers the whole pause.
        EXPECT_GE(std::chrono::steady_clock::now() - start, 800ms);
        EXPECT_EQ(parseResponse(before).body.size(), 300u);
        EXPECT_EQ(response.body.size(), 1000u);
    }
}

TEST(SimFaults, StallSendsNothingAndIsLoggedWithoutStatus)
{
    NvrSim sim;
    sim.addFault({{"path", "/sim/text"}, {"stall", true}, {"times", 1}});
    {
        RawConnection connection(sim.httpPort());
        connection.send(request("/sim/text?size=10"));
        // Nothing arrives within 600 ms, yet the server does not close the connection.
        EXPECT_EQ(connection.read(600ms), "");
        EXPECT_FALSE(connection.peerClosed());
    }
    EXPECT_EQ(wireGet(sim, "/sim/text?size=1").status, 200);
    const auto log = sim.requests();
    // The stalled request and the next one are logged, the stalled one with status 0.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0]["status"], 0);
}

// A held request waits, unanswered and not yet logged, until the test lets
// it go, and then gets what a plain request gets; one whose client hangs up
// first ends without an answer.
TEST(SimFaults, HoldAnswersOnceReleased)
{
    NvrSim sim;
    sim.addFault({{"path", "/sim/text"}, {"hold", true}, {"times", 2}});
    const auto heldBecomes = [&sim](int count) {
        const auto deadline = std::chrono::steady_clock::now() + replyLimit;
        // The held count changes asynchronously, so it is polled every 20 ms until replyLimit runs
        // out.
        while (sim.controlGet("/sim/faults/held").at("held") != count) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(20ms);
        }
        return true;
    };
    {
        RawConnection connection(sim.httpPort());
        connection.send(request("/sim/text?size=10"));
        ASSERT_TRUE(heldBecomes(1));
        EXPECT_EQ(connection.read(300ms), "");
        EXPECT_TRUE(sim.requests().empty()) << "logged once answered";
        // Releasing lets the held request go on and be answered as a plain one would be.
        sim.control("/sim/faults/release");
        const RawResponse response = parseResponse(connection.read(replyLimit));
        EXPECT_EQ(response.status, 200);
        EXPECT_EQ(response.body.size(), 10u);
    }
    EXPECT_TRUE(heldBecomes(0));
    {
        RawConnection connection(sim.httpPort());
        connection.send(request("/sim/text?size=10"));
        ASSERT_TRUE(heldBecomes(1));
    }
    EXPECT_TRUE(heldBecomes(0)) << "the client hung up";
    EXPECT_EQ(wireGet(sim, "/sim/text?size=1").status, 200) << "both uses are spent";
    const auto log = sim.requests();
    // Only the released request and the last plain one are logged; the abandoned hold is not.
    ASSERT_EQ(log.size(), 2u) << log.dump();
    EXPECT_EQ(log[0]["status"], 200);
}

TEST(SimFaults, MalformedFaultsAreRefused)
{
    NvrSim sim;
    httplib::Client control("127.0.0.1", sim.httpPort());
    // Refused in turn: text that is not JSON, a missing path, an unknown body kind, status 42, a
    // negative pause, and stall together with hold.
    for (const char *body : {"not json", R"({"status": 500})", R"({"path": "/x", "body": "odd"})",
                             R"({"path": "/x", "status": 42})", R"({"path": "/x", "pause_ms": -1})",
                             R"({"path": "/x", "stall": true, "hold": true})"}) {
        SCOPED_TRACE(body);
        const auto result = control.Post("/sim/faults", body, "application/json");
        ASSERT_TRUE(result);
        // Posted without credentials; each must be answered 400.
        EXPECT_EQ(result->status, 400);
    }
}

} // namespace
} // namespace wp::test
