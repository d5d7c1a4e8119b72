/*
 * Runs KLExportMediaManager against an NvrSim recorder simulator and checks both what its delegate
 * is told and the movie it writes. Each test builds a manager for a server, a channel index, a
 * time range and a target file, sets an ExportRecorder as delegate and calls prepareManager(). The
 * recorder starts the export when told it is ready and logs every report code, progress value and
 * finish. The tests then wait for the simulator's playback sessions to close and for
 * ExportWriterWorker to finish before reading the movie with readMovie and checking the folder.
 */
#include "EventLoop.h"
#include "ExportTargetFiles.h"
#include "MovieReader.h"
#include "NvrSim.h"

#include "service/dataservice/KLNotificationCenter.h"
#include "media/export/ExportWriterWorker.h"
#include "media/export/KLExportMediaManager.h"
#include "media/export/KLExportMediaManagerDelegate.h"
#include "media/export/KLExportTimings.h"
#include "service/records/KLNVRServer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

using namespace std::chrono_literals;

namespace {

// One H.264 camera at 10 pictures/s with G.711 audio, recording 08:00 to
// 09:00 UTC on 1 December 2026, and one camera without audio.
std::string exportScenario()
{
    // The same json value grants every right to the one user.
    const nlohmann::json all = "all";
    // Builds a camera with one 320 x 180 stream at 10 pictures/s. Passing null for audio gives a
    // camera without audio.
    const auto camera = [](const char *ip, nlohmann::json audio) {
        return nlohmann::json{{"brand", "SimCam"}, {"model", "SC-200"}, {"ip", ip}, {"port", 80},
                              {"user", "cam"}, {"password", "cam-pass"}, {"audio", audio},
                              {"streams", {{{"id", 1}, {"codec", "k264"}, {"width", 320}, {"height", 180},
                                            {"fps", 10}}}}};
    };
    // The first channel has G.711 audio at 8000 Hz mono and the second has none. Both record the
    // same hour, and the picture counts in the tests depend on that.
    const nlohmann::json scenario = {
        {"server", {{"name", "Export NVR"}, {"model", "SIM-9"}, {"version", "5.2.0"}, {"build", "20261201"}}},
        {"auth", "basic"},
        {"users",
         {{{"name", "admin"},
           {"password", "admin-pass"},
           {"rights", {{"monitor", all}, {"playback", all}, {"ptz", all}, {"audio", all}}}}}},
        {"channels",
         {{{"name", "Gate"}, {"camera", camera("127.0.0.31", {{"codec", "G711"}, {"sample_rate", 8000},
                                                               {"channels", 1}})}},
          {{"name", "Yard"}, {"camera", camera("127.0.0.32", nullptr)}}}},
        {"recordings",
         {{{"channel", 1}, {"type", "normal"}, {"start", "2026-12-01T08:00:00Z"}, {"end", "2026-12-01T09:00:00Z"}},
          {{"channel", 2}, {"type", "normal"}, {"start", "2026-12-01T08:00:00Z"}, {"end", "2026-12-01T09:00:00Z"}}}},
    };
    // NvrSim takes the scenario as a json string.
    return scenario.dump();
}

QDateTime at(int hour, int minute, int second)
{
    // Every time in these tests is UTC on the scenario's recording day.
    return QDateTime(QDate(2026, 12, 1), QTime(hour, minute, second), QTimeZone::utc());
}

// Records what the manager tells its delegate, in order: as text in events and as values in
// progress and reports.
struct ExportRecorder : KLExportMediaManagerDelegate {
    bool startWhenReady = true;
    QStringList events;
    std::vector<std::int64_t> progress;
    std::vector<int> reports;
    int finished = 0;

