/*
 * Checks how the simulator authenticates requests: Basic credentials against the scenario's users,
 * Digest responses built by hand or by httplib's own client, and the Base64 password login of
 * authLogin.cgi. Each test starts an NvrSim and sends raw GETs through rawGet with a prepared
 * Authorization header. It then compares the status, the challenge header and the body, and reads
 * the request log to see which user and auth kind were recorded. The Digest helpers parse the
 * challenge out of a 401 reply, so each Digest case needs a refusal first to learn the realm,
 * nonce and opaque.
 */
#include "NvrSim.h"
#include "SimRequests.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QRegularExpression>
#include <QUrl>

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>

using namespace std::chrono_literals;

namespace wp::test {
namespace {

// Lower-case hex MD5 of the raw bytes, the form in which the Digest hashes below are combined and
// compared.
std::string md5(const std::string &text)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Md5)
        .toHex()
        .toStdString();
}

// Pulls the quoted value of name="..." out of a challenge header. An absent parameter gives an
// empty string, since an unmatched capture is empty, and an unquoted parameter is not found at
// all.
std::string challengeParameter(const std::string &challenge, const char *name)
{
    const QRegularExpression pattern(QStringLiteral("%1=\"([^\"]*)\"").arg(QLatin1String(name)));
    return pattern.match(QString::fromStdString(challenge)).captured(1).toStdString();
}

// An Authorization header computed by hand from a challenge, with the
// digest taken over `digestUri` and `sentUri` put in the header.
std::string digest(const std::string &challenge, const std::string &user,
                   const std::string &password, const std::string &digestUri,
                   const std::string &sentUri, std::string nonce = {})
{
    const std::string realm = challengeParameter(challenge, "realm");
    // An empty nonce means the one from the challenge is used; the forged case passes its own
    // instead.
    if (nonce.empty())
        nonce = challengeParameter(challenge, "nonce");
    const std::string opaque = challengeParameter(challenge, "opaque");
    // Follows the qop=auth form: HA1 over user, realm and password, HA2 over method and uri, and
    // the response over HA1, the nonce, the fixed count 00000001, the fixed cnonce and HA2. A
    // digestUri that differs from sentUri gives a header whose response cannot match what the
    // server recomputes from the uri it is sent.
    const std::string ha1 = md5(user + ":" + realm + ":" + password);
    // The method is fixed to GET, which matches every request these tests send.
    const std::string ha2 = md5("GET:" + digestUri);
    const std::string response = md5(ha1 + ":" + nonce + ":00000001:0a4f113b:auth:" + ha2);
    return "Authorization: Digest username=\"" + user + "\", realm=\"" + realm + "\", nonce=\""
           + nonce + "\", uri=\"" + sentUri + "\", qop=auth, nc=00000001, cnonce=\"0a4f113b\", response=\""
           + response + "\", opaque=\"" + opaque + "\", algorithm=MD5\r\n";
}

std::string digestScenario()
{
    // Keeps the default scenario's users and changes only the auth scheme to digest.
    auto scenario = nlohmann::json::parse(NvrSim::defaultScenario());
    scenario["auth"] = "digest";
    return scenario.dump();
}

TEST(SimBasicAuth, AcceptsOnlyTheRightUserAndPassword)
{
    NvrSim sim;
    const struct {
        const char *name;
        std::string header;
        int status;
    } cases[] = {
        {"no credentials", "", 401},
        {"right", basic("admin", "admin-pass"), 200},
        {"second user", basic("viewer", "viewer-pass"), 200},
        {"wrong password", basic("admin", "viewer-pass"), 401},
        {"unknown user", basic("nobody", "admin-pass"), 401},
        {"password prefix", basic("admin", "admin-pas"), 401},
        {"not Base64", "Authorization: Basic !!!\r\n", 401},
        {"digest to a basic server", "Authorization: Digest username=\"admin\"\r\n", 401},
    };
    // Each case is a fresh request. Every refusal must carry the Basic challenge, and every
    // success the first 4 bytes of the text pattern, "0123".
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const RawResponse response = rawGet(sim.httpPort(), "/sim/text?size=4", c.header);
        EXPECT_EQ(response.status, c.status);
        if (c.status == 401)
            EXPECT_EQ(response.header("www-authenticate"), "Basic realm=\"nvr-sim\"");
        else
            EXPECT_EQ(response.body, "0123");
    }
}

