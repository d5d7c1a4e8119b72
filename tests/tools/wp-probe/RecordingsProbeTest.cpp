// wp-probe's recordings, ptz and mrec commands against the simulator's demo scenario.
#include "DemoProbeSupport.h"
#include "NvrSim.h"

#include <QDateTime>
#include <QTimeZone>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace {

using wp::test::ProbeRun;

class RecordingsProbeTest : public ::testing::Test {
protected:
    ProbeRun probe(const QStringList &command) const { return wp::test::runDemoProbe(mSim, command); }

    wp::test::NvrSim mSim{wp::test::demoScenarioText()};
};

TEST_F(RecordingsProbeTest, RecordingsOfADayWithTheCamerasOwnSpans)
{
    // The demo's recordings lie on the recorder's local days, and the
    // recorder runs in the test's zone: the local date works in any zone.
    const QDate day = QDate::currentDate();
    const QString today = day.toString(Qt::ISODate);
    const ProbeRun run = probe({"recordings", "--channel", "0", "--date", today});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto result = nlohmann::json::parse(run.out);
    const auto &files = result["files"][today.toStdString()];
    // Channel 1 recorded all day except an alarm from 07:59:30 to 08:20, cut into hours.
    ASSERT_EQ(files.size(), 24u);
    EXPECT_EQ(files[7], QStringLiteral("/record_nvr/channel1/%1/07/%1 07-00-00~07-59-30.avi").arg(today).toStdString());
    ASSERT_EQ(result["edgeSpans"].size(), 1u);
    EXPECT_EQ(result["edgeSpans"][0]["duration"], 1800);
    EXPECT_EQ(result["edgeSpans"][0]["start"], QDateTime(day, QTime(3, 0)).toUTC().toString(Qt::ISODate).toStdString());

    const ProbeRun alarm = probe({"recordings", "--channel", "0", "--date", today, "--alarm"});
    ASSERT_EQ(alarm.exitCode, 0) << alarm.err;
    EXPECT_EQ(nlohmann::json::parse(alarm.out)["files"][today.toStdString()].size(), 2u);

    EXPECT_EQ(probe({"recordings", "--channel", "0", "--date", "yesterday"}).exitCode, 64);
}

TEST_F(RecordingsProbeTest, PtzAndManualRecordingCommands)
{
    const ProbeRun presets = probe({"ptz", "--channel", "1", "--command", "15"});
    ASSERT_EQ(presets.exitCode, 0) << presets.err;
    EXPECT_EQ(nlohmann::json::parse(presets.out)["presets"], nlohmann::json({"Gate", "Entr\u00e9e"}));

    const auto log = mSim.controlGet("/sim/ptz/log")["1"];
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back()["query"], "ch=1&command=15");

    const ProbeRun mrec = probe({"mrec", "--channel", "2", "--action", "1"});
    ASSERT_EQ(mrec.exitCode, 0) << mrec.err;
    EXPECT_NE(nlohmann::json::parse(mrec.out)["manualRecording"], 0);
    EXPECT_EQ(probe({"mrec", "--channel", "2", "--action", "7"}).exitCode, 64);
}

} // namespace
