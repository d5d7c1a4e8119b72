/*
 * Tests getAuthSid, which gets a session id for a server. A server whose system version is unset
 * (called Orvo below) logs in to authLogin.cgi and stores the id on itself. A server with a
 * version set returns the id it already holds, without sending any request. A failed login, or no
 * server listening, leaves the earlier id in place. Where a LogCapture is active, the tests also
 * check that the log contains neither the id nor the password in any form seen on the wire.
 */
#include "service/operation/KLTimings.h"
#include "service/operation/KLWatchpostBaseOperation.h"
#include "service/records/KLNVRServer.h"

#include "LogCapture.h"
#include "NvrSim.h"

#include <gtest/gtest.h>

namespace {

using wp::test::LogCapture;
using wp::test::NvrSim;

// Builds a record for the simulator's plain HTTP port on loopback. Passing no version leaves the
// version unset, which the tests use to pick the login path.
std::shared_ptr<KLNVRServer> simServer(const NvrSim &sim, const char *user, const char *password,
                                       const char *version = nullptr)
{
    auto server = std::make_shared<KLNVRServer>(QStringLiteral("127.0.0.1"), sim.httpPort(), false);
    server->setUserName(QString::fromUtf8(user), QString::fromUtf8(password));
    if (version)
        server->setMSystemVersion(QString::fromLatin1(version));
    return server;
}

// The session-id login requests the simulator saw.
std::vector<std::string> loginQueries(const NvrSim &sim)
{
    // record.value() falls back to "" for a missing key, so a record without a path or query never
    // throws here.
    std::vector<std::string> queries;
    for (const auto &record : sim.requests()) {
        if (record.value("path", "") == "/cgi-bin/authLogin.cgi")
            queries.push_back(record.value("query", ""));
    }
    return queries;
}

// Every line is checked against every secret, and each hit reports the offending line.
void expectNoSecretIn(const QStringList &lines, const QStringList &secrets)
{
    for (const QString &line : lines) {
        for (const QString &secret : secrets)
            EXPECT_FALSE(line.contains(secret)) << line.toStdString();
    }
}

TEST(GetAuthSidTest, OrvoLoginStoresTheSessionIdOnThatServerOnly)
{
    LogCapture log;
    NvrSim sim;
    const auto orvo = simServer(sim, "admin", "admin-pass"); // version not read yet: Orvo
    const auto other = simServer(sim, "admin", "admin-pass", "4.2.0");

    const QString sid = KLWatchpostBaseOperation(orvo).getAuthSid();
    ASSERT_FALSE(sid.isEmpty());
    EXPECT_EQ(orvo->mSid(), sid);
    // Exactly one login was made, with the user in plain form and the password only in an encoded,
    // percent-escaped form.
    EXPECT_EQ(loginQueries(sim), (std::vector<std::string>{"user=admin&pwd=YWRtaW4tcGFzcw%3D%3D"}));

    // A session id is never handed to another server.
    EXPECT_TRUE(other->mSid().isNull());
    // The second server is not Orvo and holds no id, so it gets a null id and sends no login of
    // its own.
    EXPECT_TRUE(KLWatchpostBaseOperation(other).getAuthSid().isNull());
    EXPECT_EQ(loginQueries(sim).size(), 1u);

    // The encoded password is checked without its percent-escaped tail, so the raw and escaped
    // forms of the log text are both caught.
    expectNoSecretIn(log.lines(), {sid, QStringLiteral("admin-pass"), QStringLiteral("YWRtaW4tcGFzcw")});
}

TEST(GetAuthSidTest, NonOrvoServerUsesItsOwnSessionIdWithoutARequest)
{
    NvrSim sim;
    // Because the version is set, the first call finds no stored id and returns null instead of
    // logging in.
    const auto server = simServer(sim, "admin", "admin-pass", "4.9");
    EXPECT_TRUE(KLWatchpostBaseOperation(server).getAuthSid().isNull());
    server->setMSid(QStringLiteral("earlier"));
    EXPECT_EQ(KLWatchpostBaseOperation(server).getAuthSid(), QStringLiteral("earlier"));
    EXPECT_TRUE(loginQueries(sim).empty());
}

TEST(GetAuthSidTest, FailedLoginKeepsThePreviousSessionId)
{
    LogCapture log;
    NvrSim sim;
    // Spaces, "&" and "+" in the credentials test the escaping: "a b&c" becomes "a+b%26c" in the
    // query.
    const auto server = simServer(sim, "a b&c", "wrong+pass", "5.0.0");
    server->setMSid(QStringLiteral("earlier"));
    EXPECT_EQ(KLWatchpostBaseOperation(server).getAuthSid(), QStringLiteral("earlier"));
    // The user name is encoded like the password.
    EXPECT_EQ(loginQueries(sim), (std::vector<std::string>{"user=a+b%26c&pwd=d3JvbmcrcGFzcw%3D%3D"}));
    expectNoSecretIn(log.lines(), {QStringLiteral("wrong+pass"), QStringLiteral("d3JvbmcrcGFzcw")});

    // Nothing listening: the login fails the same way.
    const auto gone = std::make_shared<KLNVRServer>(QStringLiteral("127.0.0.1"), 1, false);
    gone->setUserName(QStringLiteral("admin"), QStringLiteral("admin-pass"));
    gone->setMSid(QStringLiteral("kept"));
    EXPECT_EQ(KLWatchpostBaseOperation(gone).getAuthSid(), QStringLiteral("kept"));
}

} // namespace