    // Every export here begins from inside this callback. With startWhenReady false, the manager
    // would stay prepared but idle.
    void notifyReadyForExportMedia(KLExportMediaManager &manager) override
    {
        events << "ready";
        if (startWhenReady)
            manager.startExportMedia();
    }
    void notifyExportMediaFinished(KLExportMediaManager &) override
    {
        events << "finished";
        ++finished;
    }
    void notifyExportMediaManagerClose(KLExportMediaManager &) override { events << "close"; }
    void report(ExportReportCode code, KLExportMediaManager &) override
    {
        events << QStringLiteral("report %1").arg(int(code));
        reports.push_back(int(code));
    }
    void notifyExportMediaProgress(std::int64_t percent, KLExportMediaManager &) override
    {
        // Each percent is stored before onProgress runs, so a hook that cancels at 20 still leaves
        // 20 as the last value.
        progress.push_back(percent);
        if (onProgress)
            onProgress(percent);
    }
    std::function<void(std::int64_t)> onProgress;
    // True once the given report code has arrived, at any position.
    bool has(int code) const { return std::find(reports.begin(), reports.end(), code) != reports.end(); }
};

std::shared_ptr<KLNVRServer> serverFor(const wp::test::NvrSim &sim)
{
    // Connects to the simulator's HTTP port as the scenario's one user.
    auto server = std::make_shared<KLNVRServer>(QStringLiteral("127.0.0.1"), sim.httpPort(), false);
    server->setUserName(QStringLiteral("admin"), QStringLiteral("admin-pass"));
    return server;
}

// The simulator's sessions and whether each is still open.
QStringList sessionStates(const wp::test::NvrSim &sim)
{
    QStringList states;
    const nlohmann::json log = sim.controlGet("/sim/playback/log");
    for (const auto &session : log.at("sessions"))
        states << QString::fromStdString(session.at("state").get<std::string>());
    return states;
}

bool allSessionsClosed(const wp::test::NvrSim &sim)
{
    const QStringList states = sessionStates(sim);
    // An empty log counts as not closed, so a wait cannot pass before any session has been opened.
    return !states.isEmpty() && !states.contains("open");
}

class ExportMediaManagerSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The target lives in the temporary folder, which is removed along with the fixture.
        target = dir.filePath(QStringLiteral("Gate 08-00-10~08-00-20.mp4"));
    }
    QStringList folderFiles() const
    {
        // Hidden files are listed too, so a hidden partial movie left beside the target would be
        // caught.
        return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    // The writer's worker discards a partial movie once it has put down the
    // picture in hand, a moment after the export has ended.
    ::testing::AssertionResult onlyTheTargetRemains() const
    {
        const QStringList expected{QFileInfo(target).fileName()};
        // Waits up to 20 s for the folder to hold the target and nothing else. On timeout, the
        // message lists what is there.
        if (wp::test::spinUntil([&] { return folderFiles() == expected; }, std::chrono::seconds(20)))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << folderFiles().join(", ").toStdString();
    }
    // The writer's worker has ended and what it told the main thread has
    // run. Nothing marks the arrival of the session's close answer at the
    // client (the server has closed the session before it answers), so that
    // gets a moment first.
    static bool exportSettled()
    {
        // The 100 ms covers the close answer. After that come up to 30 s for all writer workers,
        // then whatever they queued for the main thread.
        wp::test::spinFor(100ms);
        return ExportWriterWorker::waitForAll(30s) && wp::test::spinUntilQueuedWorkRan();
    }

    wp::test::NvrSim sim{exportScenario()};
    QTemporaryDir dir;
    QString target;
    ExportRecorder recorder;
};

TEST(KLExportMediaManager, ProgressIsWholePercentOfTheRange)
{
    const auto server = std::make_shared<KLNVRServer>(QStringLiteral("127.0.0.1"), 9, false);
    const QString path = QDir::temp().filePath(QStringLiteral("never-written.mp4"));
    // The server on port 9 is never contacted and the path is never written; only
    // calProgressBarValue is exercised.
    KLExportMediaManager manager(server, 0, at(10, 0, 0), at(10, 10, 0), false, path);
    const struct {
        const char *time;
        std::int64_t percent;
    } cases[] = {
        {"2026-12-01 10:05:00", 50}, {"2026-12-01 09:59:00", 0},  {"2026-12-01 10:11:00", 110},
        {"2026-12-01 10:00:05", 0},  {"2026-12-01 10:00:06", 1},  {"2026-12-01 10:10:00", 100},
        {"not a time", 0},
    };
    // The range is 600 s. 10:05 is 300 s in, giving 50. 10:00:05 is 5/600, under one percent,
    // giving 0, while 10:00:06 is 6/600, giving 1. A time before the start gives 0, yet 10:11
    // gives 110, so only the low end is held. A string that does not parse gives 0.
    for (const auto &c : cases)
        EXPECT_EQ(manager.calProgressBarValue(QString::fromLatin1(c.time)), c.percent) << c.time;

    KLExportMediaManager empty(server, 0, at(10, 0, 0), at(10, 0, 0), false, path);
    // A zero-length range gives 0 instead of dividing by zero.
    EXPECT_EQ(empty.calProgressBarValue(QStringLiteral("2026-12-01 10:05:00")), 0);
}

