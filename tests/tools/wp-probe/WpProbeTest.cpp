// The wp-probe tool against the simulator: its exit codes and its JSON.
#include "NvrSim.h"

#include <QProcess>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace {

// exitCode stays -1 when the process did not finish in time; out and err are then empty.
struct ProbeRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs wp-probe with a 60-second limit. On time-out the process is killed and waited for, so the
// QProcess is not destroyed while still running, and the run comes back unfilled.
ProbeRun runProbe(const QStringList &arguments)
{
    QProcess probe;
    probe.start(QStringLiteral(WP_PROBE_PATH), arguments);
    ProbeRun run;
    if (!probe.waitForFinished(60000)) {
        probe.kill();
        probe.waitForFinished();
        return run;
    }
    run.exitCode = probe.exitCode();
    run.out = probe.readAllStandardOutput();
    run.err = probe.readAllStandardError();
    return run;
}

// A good login prints the server, its four channels with presets, capabilities, permissions and
// streams, and two events. A wrong password exits 1 with nothing on standard output, and missing
// options exit 64.
TEST(WpProbe, PrintsEveryChannelsRecordsOrTheLoginError)
{
    wp::test::NvrSim sim;
    const QString port = QString::number(sim.httpPort());
    const ProbeRun good = runProbe({"login", "--host", "127.0.0.1", "--port", port, "--user", "admin", "--password",
                                    "admin-pass"});
    ASSERT_EQ(good.exitCode, 0) << good.err.toStdString();
    const auto records = nlohmann::json::parse(good.out.toStdString());
    EXPECT_EQ(records["server"]["serverName"], "Test NVR");
    ASSERT_EQ(records["channels"].size(), 4u);
    const auto &ptzChannel = records["channels"][0];
    EXPECT_EQ(ptzChannel["name"], "Entrance");
    EXPECT_EQ(ptzChannel["presets"], nlohmann::json({"Gate", "Entr\u00e9e"}));
    EXPECT_TRUE(ptzChannel["capability"]["ptz"].get<bool>());
    EXPECT_TRUE(ptzChannel["permissions"]["monitor"].get<bool>());
    EXPECT_EQ(ptzChannel["streams"].size(), 2u);
    EXPECT_FALSE(records["channels"][3]["isSettingAble"].get<bool>());
    EXPECT_EQ(records["events"].size(), 2u);
    // The camera password of the default scenario must not appear in the printed JSON.
    EXPECT_EQ(good.out.indexOf("cam-pass"), -1);

    const ProbeRun refused = runProbe({"login", "--host", "127.0.0.1", "--port", port, "--user", "admin",
                                       "--password", "wrong"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.out.isEmpty());
    EXPECT_NE(refused.err.indexOf("login failed: KLOperationErrorDomain 3"), -1) << refused.err.toStdString();

    // Without a host or user the command is a usage error.
    EXPECT_EQ(runProbe({"login", "--port", port}).exitCode, 64);
}

// The login's event-log query is asked again when it fails; a log that
// cannot be read at all fails the command rather than passing for an empty one.
TEST(WpProbe, AnEventLogThatCannotBeReadFailsTheLogin)
{
    wp::test::NvrSim sim;
    const QStringList login{"login", "--host", "127.0.0.1", "--port", QString::number(sim.httpPort()), "--user",
                            "admin", "--password", "admin-pass"};
    const nlohmann::json errorPage = {{"path", "/cgi-bin/watchpost/apis/orvo_nvrlog_xml.cgi"},
                                      {"status", 500},
                                      {"body", "text"},
                                      {"text", "<html><body>Internal Server Error</body></html>"}};

    // times = 1 makes only the first event-log query fail, so the retry succeeds and the two
    // events are printed.
    nlohmann::json once = errorPage;
    once["times"] = 1;
    sim.addFault(once);
    const ProbeRun retried = runProbe(login);
    ASSERT_EQ(retried.exitCode, 0) << retried.err.toStdString();
    EXPECT_EQ(nlohmann::json::parse(retried.out.toStdString())["events"].size(), 2u);

    // Here the fault carries no count, and the login is expected to fail with the HTTP status
    // named.
    sim.addFault(errorPage);
    const ProbeRun failed = runProbe(login);
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_TRUE(failed.out.isEmpty()) << failed.out.toStdString();
    EXPECT_NE(failed.err.indexOf("the event log could not be read: KLHttpStatusErrorDomain 500"), -1)
        << failed.err.toStdString();
}

// Over HTTPS without a pin the login fails with code 8, and standard error shows the --pin option
// with the simulator's fingerprint. Passing that pin makes the same login succeed.
TEST(WpProbe, AnUnpinnedCertificateIsShownWithTheWayToPinIt)
{
    wp::test::NvrSim sim;
    const QStringList login{"login", "--host", "127.0.0.1", "--port", QString::number(sim.httpsPort()), "--ssl",
                            "--user", "admin", "--password", "admin-pass"};
    const ProbeRun refused = runProbe(login);
    EXPECT_EQ(refused.exitCode, 1);
    const QString err = QString::fromLocal8Bit(refused.err);
    EXPECT_TRUE(err.contains(QStringLiteral("login failed: KLOperationErrorDomain 8"))) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("--pin ") + sim.fingerprint())) << err.toStdString();

    const ProbeRun pinned = runProbe(login + QStringList{"--pin", sim.fingerprint()});
    EXPECT_EQ(pinned.exitCode, 0) << pinned.err.toStdString();
}

} // namespace
