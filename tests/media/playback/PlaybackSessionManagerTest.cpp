// A playback session manager against the simulated server.
#include "MediaPlaybackTestSupport.h"

#include "EventLoop.h"
#include "service/core/KLLog.h"
#include "service/eventlog/KLLogEvent.h"
#include "service/operation/OperationQueue.h"
#include "media/playback/KLPlaybackSessionControlManager.h"
#include "media/playback/KLPlaybackTimings.h"
#include "service/records/KLNVRServer.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <mutex>

namespace {

using namespace wp::test;
using Manager = KLPlaybackSessionControlManager;

// Formats a time in the machine's local zone as fourteen digits, year down to second, with no
// separators. This is the form the tests expect in the server's event_time, start_time and
// seek_time arguments.
QString local(const QDateTime &time)
{
    return time.toLocalTime().toString(QStringLiteral("yyyyMMddHHmmss"));
}

// Whole seconds of a picture's llTime. The tests compare the result with toSecsSinceEpoch(), so
// llTime is taken as milliseconds since the epoch. Integer division drops the remainder, so 1999
// ms gives 1.
qint64 seconds(const ImageInfo &info)
{
    return info.llTime / 1000;
}

// Guards captured, so captureLine may run on any thread while the test later reads the lines under
// the same lock.
std::mutex capturedLock;
QStringList captured;

// Installed with KLSetLogSink to collect every log line into captured, so a test can look for one
// exact line afterwards.
void captureLine(const QString &line)
{
    std::lock_guard guard(capturedLock);
    captured << line;
}

// Every test gets a fresh simulator, a server built on it and a recorder. adopt() sets the
// manager, and at most one manager is held at a time.
class SessionManagerTest : public ::testing::Test {
protected:
    // Shortens the keep-alive interval to 0.2 s and the stream restart delays to 0.2 s first and
    // 0.4 s at most. The pause and repeated-error tests count commands against these intervals.
    void SetUp() override
    {
        wp::KLPlaybackTimings timings;
        timings.keepAliveInterval = 0.2;
        timings.streamRestartDelayFirst = 0.2;
        timings.streamRestartDelayMax = 0.4;
        wp::KLPlaybackTimings::setCurrent(timings);
    }
    // The manager is destroyed while the shortened timings are still current. The defaults are
    // then restored so later tests do not inherit the short intervals.
    void TearDown() override
    {
        manager.reset();
        wp::KLPlaybackTimings::setCurrent({});
    }

    // Replacing manager destroys any earlier one first. The recorder becomes both window delegate
    // and delegate, so every report lands in its events, statuses and pictures.
    Manager &adopt(std::unique_ptr<Manager> created)
    {
        manager = std::move(created);
        manager->setWindow_delegate(&recorder);
        manager->setDelegate(&recorder);
        return *manager;
    }
    // A range session on channel 0 between two offsets from recordingTime, in seconds. By default
    // it covers an hour, 0 to 3600. The last argument false is the flag that the range case of the
    // open test sends as alarm_only "1" when true.
    Manager &rangeManager(qint64 from = 0, qint64 to = 3600)
    {
        return adopt(std::make_unique<Manager>(server, 0, recordingTime(from), recordingTime(to), false));
    }

    // Turns the event loop for up to 30 s until the recorder holds the named event. It returns
    // false on time-out, so the callers assert on it.
    bool waitFor(const QString &event)
    {
        return spinUntil([&] { return recorder.has(event); }, std::chrono::seconds(30));
    }
    bool waitForPictures(std::size_t count)
    {
        return spinUntil([&] { return recorder.pictures.size() >= count; }, std::chrono::seconds(30));
    }
    // Keeps the order the guards need. play is queued only in the open state, so it waits for the
    // "open" report before calling play, then waits for the first picture of the stream.
    void openAndPlay()
    {
        manager->openSession();
        ASSERT_TRUE(waitFor("open"));
        manager->play();
        ASSERT_TRUE(waitFor("play"));
        ASSERT_TRUE(waitForPictures(1));
    }
    // The command names the simulator logged for the current session id, in the order they
    // arrived. count() tallies one name, e.g. "get" for each stream started.
    QStringList words() const { return commandWords(sim, manager->getSessionID()); }
    int count(const QString &word) const { return int(words().count(word)); }