TEST(SimBasicAuth, EveryCgiPathNeedsCredentialsAndUnknownCommandsAre404)
{
    NvrSim sim;
    // Credentials are checked before the command is looked up. A wrong password still gets 401,
    // and only the right one gets through to the 404 for the unknown command.
    EXPECT_EQ(rawGet(sim.httpPort(), "/cgi-bin/nothing.cgi").status, 401);
    EXPECT_EQ(rawGet(sim.httpPort(), "/cgi-bin/nothing.cgi", basic("admin", "wrong")).status, 401);
    EXPECT_EQ(rawGet(sim.httpPort(), "/cgi-bin/nothing.cgi", basic("admin", "admin-pass")).status, 404);
}

TEST(SimRequestLog, RecordsWhatTheClientSentWithoutCredentials)
{
    NvrSim sim;
    // Sent with rawGet's default version, which the log records as HTTP/1.0. The second request
    // asks for HTTP/1.1 explicitly and carries no credentials, so it is refused.
    rawGet(sim.httpPort(), "/cgi-bin/nothing.cgi?a=1&b=%20x", basic("admin", "admin-pass") + "X-Probe: 7\r\n");
    rawGet(sim.httpPort(), "/sim/text?size=1", "Connection: close\r\n", "HTTP/1.1");

    const auto log = sim.requests();
    ASSERT_EQ(log.size(), 2u) << log.dump(2);   // control requests are not logged
    const auto &first = log[0];
    EXPECT_EQ(first["method"], "GET");
    EXPECT_EQ(first["path"], "/cgi-bin/nothing.cgi");
    EXPECT_EQ(first["query"], "a=1&b=%20x");
    EXPECT_EQ(first["version"], "HTTP/1.0");
    EXPECT_EQ(first["user"], "admin");
    EXPECT_EQ(first["auth"], "basic");
    EXPECT_EQ(first["tls"], false);
    EXPECT_EQ(first["status"], 404);
    EXPECT_EQ(first["headers"]["X-Probe"], "7");
    // The Authorization header is left out of the logged headers, while other headers such as
    // X-Probe are kept.
    EXPECT_FALSE(first["headers"].contains("Authorization"));
    EXPECT_EQ(log[1]["version"], "HTTP/1.1");
    EXPECT_EQ(log[1]["auth"], "none");
    EXPECT_EQ(log[1]["user"], "");
    EXPECT_EQ(log[1]["status"], 401);

    sim.clearLog();
    EXPECT_TRUE(sim.requests().empty());
}

TEST(SimDigestAuth, VerifiesTheResponseAgainstUserPasswordNonceAndUri)
{
    NvrSim sim(digestScenario());
    // A percent-escape in the uri must survive the round trip through the header.
    const std::string uri = "/sim/text?size=4&note=a%20b";
    // The unauthenticated first request gets the challenge that every case below is built from.
    const RawResponse refusal = rawGet(sim.httpPort(), uri);
    ASSERT_EQ(refusal.status, 401);
    const std::string challenge = refusal.header("www-authenticate");
    ASSERT_EQ(challenge.rfind("Digest ", 0), 0u) << challenge;
    EXPECT_EQ(challengeParameter(challenge, "realm"), "nvr-sim");
    EXPECT_EQ(challengeParameter(challenge, "qop"), "auth");

    // A nonce the server never issued: the real one with a character appended, so everything else
    // in the response is computed correctly.
    const std::string forged = challengeParameter(challenge, "nonce") + "0";
    const struct {
        const char *name;
        std::string header;
        int status;
    } cases[] = {
        {"right", digest(challenge, "admin", "admin-pass", uri, uri), 200},
        {"wrong password", digest(challenge, "admin", "viewer-pass", uri, uri), 401},
        {"digest over another uri", digest(challenge, "admin", "admin-pass", "/sim/text?size=9", uri), 401},
        {"nonce not issued here", digest(challenge, "admin", "admin-pass", uri, uri, forged), 401},
        {"basic to a digest server", basic("admin", "admin-pass"), 401},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const RawResponse response = rawGet(sim.httpPort(), uri, c.header);
        EXPECT_EQ(response.status, c.status);
        if (c.status == 401) {
            EXPECT_EQ(response.header("www-authenticate").rfind("Digest ", 0), 0u);
        }
    }
    // log[0] is the refusal above and log[1] is the "right" case, which is logged under the digest
    // user.
    const auto log = sim.requests();
    EXPECT_EQ(log[1]["auth"], "digest");
    EXPECT_EQ(log[1]["user"], "admin");
}

