/*
 * Tests the simulator's transport, each test starting its own NvrSim. The simulator is reached
 * either through a RawConnection, which sends exact bytes and reads until a byte limit, the time
 * limit or the peer's close, or through httplib clients. Replies read raw are split by
 * parseResponse and looked up by lower-case header names. The streaming endpoint is checked for
 * close-delimited bodies, the text endpoint for gzip negotiation, and control requests for acting
 * without a body. The HTTPS listener's certificate is checked against the printed fingerprint.
 * pattern, peerCertificate and fingerprintOf build the values the tests compare.
 */
#include "NvrSim.h"
#include "RawConnection.h"
#include "SimRequests.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>

using namespace std::chrono_literals;

namespace wp::test {
namespace {

// The body expected from /sim/text?size=N: the 16 hex digits repeated and cut to `size`. For
// example, 20 gives "0123456789abcdef0123", and 0 gives an empty string because the loop never
// runs.
std::string pattern(std::size_t size)
{
    std::string out;
    // Whole 16-character runs are appended until there are enough, so the string may overshoot by
    // up to 15 characters; the resize below trims them.
    while (out.size() < size)
        out += "0123456789abcdef";
    out.resize(size);
    return out;
}

// The stream reply has neither a length nor chunked encoding under both versions, so the body can
// only end when the simulator closes the connection.
TEST(SimStream, IsCloseDelimitedOverHttp10)
{
    NvrSim sim;
    for (const char *version : {"HTTP/1.0", "HTTP/1.1"}) {
        SCOPED_TRACE(version);
        RawConnection connection(sim.httpPort());
        connection.send(request("/sim/stream?chunk=5&interval_ms=10&total=3", "", version));
        const RawResponse response = parseResponse(connection.read(replyLimit));
        // Checked after the read returns, so the body ended because the simulator closed the
        // connection, not because the time limit ran out.
        EXPECT_TRUE(connection.peerClosed());
        EXPECT_EQ(response.status, 200);
        EXPECT_FALSE(response.headers.count("content-length"));
        EXPECT_FALSE(response.headers.count("transfer-encoding"));
        // chunk=5 and total=3 give three chunks of five bytes, chunk k filled with byte value k:
        // 15 bytes in all.
        EXPECT_EQ(response.body, std::string(5, '\0') + std::string(5, '\1') + std::string(5, '\2'));
    }
}

TEST(SimStream, EndlessStreamCountsUpAndEndsWithTheClientOrTheSimulator)
{
    auto sim = std::make_optional<NvrSim>();
    {
        RawConnection early(sim->httpPort());
        early.send(request("/sim/stream?chunk=1000&interval_ms=1"));
        // The second argument caps the read at 300 chunks of 1000 bytes, so an endless stream
        // still returns.
        const RawResponse response = parseResponse(early.read(replyLimit, 300 * 1000));
        ASSERT_EQ(response.status, 200);
        // At least 258 chunks are needed so the per-chunk counter has gone past 255 and wrapped.
        ASSERT_GE(response.body.size(), 258u * 1000);
        // Chunk k starts with byte k mod 256. For example, chunk 256 starts with 0 and chunk 257
        // with 1, so the counter wraps instead of stopping or overflowing.
        for (std::size_t k = 0; k < 258; ++k)
            ASSERT_EQ(static_cast<unsigned char>(response.body[k * 1000]), k % 256) << k;
    }   // the client goes away mid-stream; the simulator keeps serving
    // A fresh connection after the first one broke off mid-stream shows the simulator still
    // accepts and serves.
    RawConnection held(sim->httpPort());
    held.send(request("/sim/stream?chunk=10&interval_ms=50"));
    // Only 100 bytes are read, so this stream is still running while goDown is called.
    ASSERT_FALSE(held.read(replyLimit, 100).empty());
    // The simulator stops on the signal although a stream was still running:
    // it is not left to be killed.
    EXPECT_TRUE(sim->goDown());
}

TEST(SimText, IsGzippedOnlyWhenTheClientAcceptsGzip)
{
    NvrSim sim;
    // Each case pairs an Accept-Encoding value with whether gzip must be chosen. q=0 refuses gzip
    // even when "*" would allow it, so "*, gzip;q=0" stays plain, while "*" alone and "x-gzip"
    // select gzip.
    const struct {
        const char *acceptEncoding;   // nullptr: header absent
        bool gzipped;
    } cases[] = {
        {nullptr, false},         {"identity", false},       {"gzip", true},
        {"deflate, gzip, br", true}, {"br", false},          {"gzip;q=0", false},
        {"*", true},              {"*, gzip;q=0", false},    {"x-gzip", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.acceptEncoding ? c.acceptEncoding : "(none)");
        RawConnection connection(sim.httpPort());
        connection.send(request("/sim/text?size=5000",
                                c.acceptEncoding ? std::string("Accept-Encoding: ") + c.acceptEncoding + "\r\n" : ""));
        RawResponse response = parseResponse(connection.read(replyLimit));
        EXPECT_EQ(response.status, 200);
        // The length header matches the body in both branches, so a compressed reply is sized, not
        // close-delimited.
        EXPECT_EQ(response.header("content-length"), std::to_string(response.body.size()));
        if (c.gzipped) {
            EXPECT_EQ(response.header("content-encoding"), "gzip");
            EXPECT_LT(response.body.size(), 5000u);
            // The two bytes are the gzip magic number that opens every gzip stream.
            EXPECT_EQ(response.body.substr(0, 2), "\x1f\x8b");
        } else {
            EXPECT_FALSE(response.headers.count("content-encoding"));
            EXPECT_EQ(response.body, pattern(5000));
        }
    }

    // The same endpoint through httplib with gzip accepted: the body it hands back must equal the
    // plain pattern, so the compressed bytes decode to the original text.
    httplib::Client inflating("127.0.0.1", sim.httpPort());
    inflating.set_basic_auth("admin", "admin-pass");
    const auto result = inflating.Get("/sim/text?size=3000", {{"Accept-Encoding", "gzip"}});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->body, pattern(3000));
}

// A POST or DELETE with neither a length nor chunks has an empty body, as
// `curl -X POST` sends it: the control requests that need no body take effect.
TEST(SimControl, RequestsWithoutABodyTakeEffect)
{
    NvrSim sim;
    // Once the answer is read, a second request goes on the same connection:
    // a simulator that had waited for a body until its read time-out would
    // have closed the connection by then, and one that still waited would not
    // have answered at all. Told by what was answered, not by how soon.
    const auto bodiless = [&](const std::string &method, const std::string &target, const std::string &version) {
        // The request carries neither Content-Length nor Transfer-Encoding, and Keep-Alive asks
        // the simulator to keep the connection open after answering.
        RawConnection connection(sim.httpPort());
        connection.send(method + " " + target + " " + version
                        + "\r\nHost: 127.0.0.1\r\nConnection: Keep-Alive\r\n\r\n");
        std::string wire;
        // The reply is read one byte at a time and stops at the blank line, so no byte past the
        // header is consumed before its length is known.
        while (wire.find("\r\n\r\n") == std::string::npos && !connection.peerClosed()) {
            const std::string byte = connection.read(replyLimit, 1);
            if (byte.empty())
                break;
            wire += byte;
        }
        const RawResponse first = parseResponse(wire);
        // The "0" prefix lets a missing length parse as zero; a length of "12" becomes "012",
        // which is 12.
        const std::size_t bodyLength = std::stoul("0" + first.header("content-length"));
        if (bodyLength > 0)
            connection.read(replyLimit, bodyLength);
        // Connection: close makes the simulator end the connection after this reply, so the read
        // below ends on the close.
        connection.send("GET /sim/notify " + version + "\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
        EXPECT_EQ(parseResponse(connection.read(replyLimit)).status, 200) << "the connection carried a second request";
        return first.status;
    };
    for (const char *version : {"HTTP/1.1", "HTTP/1.0"}) {
        SCOPED_TRACE(version);
        RawConnection logged(sim.httpPort());
        // A logged request first, so that clearing the log has something to remove.
        logged.send(request("/cgi-bin/kplay.cgi?cmd=play"));
        logged.read(replyLimit);
        ASSERT_FALSE(sim.requests().empty());
        EXPECT_EQ(bodiless("POST", "/sim/log/clear", version), 200);
        EXPECT_TRUE(sim.requests().empty());

        // This fault makes get_init_info answer 503 until the DELETE below removes it.
        sim.addFault({{"path", "/cgi-bin/get_init_info.cgi"}, {"status", 503}});
        EXPECT_EQ(bodiless("DELETE", "/sim/faults", version), 200);
        httplib::Client client("127.0.0.1", sim.httpPort());
        client.set_basic_auth("admin", "admin-pass");
        const auto unfaulted = client.Get("/cgi-bin/get_init_info.cgi");
        ASSERT_TRUE(unfaulted);
        EXPECT_NE(unfaulted->status, 503) << "the fault was cleared";

        // The remaining clear and close endpoints must also answer 200 without a body under each
        // version.
        for (const char *target : {"/sim/playback/log/clear", "/sim/notify/close", "/sim/ptz/log/clear"})
            EXPECT_EQ(bodiless("POST", target, version), 200) << target;
    }
}

// The leaf certificate the HTTPS listener presents, fetched without verification.
struct X509Free { void operator()(X509 *p) const { X509_free(p); } };
// Completes a TLS handshake to the loopback port and returns the peer's certificate, or null when
// the connect or the handshake fails. No verification is configured on the context, so a
// self-signed certificate is still returned. SSL_get1_peer_certificate adds a reference that the
// unique_ptr releases with X509_free.
std::unique_ptr<X509, X509Free> peerCertificate(int port)
{
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
    std::unique_ptr<SSL, decltype(&SSL_free)> ssl(SSL_new(context.get()), SSL_free);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::unique_ptr<X509, X509Free> certificate;
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
        SSL_set_fd(ssl.get(), fd);
        if (SSL_connect(ssl.get()) == 1)
            certificate.reset(SSL_get1_peer_certificate(ssl.get()));
        // The shutdown is sent only when the TCP connect succeeded; the socket is closed in both
        // cases.
        SSL_shutdown(ssl.get());
    }
    ::close(fd);
    return certificate;
}

// Formats the SHA-256 digest of the certificate as upper-case hex pairs joined by colons. For
// example, the bytes 0xAB, 0x01 give "AB:01", and the full 32-byte digest gives 95 characters.
std::string fingerprintOf(X509 *certificate)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    X509_digest(certificate, EVP_sha256(), digest, &size);
    std::string out;
    for (unsigned int i = 0; i < size; ++i) {
        char pair[4];
        // The 4-byte buffer holds an optional colon, two hex digits and the terminator; the first
        // byte gets no colon.
        std::snprintf(pair, sizeof pair, "%s%02X", i ? ":" : "", digest[i]);
        out += pair;
    }
    return out;
}