    // Members are built in declaration order: server needs sim to exist first, and adopt() fills
    // manager last.
    NvrSim sim{playbackScenario()};
    std::shared_ptr<KLNVRServer> server = serverFor(sim);
    SessionRecorder recorder;
    std::unique_ptr<Manager> manager;
};

TEST_F(SessionManagerTest, GuardsFollowTheSessionState)
{
    // Powers of two so allowedIn can combine states. A row with 0, like speed 5, must be refused
    // in every state while speed 4 is accepted while playing.
    enum State { Closed = 1, Open = 2, Playing = 4 };
    struct Row {
        const char *name;
        std::function<void(Manager &)> call;
        int allowedIn;
    };
    const std::vector<Row> rows = {
        {"openSession", [](Manager &m) { m.openSession(); }, Closed},
        {"play", [](Manager &m) { m.play(); }, Open},
        {"playFromPause", [](Manager &m) { m.playFromPause(); }, Open},
        {"fastForwardFromPause", [](Manager &m) { m.fastForwardFromPause(); }, Open},
        {"rewindFromPause", [](Manager &m) { m.rewindFromPause(); }, Open},
        {"setPlaybackSpeedFromPause 16", [](Manager &m) { m.setPlaybackSpeedFromPause(16); }, Open},
        {"pause", [](Manager &m) { m.pause(); }, Playing},
        {"fastForward", [](Manager &m) { m.fastForward(); }, Playing},
        {"rewind", [](Manager &m) { m.rewind(); }, Playing},
        {"setPlaybackSpeed 4", [](Manager &m) { m.setPlaybackSpeed(4); }, Playing},
        {"setPlaybackSpeed 5", [](Manager &m) { m.setPlaybackSpeed(5); }, 0},
        {"setPlaybackPositionWithTimeStamp",
         [](Manager &m) { m.setPlaybackPositionWithTimeStamp(local(recordingTime(60))); }, Playing},
        {"setPlaybackPosition", [](Manager &m) { m.setPlaybackPosition(0.5); }, Playing},
        {"relativeSeek", [](Manager &m) { m.relativeSeek(30); }, Playing},
        {"playNextFile", [](Manager &m) { m.playNextFile(); }, Playing},
        {"playPreviousFile", [](Manager &m) { m.playPreviousFile(); }, Playing},
        {"close", [](Manager &m) { m.close(); }, Open | Playing},
        {"forcedSilentClose", [](Manager &m) { m.forcedSilentClose(); }, Open | Playing},
        {"relativeSeekFromPause", [](Manager &m) { m.relativeSeekFromPause(30); }, Open},
    };
    // Each row's call must queue exactly one operation when its allowedIn bit matches the state,
    // and none otherwise. Example: close has Open|Playing, 6; in Open, 6 & 2 = 2 expects one, and
    // in Closed, 6 & 1 = 0 expects none. The queue is then cancelled and drained so the next row
    // starts from zero.
    const auto check = [&](State state) {
        for (const Row &row : rows) {
            SCOPED_TRACE(std::string(row.name) + " in state " + std::to_string(int(state)));
            row.call(*manager);
            // Guards are tested at the call: what passed is queued now. The
            // main loop has not turned, so cancelling keeps it from the server.
            EXPECT_EQ(manager->getRequestQueue().operationCount(), (row.allowedIn & state) ? 1 : 0);
            manager->getRequestQueue().cancelAllOperations();
            ASSERT_TRUE(spinUntil([&] { return manager->getRequestQueue().operationCount() == 0; }));
        }
    };

    rangeManager();
    check(Closed);
    manager->openSession();
    ASSERT_TRUE(waitFor("open"));
    check(Open);
    EXPECT_FALSE(manager->isKeepingAlive()); // pause without a stream starts no timer
    manager->play();
    ASSERT_TRUE(waitFor("play"));
    ASSERT_TRUE(waitForPictures(1));
    check(Playing);
    // Of all the calls the checks made, only the waited-for open, play and the stream's get
    // reached the server. The cancelled ones never left the queue.
    EXPECT_EQ(words(), (QStringList{"open", "play", "get"}));
}

TEST_F(SessionManagerTest, EachOpenFormOpensASessionOnTheServer)
{
    // An event log entry with sequence "41", id 7 and camera 1 at the 600 s mark. The event case
    // expects these as seq_num, event_id, ch and event_time.
    auto event = std::make_shared<KLLogEvent>(QStringLiteral("41"));
    event->setEventId(7);
    event->setCameraNum(1);
    event->setDate_time(recordingTime(600));
    struct Case {
        const char *name;
        std::function<std::unique_ptr<Manager>()> make;
        nlohmann::json args; // what the server must have received, in part
    };
    // Each constructor form must open with its own query_type: 1 for an event, 2 for a range, 3
    // for an interval. An interval ending now is sent as time_val 85800.
    const Case cases[] = {
        {"event", [&] { return std::make_unique<Manager>(server, event); },
         {{"query_type", "1"}, {"event_id", "7"}, {"seq_num", "41"}, {"ch", "1"},
          {"event_time", local(recordingTime(600)).toStdString()}}},
        {"range", [&] { return std::make_unique<Manager>(server, 0, recordingTime(0), recordingTime(60), true); },
         {{"query_type", "2"}, {"ch", "0"}, {"alarm_only", "1"},
          {"start_time", local(recordingTime(0)).toStdString()}}},
        {"interval", [&] {
             return std::make_unique<Manager>(server, 0, QDateTime(), QDateTime::currentDateTime(), false);
         },
         {{"query_type", "3"}, {"ch", "0"}, {"time_val", "85800"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        recorder.events.clear();
        adopt(c.make());
        manager->openSession();
        // With alarm_only set and no alarm recordings in the scenario, the open ends in error 60
        // and gives no session id. Its arguments are therefore checked in the simulator's
        // unmatched-request log instead.
        if (std::string(c.name) == "range") {
            // Alarm recordings only: the scenario has none.
            ASSERT_TRUE(waitFor("error 60"));
            const nlohmann::json unmatched = unmatchedLog(sim);
            ASSERT_FALSE(unmatched.empty());
            for (const auto &[key, value] : c.args.items())
                EXPECT_EQ(unmatched.back().at("args").at(key), value) << key;
            continue;
        }
        ASSERT_TRUE(waitFor("open"));
        EXPECT_TRUE(manager->isSessionOpened());
        const nlohmann::json log = sessionLog(sim, manager->getSessionID());
        ASSERT_FALSE(log.empty());
        for (const auto &[key, value] : c.args.items())
            EXPECT_EQ(log.front().at("args").at(key), value) << key;
    }
    // After the loop the manager is the interval one, whose open alone gives no estimate.
    EXPECT_EQ(manager->getEstimatedStartTime(), QDateTime()); // the interval estimate waits for a picture

    // Event sessions are estimated at creation.
    Manager eventManager(server, event);
    // The event's time, the 600 s mark, minus and plus 30 s gives 570 and 630.
    EXPECT_EQ(eventManager.getEstimatedStartTime(), recordingTime(570));
    EXPECT_EQ(eventManager.getEstimatedEndTime(), recordingTime(630));
    // A start time alone opens nothing.
    Manager startOnly(server, 0, recordingTime(0), QDateTime(), false);
    // Without an end time the guard queues nothing, so no request is made.
    startOnly.openSession();
    EXPECT_EQ(startOnly.getRequestQueue().operationCount(), 0);
}

TEST_F(SessionManagerTest, AnOpenReplyWithoutSessionIdIsAnError)
{
    rangeManager();
    // The open reply carries code 0 and no session id. The manager must report error 0, not
    // "open", and stay closed with an empty id.
    addReplyFault(sim, {{"cmd", "open"}, {"code", 0}});
    manager->openSession();
    ASSERT_TRUE(waitFor("error 0"));
    EXPECT_FALSE(recorder.has("open"));
    EXPECT_FALSE(manager->isSessionOpened());
    EXPECT_TRUE(manager->getSessionID().isEmpty());
}

TEST_F(SessionManagerTest, IntervalSessionEstimatesItsRangeAroundTheFirstPicture)
{
    adopt(std::make_unique<Manager>(server, 0, QDateTime(), QDateTime::currentDateTime(), false));
    openAndPlay();
    // The estimate is set from the first picture: its time is the current position and the range
    // spans 600 s either side. The 85800 of time_val is a day's 86400 s less 600, which puts the
    // first picture about ten minutes before now.
    const qint64 first = seconds(recorder.pictures.front());
    EXPECT_EQ(manager->getCurrentPlaybackTime().toSecsSinceEpoch(), first);
    EXPECT_EQ(manager->getEstimatedStartTime().toSecsSinceEpoch(), first - 600);
    EXPECT_EQ(manager->getEstimatedEndTime().toSecsSinceEpoch(), first + 600);
    // time_val 85800 of the day before now: ten minutes before the open.
    EXPECT_NEAR(double(first), double(QDateTime::currentSecsSinceEpoch() - 600), 30.0);
}

TEST_F(SessionManagerTest, PauseDropsTheStreamKeepsTheSessionAliveAndPlayStartsANewStream)
{
    rangeManager();
    openAndPlay();
    // Keeping alive starts at the call, before the pause reply. Once the reply has come back the
    // timer's "live" commands reach the server, at least two at the 0.2 s interval.
    manager->pause();
    EXPECT_TRUE(manager->isKeepingAlive());
    ASSERT_TRUE(waitFor("pause"));
    EXPECT_FALSE(manager->isPlaying());
    // The dropped stream's 0 is posted behind the pause reply.
    EXPECT_TRUE(spinUntil([&] { return recorder.statuses().back() == 0; }));
    ASSERT_TRUE(spinUntil([&] { return count("live") >= 2; }));

    const std::size_t before = recorder.pictures.size();
    // Resuming starts a second stream, so a second "get" is logged. No report may have come off
    // the main thread.
    manager->playFromPause();
    ASSERT_TRUE(waitFor("playFromPause"));
    ASSERT_TRUE(waitForPictures(before + 1));
    EXPECT_EQ(count("get"), 2);
    EXPECT_FALSE(recorder.offMainThread);

    // While playing, the timer sends nothing: three of its intervals pass,
    // and whatever they queued has been sent.
    const int lives = count("live");
    // 650 ms covers three 0.2 s keep-alive intervals with room to spare. Any "live" they queued is
    // drained before counting.
    ASSERT_TRUE(spinUntilTimersDue(std::chrono::milliseconds(650)));
    ASSERT_TRUE(spinUntil([&] { return manager->getRequestQueue().operationCount() == 0; }));
    EXPECT_EQ(count("live"), lives);
}

TEST_F(SessionManagerTest, SpeedFromPauseDropsTheWaitingCommandsAndSendsItsSpeed)
{
    rangeManager();
    openAndPlay();
    manager->pause();
    ASSERT_TRUE(waitFor("pause"));
    // An owner's hold on the queue stays good across the speed change.
    wp::OperationQueue &queue = manager->getRequestQueue();
    // Each from-pause speed call drops the commands still waiting. Only the last, speed 16,
    // reaches the server and ends the session's log, and no "ff" or "rew" is sent. Keep-alive
    // stops with the speed change.
    manager->fastForwardFromPause();
    manager->rewindFromPause();
    manager->setPlaybackSpeedFromPause(16);
    EXPECT_EQ(&queue, &manager->getRequestQueue());
    EXPECT_FALSE(manager->isKeepingAlive());
    ASSERT_TRUE(spinUntil([&] { return count("speed") == 1; }));
    ASSERT_TRUE(spinUntilQueuedWorkRan());
    ASSERT_TRUE(spinUntil([&] { return queue.operationCount() == 0; }));
    const nlohmann::json log = sessionLog(sim, manager->getSessionID());
    EXPECT_EQ(log.back().at("cmd"), "speed");
    EXPECT_EQ(log.back().at("args").at("speed"), "16");
    EXPECT_EQ(count("ff") + count("rew"), 0);
}

TEST_F(SessionManagerTest, OutputSizeHoldsAcrossStreamsUntilFullSizeIsAskedAgain)
{
    rangeManager();
    const QSize small(100, 60);
    // Set before the open, so the first stream's pictures already come at 100 by 60.
    manager->setOutputSize(small);
    openAndPlay();
    EXPECT_EQ(recorder.pictureSizes.front(), small);

    // A pause drops the stream; the next one keeps the size asked for.
    manager->pause();
    ASSERT_TRUE(waitFor("pause"));
    std::size_t before = recorder.pictures.size();
    manager->playFromPause();
    ASSERT_TRUE(waitForPictures(before + 3));
    for (std::size_t i = before; i < recorder.pictureSizes.size(); ++i)
        EXPECT_EQ(recorder.pictureSizes[i], small) << "picture " << i;

    // Full size again while playing.
    manager->setOutputSize(QSize());
    const QSize full(320, 180);
    ASSERT_TRUE(spinUntil([&] { return recorder.pictureSizes.back() == full; }));
    before = recorder.pictureSizes.size();
    ASSERT_TRUE(waitForPictures(before + 3));
    for (std::size_t i = before; i < recorder.pictureSizes.size(); ++i)
        EXPECT_EQ(recorder.pictureSizes[i], full) << "picture " << i;
}

TEST_F(SessionManagerTest, SeekLandsOnTheRecordingTime)
{
    rangeManager();
    openAndPlay();
    const QDateTime target = recordingTime(15 * 60);
    // The 15-minute mark is passed in the local fourteen-digit form. The seek lands if any
    // picture's time falls within the ten seconds from the target.
    manager->setPlaybackPositionWithTimeStamp(local(target));
    ASSERT_TRUE(waitFor("seek"));
    const auto landed = [&] {
        for (const ImageInfo &info : recorder.pictures)
            if (seconds(info) >= target.toSecsSinceEpoch() && seconds(info) < target.toSecsSinceEpoch() + 10)
                return true;
        return false;
    };
    EXPECT_TRUE(spinUntil(landed, std::chrono::seconds(20)));
    // The picture's time text is in UTC.
    EXPECT_TRUE(std::any_of(recorder.pictures.begin(), recorder.pictures.end(), [](const ImageInfo &info) {
        return info.timeStamp.startsWith(QLatin1String("2026-12-01 08:15:"));
    }));

    // A fraction of the range estimated from the first picture (the requested range).
    manager->setPlaybackPosition(0.5);
    ASSERT_TRUE(spinUntil([&] { return recorder.events.count("seek") == 2; }));
    EXPECT_EQ(sessionLog(sim, manager->getSessionID()).back().at("args").at("seek_time"),
              local(recordingTime(1800)).toStdString());
}

// The error is queued before the restart begins, so the restarted stream's
// statuses (its 2 comes from the network thread) can only follow it.
TEST_F(SessionManagerTest, AStreamErrorRestartsTheStreamAtOnceAndIsReportedFirst)
{
    rangeManager();
    // The stream goes bad after three pictures. The statuses must read 1, 2 and then the error's
    // 4, then the dropped stream's 0, then the restarted stream's 1 and 2. The restart starts one
    // more "get" and keeps delivering pictures.
    addStreamFault(sim, {{"bad_length_after", 3}});
    openAndPlay();
    ASSERT_TRUE(spinUntil([&] { return recorder.statuses().size() >= 6; }));
    EXPECT_EQ(recorder.statuses(), (std::vector<int>{1, 2, 4, 0, 1, 2}));
    const std::size_t before = recorder.pictures.size();
    EXPECT_TRUE(waitForPictures(before + 3));
    EXPECT_EQ(count("get"), 2);
}

TEST_F(SessionManagerTest, ServerStatusInTheStreamHeaderIsAStreamError)
{
    // The sink is removed before the lines are read. The lock still covers the read against any
    // line written from another thread.
    KLSetLogSink(captureLine);
    rangeManager();
    // A nonzero status in the stream header is reported like a broken stream, with status 4. The
    // stream is restarted, and the code is written to the log line checked below.
    addStreamFault(sim, {{"status", 70}});
    manager->openSession();
    ASSERT_TRUE(waitFor("open"));
    manager->play();
    ASSERT_TRUE(spinUntil([&] { return recorder.has("status 4"); }));
    EXPECT_TRUE(waitForPictures(1)); // the restarted stream plays
    KLSetLogSink(nullptr);
    std::lock_guard guard(capturedLock);
    EXPECT_TRUE(captured.contains("[KLGetPlaybackStreamRequest] error code: 70"));
}

TEST_F(SessionManagerTest, AHeaderInOneByteChunksPlays)
{
    rangeManager();
    // The simulator sends the stream header one byte at a time. The parser must gather it across
    // reads without reporting an error.
    addStreamFault(sim, {{"header_chunk", 1}});
    openAndPlay();
    EXPECT_FALSE(recorder.has("status 4"));
}

TEST_F(SessionManagerTest, RepeatedStreamErrorsAreSpacedOut)
{
    rangeManager();
    // Every stream breaks at its first picture. Without spacing, restarts would follow each
    // failure at once and the count of gets would soon pass ten.
    addStreamFault(sim, {{"bad_length_after", 0}, {"times", -1}});
    manager->openSession();
    ASSERT_TRUE(waitFor("open"));
    manager->play();
    ASSERT_TRUE(spinUntil([&] { return count("get") >= 3; }));
    // Every restart due within the next 1.5 s has been made.
    ASSERT_TRUE(spinUntilTimersDue(std::chrono::milliseconds(1500)));
    // Restarts at once, then after 0.2 s, then every 0.4 s.
    EXPECT_LE(count("get"), 10);
}

TEST_F(SessionManagerTest, TwoPlaysBeforeTheFirstCompletesLeaveOneStream)
{
    rangeManager();
    manager->openSession();
    ASSERT_TRUE(waitFor("open"));
    // Both plays are queued before the first reply. Both complete and each starts a stream, two
    // "get"s in all, but the simulator must end with one live stream for the session.
    manager->play();
    manager->play();
    ASSERT_TRUE(spinUntil([&] { return recorder.events.count("play") == 2; })) << recorder.events.join(", ").toStdString();
    ASSERT_TRUE(waitForPictures(1));
    // The simulator's live-stream count for this session. It returns -1 when the session is
    // missing from the log, so the spin then fails rather than passing.
    const auto streams = [&] {
        const nlohmann::json log = sim.controlGet("/sim/playback/log");
        for (const auto &session : log.at("sessions"))
            if (session.at("session").get<std::string>() == manager->getSessionID().toStdString())
                return session.at("streams").get<int>();
        return -1;
    };
    // Both completions started a stream; the first was stopped by the second.
    EXPECT_EQ(count("get"), 2);
    EXPECT_TRUE(spinUntil([&] { return streams() == 1; }));
}

TEST_F(SessionManagerTest, CloseOutcomesAllLeaveTheManagerClosed)
{
    rangeManager();
    manager->openSession();
    ASSERT_TRUE(waitFor("open"));
    const QString first = manager->getSessionID();
    manager->close();
    ASSERT_TRUE(waitFor("close"));
    EXPECT_FALSE(manager->isSessionOpened());
    EXPECT_TRUE(manager->getSessionID().isEmpty());
    EXPECT_EQ(commandWords(sim, first).back(), "close");

    manager->openSession();
    ASSERT_TRUE(spinUntil([&] { return recorder.events.count("open") == 2; }));
    // The server refuses the close with code -12. The manager reports closeFail yet still ends
    // closed with an empty session id.
    addReplyFault(sim, {{"cmd", "close"}, {"code", -12}});
    manager->close();
    ASSERT_TRUE(waitFor("closeFail"));
    EXPECT_FALSE(manager->isSessionOpened());
    EXPECT_TRUE(manager->getSessionID().isEmpty());

    manager->openSession();
    ASSERT_TRUE(spinUntil([&] { return recorder.events.count("open") == 3; }));
    manager->play();
    ASSERT_TRUE(waitForPictures(1));
    const QString third = manager->getSessionID();
    // Playing is cleared at the call, before any reply. The server's last command for that session
    // is still its close.
    manager->stopAndClose();
    EXPECT_FALSE(manager->isPlaying()); // at once
    ASSERT_TRUE(waitFor("stopAndClose"));
    EXPECT_FALSE(manager->isSessionOpened());
    EXPECT_EQ(commandWords(sim, third).back(), "close");
}

TEST_F(SessionManagerTest, PlaybackEndedReopensAndJumpsToTheBeginning)
{
    rangeManager();
    openAndPlay();
    const QString first = manager->getSessionID();
    // A new session is opened without closing the old one, and playback is not resumed. The next
    // play reports jumpToBeginTime.
    manager->playbackEnded();
    ASSERT_TRUE(spinUntil([&] { return recorder.events.count("open") == 2; }));
    EXPECT_FALSE(recorder.has("close"));
    EXPECT_NE(manager->getSessionID(), first);
    EXPECT_FALSE(manager->isPlaying());
    manager->play();
    ASSERT_TRUE(waitFor("jumpToBeginTime"));
}

TEST_F(SessionManagerTest, ThumbnailsAreAskedForRangeSessionsOutsideExport)
{
    const auto thumbnails = std::make_shared<ThumbnailRequests>();
    // While a requester is installed, the open of a non-export range session asks it for 48
    // thumbnails over exactly that range. An export session asks for none, so the count stays at
    // one.
    KLPlaybackThumbnailRequester::install(thumbnails);
    rangeManager(0, 600);
    manager->openSession();
    ASSERT_TRUE(waitFor("open"));
    ASSERT_EQ(thumbnails->requests.size(), 1u);
    EXPECT_EQ(thumbnails->requests[0].count, 48);
    EXPECT_EQ(thumbnails->requests[0].from, recordingTime(0));
    EXPECT_EQ(thumbnails->requests[0].to, recordingTime(600));

    rangeManager(0, 600);
    manager->setIsForExport(true);
    manager->openSession();
    ASSERT_TRUE(waitFor("open"));
    EXPECT_EQ(thumbnails->requests.size(), 1u);
    KLPlaybackThumbnailRequester::install(nullptr);
}

TEST_F(SessionManagerTest, AnExportStreamTellsTheEndOfTheRangeBeforeItsStatusZero)
{
    // A three-second export range. The "end 0" report must come just before "status 0", the stream
    // is asked for once as get_notime, and no picture is at or past the 3 s mark.
    rangeManager(0, 3);
    manager->setIsForExport(true);
    openAndPlay();
    ASSERT_TRUE(spinUntil([&] { return recorder.has("end 0"); }, std::chrono::seconds(20)));
    const int end = int(recorder.events.indexOf("end 0"));
    ASSERT_LT(end + 1, recorder.events.size());
    EXPECT_EQ(recorder.events.at(end + 1), "status 0");
    EXPECT_EQ(words().filter("get_notime").size(), 1);
    for (const ImageInfo &info : recorder.pictures)
        EXPECT_LT(seconds(info), recordingTime(3).toSecsSinceEpoch());
}

TEST_F(SessionManagerTest, NothingReachesAnOwnerAfterTheManagerIsGone)
{
    rangeManager();
    openAndPlay();
    const QString session = manager->getSessionID();
    // These three are still queued when the manager is destroyed. None may reach the server or the
    // recorder, and the session's log stays at open, play, get.
    manager->relativeSeek(60);
    manager->playNextFile();
    manager->pause();
    manager.reset();
    const QStringList events = recorder.events;
    const std::size_t pictures = recorder.pictures.size();
    // The manager took its command queue and stream along; what they had
    // queued for the main thread runs now.
    ASSERT_TRUE(spinUntilQueuedWorkRan());
    EXPECT_EQ(recorder.events, events);
    EXPECT_EQ(recorder.pictures.size(), pictures);
    EXPECT_EQ(commandWords(sim, session), (QStringList{"open", "play", "get"}));
}

// A window that lets go of its session from inside the session's report.
class DroppingWindow : public SessionRecorder {
public:
    // Destroys the manager from inside its own report, on starting to play and on stop-and-close.
    // The manager must survive returning into freed state, and no picture may arrive afterwards.
    void playbackSessionDidStartPlaying(KLPlaybackSessionControlManager &) override { held.reset(); }
    void playbackSessionStopAndClose() override { held.reset(); }
    std::unique_ptr<Manager> held;
};

TEST(SessionManagerOwnerTest, AnOwnerMayDropTheManagerFromItsOwnHandler)
{
    NvrSim sim{playbackScenario()};
    const auto server = serverFor(sim);
    DroppingWindow window;
    // Builds a fresh manager held by the window and opens it. The events are cleared so each round
    // starts empty.
    const auto session = [&] {
        window.held = std::make_unique<Manager>(server, 0, recordingTime(0), recordingTime(600), false);
        window.held->setWindow_delegate(&window);
        window.held->setDelegate(&window);
        window.held->openSession();
        EXPECT_TRUE(spinUntil([&] { return window.has("open"); }, std::chrono::seconds(30)));
        window.events.clear();
    };

    session();
    window.held->play();
    // The drop happens in playbackSessionDidStartPlaying, so held turns null once play completes.
    EXPECT_TRUE(spinUntil([&] { return !window.held; }, std::chrono::seconds(30)));

    session();
    window.held->stopAndClose();
    EXPECT_TRUE(spinUntil([&] { return !window.held; }, std::chrono::seconds(30)));
    // Lets anything the dropped managers had queued for the main thread run before checking that
    // no picture was delivered.
    ASSERT_TRUE(spinUntilQueuedWorkRan());
    EXPECT_TRUE(window.pictures.empty());
}

} // namespace
