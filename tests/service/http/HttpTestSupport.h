/*
 * Shared fixture and helpers for the HTTP tests that run against the simulated server. HttpSimTest
 * owns the simulator and, on construction, clears the cached credentials and TLS pins for both its
 * plain and TLS host:port. Ephemeral ports are reused between tests, so leftovers from an earlier
 * server could otherwise leak in. request() builds a request to the simulator with the default
 * admin credentials. observe() wires a request's finished and failed handlers to an Outcome, which
 * records counts and delivering threads under its mutex. loggedHeader() reads back a header from
 * one of the simulator's logged request records.
 */
#pragma once

#include "EventLoop.h"
#include "NvrSim.h"
#include "service/http/HttpCredentialCache.h"
#include "service/http/HttpRequest.h"
#include "service/http/HttpTransfer.h"
#include "service/http/TlsTrustStore.h"

#include <QUrl>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace wp::test {

// What a request reported, written from whichever thread delivered it.
struct Outcome {
    // Guards the two counters and the two handler thread ids below; the atomics are read without
    // it.
    std::mutex lock;
    int finished = 0;
    int failed = 0;
    std::thread::id finishedThread;
    std::thread::id failedThread;
    std::thread::id bodyThread;
    std::atomic<long long> bodyBytes{0};
    std::atomic<int> bodyCalls{0};

    // True once either handler has run at least once, whatever the outcome.
    bool ended()
    {
        std::lock_guard g(lock);
        return finished + failed > 0;
    }
};

// Hooks the outcome's counters to the request.
inline void observe(HttpRequest &request, const std::shared_ptr<Outcome> &outcome)
{
    // Each handler holds its own copy of the shared pointer, so the Outcome outlives the test body
    // for as long as the request keeps its handlers.
    request.setFinishedHandler([outcome](HttpRequest &) {
        std::lock_guard g(outcome->lock);
        ++outcome->finished;
        outcome->finishedThread = std::this_thread::get_id();
    });
    request.setFailedHandler([outcome](HttpRequest &) {
        std::lock_guard g(outcome->lock);
        ++outcome->failed;
        outcome->failedThread = std::this_thread::get_id();
    });
}

inline std::string lowerCase(std::string text)
{
    // The cast to unsigned char keeps std::tolower defined for bytes above 127, which are negative
    // in a signed char.
    for (char &c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A request header as the simulator logged it; empty when absent.
inline std::string loggedHeader(const nlohmann::json &record, const std::string &name)
{
    // Header names are matched without regard to case, so "content-type" finds "Content-Type". The
    // first match wins. at() throws if the record has no "headers" member, and get<std::string>()
    // throws if the value is not a string.
    for (const auto &[key, value] : record.at("headers").items()) {
        if (lowerCase(key) == lowerCase(name))
            return value.get<std::string>();
    }
    // The same empty string is returned for a missing header and for one logged with an empty
    // value.
    return {};
}

class HttpSimTest : public ::testing::Test {
protected:
    // The caller may pass a scenario in JSON text; without one, the simulator's default scenario
    // is used.
    explicit HttpSimTest(const std::string &scenario = NvrSim::defaultScenario()) : sim(scenario)
    {
        // Ephemeral ports come back: forget what earlier servers on them taught us.
        for (bool tls : {false, true}) {
            // Host and port are derived with the same function the credential cache and trust
            // store use for their keys, so forget and unpin hit the entries a request would use.
            const QString hostPort = HttpTransfer::hostPortOf(url("/", tls));
            HttpCredentialCache::shared().forget(hostPort);
            TlsTrustStore::shared().unpin(hostPort);
        }
    }

    QUrl url(const QString &pathAndQuery, bool tls = false) const { return QUrl(sim.url(pathAndQuery, tls)); }

    // Every request gets user "admin"; only the password can be changed, for tests of wrong
    // credentials.
    std::shared_ptr<HttpRequest> request(const QString &pathAndQuery, bool tls = false,
                                         const QString &password = QStringLiteral("admin-pass"))
    {
        auto r = HttpRequest::create(url(pathAndQuery, tls));
        r->setCredentials(QStringLiteral("admin"), password);
        return r;
    }

    NvrSim sim;
};

} // namespace wp::test