TEST(SimDigestAuth, AcceptsAnIndependentClientImplementation)
{
    NvrSim sim(digestScenario());
    // httplib answers the challenge itself, so this checks the server against a Digest
    // implementation other than the hand-made one above.
    httplib::Client client("127.0.0.1", sim.httpPort());
    client.set_digest_auth("viewer", "viewer-pass");
    const auto result = client.Get("/sim/text?size=20");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    // The text pattern runs through 16 hex digits and then starts over, so 20 bytes end in "0123".
    EXPECT_EQ(result->body, "0123456789abcdef0123");
}

TEST(SimLogin, AnswersSessionIdForTheRightBase64PasswordOnly)
{
    const std::string password = "Ünïcødé~~~";   // Base64 holds '+' and '='
    auto scenario = nlohmann::json::parse(NvrSim::defaultScenario());
    // An extra user whose password is not ASCII; empty rights are enough for a login.
    scenario["users"].push_back({{"name", "intl"}, {"password", password}, {"rights", nlohmann::json::object()}});
    NvrSim sim(scenario.dump());

    // Base64 of the UTF-8 bytes, then percent-encoded so that '+', '/' and '=' survive the query
    // string.
    const auto encode = [](const std::string &text) {
        return QUrl::toPercentEncoding(QString::fromLatin1(QByteArray::fromStdString(text).toBase64()))
            .toStdString();
    };
    const struct {
        const char *name;
        std::string query;
        bool passed;
    } cases[] = {
        {"non-ASCII password", "user=intl&pwd=" + encode(password), true},
        {"plain password", "user=admin&pwd=" + encode("admin-pass"), true},
        {"password not in Base64", "user=admin&pwd=admin-pass", false},
        {"wrong password", "user=intl&pwd=" + encode("Ünïcødé~~"), false},
        {"unknown user", "user=ghost&pwd=" + encode(password), false},
        {"no parameters", "", false},
    };
    // Each successful login must hand out a session id that differs from the one before it.
    std::string previousSid;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const RawResponse response = rawGet(sim.httpPort(), "/cgi-bin/authLogin.cgi?" + c.query);
        // The login answers 200 whether it passes or not; only the XML body tells the outcome.
        EXPECT_EQ(response.status, 200);
        EXPECT_EQ(response.header("content-type"), "text/xml");
        const QRegularExpression passed(QStringLiteral(
            "^<authLogin><authPassed>1</authPassed><authSid><!\\[CDATA\\[([0-9a-f]{32})\\]\\]></authSid></authLogin>$"));
        const auto match = passed.match(QString::fromStdString(response.body));
        if (c.passed) {
            ASSERT_TRUE(match.hasMatch()) << response.body;
            EXPECT_NE(match.captured(1).toStdString(), previousSid);
            previousSid = match.captured(1).toStdString();
        } else {
            EXPECT_EQ(response.body, "<authLogin><authPassed>0</authPassed></authLogin>");
        }
    }
    // The login is not HTTP authentication, so every record shows no auth and no user.
    for (const auto &record : sim.requests()) {
        EXPECT_EQ(record["auth"], "none");
        EXPECT_EQ(record["user"], "");
    }
}

} // namespace
} // namespace wp::test
