// wp-probe's playback and export commands: how they end, and what they leave
// behind on the server.
#include "DemoProbeSupport.h"
#include "NvrSim.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace {

using wp::test::ProbeRun;

class WpProbePlaybackTest : public ::testing::Test {
protected:
    // The demo's first two channels and their recordings: a short login.
    static std::string scenario()
    {
        const std::string text = wp::test::demoScenarioText();
        if (text.empty())
            return {};
        auto demo = nlohmann::json::parse(text);
        demo["channels"] = nlohmann::json::array({demo["channels"][0], demo["channels"][1]});
        auto recordings = nlohmann::json::array();
        for (const auto &recording : demo["recordings"])
            if (recording["channel"] <= 2)
                recordings.push_back(recording);
        demo["recordings"] = recordings;
        return demo.dump();
    }

    ProbeRun probe(const QStringList &command) const { return wp::test::runDemoProbe(mSim, command); }

    // Minutes of yesterday's all-day recording of channel 0.
    static QStringList recordedRange(int minutes = 10)
    {
        const QString day = QDateTime::currentDateTimeUtc().addDays(-1).date().toString(Qt::ISODate);
        return {"--channel", "0", "--from", day + "T10:00:00Z", "--to",
                day + QStringLiteral("T10:%1:00Z").arg(minutes, 2, 10, QLatin1Char('0'))};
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

// The recorder answers "play" long after the time-out: the command gives up
// near the time given, says so with status 2, and closes the session it
// opened. The time-out leaves room for a slow login.
TEST_F(WpProbePlaybackTest, AnUnansweredPlayTimesOutWithStatus2AndClosesTheSession)
{
    constexpr qint64 timeoutMs = 8000;
    constexpr qint64 playingMs = 20000;
    mSim.control("/sim/playback/faults", {{"cmd", "play"}, {"delay_ms", 60000}});
    QElapsedTimer clock;
    clock.start();
    const ProbeRun run = probe(QStringList{"playback", "--seconds", QString::number(playingMs / 1000), "--timeout",
                                           QString::number(timeoutMs / 1000)}
                               + recordedRange());
    const qint64 elapsedMs = clock.elapsed();
    EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
    EXPECT_GE(elapsedMs, timeoutMs);
    // The login and the close before and after take what the machine gives them.
    EXPECT_LT(elapsedMs, timeoutMs + playingMs) << "the time-out is the time given, not that plus the playing";
    const auto log = sessions();
    ASSERT_EQ(log.size(), 1u) << log.dump();
    EXPECT_EQ(log[0]["state"], "closed") << log.dump();
}

// A reply that breaks off, in the middle of a picture or between two while
// the recorder has more of the range, fails the export: standard error says
// which, and the session it opened does not stay open at the recorder.
TEST_F(WpProbePlaybackTest, AnExportCutOffFailsSaysWhyAndClosesItsSession)
{
    const struct {
        bool inAFrame;
        const char *why;
    } cases[] = {{true, "the reply broke off in the middle of a frame"}, {false, "the reply was cut short"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        mSim.control("/sim/playback/log/clear");
        mSim.control("/sim/playback/stream-faults", {{"end_after", 20}, {"cut_frame", c.inAFrame}});
        const QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString out = dir.filePath(QStringLiteral("cut.mp4"));
        const ProbeRun run = probe(QStringList{"export", "--out", out} + recordedRange(1));
        EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
        EXPECT_NE(run.err.find(c.why), std::string::npos) << run.err;
        EXPECT_FALSE(QFile::exists(out));
        const auto log = sessions();
        ASSERT_EQ(log.size(), 1u) << log.dump();
        EXPECT_EQ(log[0]["state"], "closed") << log.dump();
        EXPECT_EQ(log[0]["playing"], false) << log.dump();
    }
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