TEST_F(ExportMediaManagerSim, ExportsTheRangeWithEveryFrame)
{
    // A 10 s range starting ten seconds into the first channel's recording.
    KLExportMediaManager manager(serverFor(sim), 0, at(8, 0, 10), at(8, 0, 20), false, target);
    manager.setDelegate(&recorder);
    manager.prepareManager();
    ASSERT_TRUE(wp::test::spinUntil([&] { return recorder.finished >= 1; }, 60s)) << recorder.events.join(", ").toStdString();

    EXPECT_EQ(recorder.events.first(), "ready");
    // A successful export reports 0, then 1, and nothing else.
    EXPECT_EQ(recorder.reports, (std::vector<int>{0, 1}));
    ASSERT_FALSE(recorder.progress.empty());
    // Progress rises strictly, starts at 1 or more and ends at 90 or more.
    for (std::size_t i = 1; i < recorder.progress.size(); ++i)
        EXPECT_LT(recorder.progress[i - 1], recorder.progress[i]);
    EXPECT_GE(recorder.progress.front(), 1);
    EXPECT_GE(recorder.progress.back(), 90);
    EXPECT_TRUE(wp::test::spinUntil([&] { return allSessionsClosed(sim); }, 10s));
    ASSERT_TRUE(exportSettled());
    // finished must still be 1 after the session closes and the worker settles, so no late
    // callback may report a second finish.
    EXPECT_EQ(recorder.finished, 1) << "told once, also after the session's close completed";

    const wp::test::MovieSummary movie = wp::test::readMovie(target);
    ASSERT_TRUE(movie.opened);
    EXPECT_EQ(movie.streamCount, 2);
    EXPECT_EQ(movie.videoCodec, "h264");
    EXPECT_EQ(movie.audioCodec, "aac");
    EXPECT_EQ(QSize(movie.width, movie.height), QSize(320, 180));
    // 10 s at 10 pictures/s, not one lost.
    EXPECT_EQ(movie.videoTimes.size(), 100u);
    EXPECT_EQ(manager.exportedFrameCount(), 100);
    EXPECT_NEAR(movie.videoDuration, 10.0, 0.1);
    // The camera's G.711 ends up as AAC lasting the 10 s, within 0.2 s.
    EXPECT_NEAR(movie.audioDuration, 10.0, 0.2);
    EXPECT_TRUE(onlyTheTargetRemains());
}

TEST_F(ExportMediaManagerSim, ASlowEncoderHoldsTheStreamBackAndLosesNoPicture)
{
    wp::KLExportTimings slow;
    // Adds 0.02 of encoding time to every picture through a process-wide setting.
    slow.extraEncodeTimePerPicture = 0.02;
    wp::KLExportTimings::setCurrent(slow);
    KLExportMediaManager manager(serverFor(sim), 0, at(8, 0, 10), at(8, 0, 20), false, target);
    manager.setDelegate(&recorder);
    manager.prepareManager();
    const bool finished = wp::test::spinUntil([&] { return recorder.finished >= 1; }, 60s);
    // The setting is restored before the assert, so an early return cannot leave later tests slow.
    wp::KLExportTimings::setCurrent({});
    ASSERT_TRUE(finished) << recorder.events.join(", ").toStdString();
    EXPECT_EQ(recorder.reports, (std::vector<int>{0, 1}));
    const wp::test::MovieSummary movie = wp::test::readMovie(target);
    ASSERT_TRUE(movie.opened);
    // Every picture of the 10 s at 10 pictures/s, each at its own time.
    ASSERT_EQ(movie.videoTimes.size(), 100u);
    for (std::size_t i = 0; i < movie.videoTimes.size(); ++i)
        EXPECT_NEAR(movie.videoTimes[i], double(i) * 0.1, 1e-6) << "picture " << i;
    EXPECT_NEAR(movie.audioDuration, 10.0, 0.2);
}

TEST_F(ExportMediaManagerSim, SilentChannelGivesVideoOnly)
{
    // Channel index 1 has no audio, and 3 s at 10 pictures/s gives 30 pictures in the one stream.
    KLExportMediaManager manager(serverFor(sim), 1, at(8, 0, 10), at(8, 0, 13), false, target);
    manager.setDelegate(&recorder);
    manager.prepareManager();
    ASSERT_TRUE(wp::test::spinUntil([&] { return recorder.finished >= 1; }, 60s));
    const wp::test::MovieSummary movie = wp::test::readMovie(target);
    ASSERT_TRUE(movie.opened);
    EXPECT_EQ(movie.streamCount, 1);
    EXPECT_EQ(movie.videoTimes.size(), 30u);
}

