// wp-probe's playback and export commands: how they end, and what they leave
// behind on the server.
#include "NvrSim.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace {

struct ProbeRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

class WpProbePlaybackTest : public ::testing::Test {
protected:
    // The demo's first two channels and their recordings: a short login.
    static std::string scenario()
    {
        QFile file(QStringLiteral(WP_DEMO_SCENARIO));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        auto demo = nlohmann::json::parse(file.readAll().toStdString());
        demo["channels"] = nlohmann::json::array({demo["channels"][0], demo["channels"][1]});
        auto recordings = nlohmann::json::array();
        for (const auto &recording : demo["recordings"])
            if (recording["channel"] <= 2)
                recordings.push_back(recording);
        demo["recordings"] = recordings;
        return demo.dump();
    }

    ProbeRun probe(const QStringList &command) const
    {
        QProcess process;
        process.start(QStringLiteral(WP_PROBE_PATH),
                      command + QStringList{"--host", "127.0.0.1", "--port", QString::number(mSim.httpPort()),
                                            "--user", "admin", "--password", "admin-demo"});
        ProbeRun run;
        if (!process.waitForFinished(90000)) {
            process.kill();
            process.waitForFinished();
            return run;
        }
        run.exitCode = process.exitCode();
        run.out = process.readAllStandardOutput().toStdString();
        run.err = process.readAllStandardError().toStdString();
        return run;
    }

    // Ten minutes of yesterday's all-day recording of channel 0.
    static QStringList recordedRange()
    {
        const QString day = QDateTime::currentDateTimeUtc().addDays(-1).date().toString(Qt::ISODate);
        return {"--channel", "0", "--from", day + "T10:00:00Z", "--to", day + "T10:10:00Z"};
    }

    nlohmann::json sessions() const { return mSim.controlGet("/sim/playback/log")["sessions"]; }

    wp::test::NvrSim mSim{scenario()};
};

TEST_F(WpProbePlaybackTest, AStreamThatEndsInAnErrorIsNamedAndPlaybackGoesOn)
{
    // Replies whose header says status 4 and end there. The second error in
    // a row is not restarted at once, so its reply's end reaches the command.
    mSim.control("/sim/playback/stream-faults", {{"status", 4}, {"times", 2}});
    const ProbeRun run = probe(QStringList{"playback", "--seconds", "3"} + recordedRange());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("stream ended: stream error\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("event stopped and closed"), std::string::npos) << run.out;
}

TEST_F(WpProbePlaybackTest, PlaybackCutShortByItsTimeOutStillClosesTheSession)
{
    // The time-out (half a second, plus the 8 s of playing) runs out while
    // the session is open, since the login alone takes longer than half a
    // second; on a slow machine before the first picture (exit status 1).
    const ProbeRun run = probe(QStringList{"playback", "--seconds", "8", "--timeout", "0.5"} + recordedRange());
    ASSERT_TRUE(run.exitCode == 0 || run.exitCode == 1) << run.err;
    const auto log = sessions();
    ASSERT_EQ(log.size(), 1u) << log.dump();
    EXPECT_EQ(log[0]["state"], "closed") << log.dump();
    EXPECT_NE(run.out.find("event stopped and closed"), std::string::npos) << run.out;
}

TEST_F(WpProbePlaybackTest, ExportUsageErrorsExitWith64)
{
    for (const QStringList &arguments : {QStringList{"export", "--channel", "0"},
                                         QStringList{"export", "--from", "2026-01-01T00:00:00Z", "--to",
                                                     "2026-01-01T00:01:00Z", "--channel", "x", "--out", "a.mp4"}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        EXPECT_EQ(probe(arguments).exitCode, 64);
    }
    EXPECT_TRUE(mSim.requests().empty());
}

} // namespace
