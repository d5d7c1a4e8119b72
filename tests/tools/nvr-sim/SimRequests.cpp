/*
 * Helpers through which the tests reach the simulator over HTTP. `request` and `rawGet` build GET
 * requests by hand, for tests that need exact bytes on the wire. `fetch` and its wrappers go
 * through httplib instead. `fetch` is the base call, and `get`, `body` and `status` each turn its
 * result into one value. Every wrapper maps a missing reply to a sentinel rather than failing at
 * once.
 */
#include "SimRequests.h"

#include "NvrSim.h"

#include <QByteArray>

#include <gtest/gtest.h>

namespace wp::test {

// Returns a complete header line ending in CRLF, so it can be joined straight into the header
// block. It Base64-encodes "user:password" as HTTP Basic requires.
std::string basic(const std::string &user, const std::string &password)
{
    return "Authorization: Basic "
           + QByteArray::fromStdString(user + ":" + password).toBase64().toStdString() + "\r\n";
}

const std::string adminAuth = basic("admin", "admin-pass");

// Always sends the admin credentials before the caller's headers. Each extra header must end in
// CRLF, since one more CRLF closes the block.
std::string request(const std::string &target, const std::string &headers, const std::string &version)
{
    return "GET " + target + " " + version + "\r\nHost: 127.0.0.1\r\n" + adminAuth + headers + "\r\n";
}

RawResponse rawGet(int port, const std::string &target, const std::string &headers, const std::string &version)
{
    RawConnection connection(port);
    // Unlike `request`, this adds no Authorization header. Unauthenticated paths can therefore be
    // reached with raw bytes.
    connection.send("GET " + target + " " + version + "\r\nHost: 127.0.0.1\r\n" + headers + "\r\n");
    return parseResponse(connection.read(replyLimit));
}

httplib::Result fetch(const NvrSim &sim, const std::string &target, const char *user, const char *password)
{
    httplib::Client client("127.0.0.1", sim.httpPort());
    if (user)
        client.set_basic_auth(user, password);
    // Without this limit, a simulator that never answers would hang the test.
    client.set_read_timeout(replyLimit);
    return client.Get(target);
}

std::string get(const NvrSim &sim, const std::string &target, const char *user, const char *password)
{
    const auto result = fetch(sim, target, user, password);
    // A sentinel instead of an assertion, so the caller's comparison fails and shows the reply as
    // missing.
    if (!result)
        return "<no reply>";
    EXPECT_EQ(result->status, 200) << target;
    return result->body;
}

std::string body(const NvrSim &sim, const std::string &target)
{
    const auto result = fetch(sim, target);
    return result ? result->body : "<no reply>";
}

int status(const NvrSim &sim, const std::string &target)
{
    const auto result = fetch(sim, target);
    // Zero is never a real HTTP status, so it marks a missing reply.
    return result ? result->status : 0;
}

} // namespace wp::test