TEST_F(ExportMediaManagerSim, BrokenStreamReportsFourAndKeepsThePreviousFile)
{
    wp::test::writePreviousExport(target);
    // The simulator's bad_length_after fault of 40 breaks the reply partway through the 100
    // pictures.
    sim.control("/sim/playback/stream-faults", {{"bad_length_after", 40}});
    KLExportMediaManager manager(serverFor(sim), 0, at(8, 0, 10), at(8, 0, 20), false, target);
    manager.setDelegate(&recorder);
    manager.prepareManager();
    ASSERT_TRUE(wp::test::spinUntil([&] { return recorder.has(4); }, 60s)) << recorder.events.join(", ").toStdString();
    EXPECT_TRUE(wp::test::spinUntil([&] { return allSessionsClosed(sim); }, 10s));
    ASSERT_TRUE(exportSettled());
    EXPECT_EQ(recorder.finished, 0) << "a broken-off export is never reported as finished";
    // The previous file must stay untouched, and no partial movie may remain beside it.
    EXPECT_EQ(wp::test::exportFileBytes(target), "previous export");
    EXPECT_TRUE(onlyTheTargetRemains());
}

TEST_F(ExportMediaManagerSim, AReplyEndedBeforeTheRangeIsNoFinishedExportUnlessTheRecordingsEndThere)
{
    struct Case {
        const char *name;
        nlohmann::json fault; // null: none
        QDateTime from;
        QDateTime to;
        bool finishes;
        std::size_t pictures; // in the movie, when it finishes
    };
    // Three replies cut short by faults must end in report 4 with the previous file kept. A range
    // reaching past the end of the recordings must finish: 08:59:50 to 09:00:00 holds 10 s, which
    // is 100 pictures.
    const Case cases[] = {
        {"ended cleanly after 40 of 100 pictures", {{"end_after", 40}}, at(8, 0, 10), at(8, 0, 20), false, 0},
        {"ended in the middle of the 41st picture", {{"end_after", 40}, {"cut_frame", true}}, at(8, 0, 10),
         at(8, 0, 20), false, 0},
        {"ended before any picture", {{"end_after", 0}}, at(8, 0, 10), at(8, 0, 20), false, 0},
        // The recordings end at 09:00:00, ten seconds before the range does.
        {"the recordings end before the range", nullptr, at(8, 59, 50), at(9, 0, 10), true, 100},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a previous export and an empty session log, so the session checks
        // see only this case.
        QFile::remove(target);
        wp::test::writePreviousExport(target);
        sim.control("/sim/playback/log/clear", nlohmann::json::object());
        if (!c.fault.is_null())
            sim.control("/sim/playback/stream-faults", c.fault);
        ExportRecorder calls;
        KLExportMediaManager manager(serverFor(sim), 0, c.from, c.to, false, target);
        manager.setDelegate(&calls);
        manager.prepareManager();
        // Waits for whichever outcome comes first: a finish or report 4.
        ASSERT_TRUE(wp::test::spinUntil([&] { return calls.finished > 0 || calls.has(4); }, 60s))
            << calls.events.join(", ").toStdString();
        EXPECT_TRUE(wp::test::spinUntil([&] { return allSessionsClosed(sim); }, 10s));
        ASSERT_TRUE(exportSettled());
        if (c.finishes) {
            EXPECT_EQ(calls.finished, 1);
            EXPECT_FALSE(calls.has(4));
            const wp::test::MovieSummary movie = wp::test::readMovie(target);
            ASSERT_TRUE(movie.opened);
            EXPECT_EQ(movie.videoTimes.size(), c.pictures);
        } else {
            EXPECT_EQ(calls.finished, 0) << "a short reply is never reported as finished";
            EXPECT_EQ(wp::test::exportFileBytes(target), "previous export");
        }
        EXPECT_TRUE(onlyTheTargetRemains());
    }
}