TEST(SimHttps, PresentsTheCertificateWhoseFingerprintWasPrinted)
{
    NvrSim sim;
    ASSERT_GT(sim.httpsPort(), 0);
    const auto certificate = peerCertificate(sim.httpsPort());
    ASSERT_TRUE(certificate);
    EXPECT_EQ(QString::fromStdString(fingerprintOf(certificate.get())), sim.fingerprint());
    EXPECT_EQ(X509_check_ip_asc(certificate.get(), "127.0.0.1", 0), 1);
    EXPECT_EQ(X509_check_host(certificate.get(), "localhost", 0, 0, nullptr), 1);
    // X509_cmp_current_time is negative for a time in the past and positive for one in the future,
    // so these two checks put now inside the validity window.
    EXPECT_LT(X509_cmp_current_time(X509_get0_notBefore(certificate.get())), 0);
    EXPECT_GT(X509_cmp_current_time(X509_get0_notAfter(certificate.get())), 0);

    httplib::SSLClient client("127.0.0.1", sim.httpsPort());
    client.enable_server_certificate_verification(false);
    client.set_basic_auth("admin", "admin-pass");
    const auto result = client.Get("/sim/text?size=16");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->body, pattern(16));
    const auto log = sim.requests();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0]["tls"], true);
    // url(path, true) gives the https form with the HTTPS port.
    EXPECT_EQ(sim.url("/x", true), QStringLiteral("https://127.0.0.1:%1/x").arg(sim.httpsPort()));
}

TEST(SimHttps, CanBeSwitchedOff)
{
    // With an HTTPS port of -1 the listener is off: the port reads 0 and the fingerprint reads
    // "-".
    NvrSim sim(NvrSim::defaultScenario(), {"--https-port", "-1"});
    EXPECT_EQ(sim.httpsPort(), 0);
    EXPECT_EQ(sim.fingerprint(), QStringLiteral("-"));
}

} // namespace
} // namespace wp::test