TEST_F(ExportMediaManagerSim, CancelLeavesNoFileAndStopKeepsWhatWasWritten)
{
    {
        // A two-minute range is long enough that cancelling at 20 percent happens while pictures
        // are still arriving.
        KLExportMediaManager manager(serverFor(sim), 0, at(8, 0, 0), at(8, 2, 0), false, target);
        recorder.onProgress = [&](std::int64_t percent) {
            if (percent == 20)
                manager.cancelExportMedia();
        };
        manager.setDelegate(&recorder);
        manager.prepareManager();
        // Progress rises strictly from at least 1, so 20 values ending at 20 are exactly 1 to 20,
        // and none arrived after the cancel.
        ASSERT_TRUE(wp::test::spinUntil([&] { return recorder.progress.size() >= 20; }, 60s));
        EXPECT_TRUE(wp::test::spinUntil([&] { return allSessionsClosed(sim); }, 10s));
        ASSERT_TRUE(exportSettled());
        EXPECT_EQ(recorder.progress.back(), 20);
    }
    // Cancelling never reports a finish.
    EXPECT_EQ(recorder.finished, 0);
    // The writer's worker discards the movie once it has put down the picture in hand.
    ASSERT_TRUE(ExportWriterWorker::waitForAll(std::chrono::seconds(30)));
    // After the manager is destroyed and the workers are done, not even the target file is left.
    EXPECT_TRUE(folderFiles().isEmpty()) << folderFiles().join(", ").toStdString();

    // The progress sheet's cancel button stops the export; the file keeps
    // what was written.
    ExportRecorder stopped;
    // The stop goes through the notification center by name, the way the progress sheet's button
    // sends it.
    stopped.onProgress = [](std::int64_t percent) {
        if (percent == 20)
            KLNotificationCenter::defaultCenter().postNotificationName(QStringLiteral("stopExportManager"));
    };
    KLExportMediaManager manager(serverFor(sim), 0, at(8, 0, 0), at(8, 2, 0), false, target);
    manager.setDelegate(&stopped);
    manager.prepareManager();
    ASSERT_TRUE(wp::test::spinUntil([&] { return stopped.finished >= 1; }, 60s));
    EXPECT_EQ(stopped.progress.back(), 20);
    const wp::test::MovieSummary movie = wp::test::readMovie(target);
    ASSERT_TRUE(movie.opened);
    EXPECT_EQ(int(movie.videoTimes.size()), manager.exportedFrameCount());
    // 20 percent of 120 s at 10 pictures/s is 24 s, so about 240 pictures, within 10. The count
    // must match exportedFrameCount.
    EXPECT_NEAR(double(movie.videoTimes.size()), 240.0, 10.0);
    EXPECT_TRUE(wp::test::spinUntil([&] { return allSessionsClosed(sim); }, 10s));
}

// A movie that cannot be written is told once, as the writer's failure, and
// the export stops there; the window's later stop changes nothing.
TEST_F(ExportMediaManagerSim, UnwritableFolderReportsThreeOnceAndClosesTheSession)
{
    // The file would sit in a folder that does not exist, so the movie cannot be created.
    const QString unwritable = dir.filePath(QStringLiteral("no such folder/Gate.mp4"));
    KLExportMediaManager manager(serverFor(sim), 0, at(8, 0, 10), at(8, 0, 20), false, unwritable);
    manager.setDelegate(&recorder);
    manager.prepareManager();
    ASSERT_TRUE(wp::test::spinUntil([&] { return recorder.has(3); }, 60s)) << recorder.events.join(", ").toStdString();
    // A stop after the failure must add neither a report nor a finish.
    manager.stopExportMedia();
    EXPECT_TRUE(wp::test::spinUntil([&] { return allSessionsClosed(sim); }, 10s));
    ASSERT_TRUE(exportSettled());
    EXPECT_EQ(recorder.reports, (std::vector<int>{3})) << recorder.events.join(", ").toStdString();
    EXPECT_EQ(recorder.finished, 0);
    // No file may appear at the path.
    EXPECT_FALSE(QFileInfo::exists(unwritable));
}

TEST_F(ExportMediaManagerSim, OpenFailureReportsFourAndNothingElse)
{
    wp::test::writePreviousExport(target);
    // No recordings in this range: the server refuses the open.
    KLExportMediaManager manager(serverFor(sim), 0, at(10, 0, 0), at(10, 10, 0), true, target);
    manager.setDelegate(&recorder);
    manager.prepareManager();
    // This range has no recordings, and the manager gets true as its fifth argument.
    ASSERT_TRUE(wp::test::spinUntil([&] { return recorder.has(4); }, 30s));
    ASSERT_TRUE(exportSettled());
    // Only report 4 arrives: no ready, no progress and no finish.
    EXPECT_EQ(recorder.events, QStringList{"report 4"});
    EXPECT_EQ(wp::test::exportFileBytes(target), "previous export");
    const auto log = sim.controlGet("/sim/playback/log");
    ASSERT_FALSE(log.at("unmatched").empty());
    // The refused request appears among the simulator's unmatched requests, and its alarm_only
    // argument is 1, matching the manager's true fifth argument.
    EXPECT_EQ(log.at("unmatched").back().at("args").value("alarm_only", ""), "1");
}

} // namespace
