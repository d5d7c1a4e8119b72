#include "EventLoop.h"
#include "LiveTestSupport.h"
#include "NvrSim.h"
#include "media/decoder/DecoderWrapper.h"
#include "service/records/KLNVRChannel.h"
#include "service/records/KLNVRServer.h"
#include "media/stream/KLLiveStreamManager.h"
#include "media/stream/KLMediaTimings.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QTimer>

#include <algorithm>
#include <optional>

using namespace std::chrono_literals;

namespace wp::test {
namespace {

using Status = StreamConnectStatus;
using Clock = std::chrono::steady_clock;

// What the tile hears, with marks among it: each time `trigger` arrives, the
// next of `marks` starts a main-thread timer, and when that fires, a mark is
// posted to the main thread behind whatever waits there. Main-thread timers
// fire in the order they fall due, and the posted work keeps its order, so a
// restart made by the manager's own timer, due before the mark, is heard
// before the mark however late the loop runs: the marks bound the delays by
// order, not by a reading of the clock.
class MarkedStatuses : public StreamRecorder {
public:
    MarkedStatuses(StreamConnectStatus trigger, std::vector<std::chrono::milliseconds> marks)
        : trigger_(trigger), marks_(std::move(marks))
    {
    }

    void requestConnectStatusChanged(StreamConnectStatus status) override
    {
        StreamRecorder::requestConnectStatusChanged(status);
        sequence_.push_back(int(status));
        if (status != trigger_ || started_ == marks_.size())
            return;
        // A mark is heard as -1 - the number of its trigger: marks may come
        // in another order than their triggers.
        const int mark = -1 - int(started_);
        const std::weak_ptr<int> alive = alive_;
        QTimer::singleShot(marks_[started_++], Qt::PreciseTimer, &context_, [this, alive, mark] {
            MainThread::post([this, alive, mark] {
                if (alive.lock())
                    sequence_.push_back(mark);
            });
        });
    }

    // Whether, after each of the first `count` triggers, the restart's
    // "Connecting" came before that trigger's mark.
    ::testing::AssertionResult restartsBeforeTheirMarks(std::size_t count) const
    {
        std::vector<bool> restarted; // one per trigger, in order
        std::size_t marks = 0;
        for (const int heard : sequence_) {
            if (heard == int(trigger_)) {
                restarted.push_back(false);
            } else if (heard == int(StreamConnectStatus::Connecting)) {
                // A restart answers the latest trigger.
                if (!restarted.empty())
                    restarted.back() = true;
            } else if (heard < 0) {
                const std::size_t trigger = std::size_t(-1 - heard);
                if (trigger >= restarted.size() || !restarted[trigger])
                    return ::testing::AssertionFailure() << "trigger " << trigger << "'s mark came before its restart";
                ++marks;
            }
        }
        if (restarted.size() < count || marks < count)
            return ::testing::AssertionFailure() << restarted.size() << " triggers and " << marks << " marks heard";
        return ::testing::AssertionSuccess();
    }

    // From the "Connecting" of each connection that ended in a trigger to
    // the next "Connecting": the connection's start is heard before the
    // manager hears the trigger and starts its delay, so each span is at
    // least the delay, however late the statuses are heard.
    std::vector<double> spansFromConnectingToRestart() const
    {
        std::vector<double> spans;
        std::optional<Clock::time_point> connecting;
        bool triggered = false;
        for (const StreamRecorder::Status &record : statusRecords()) {
            if (record.status == trigger_) {
                triggered = connecting.has_value();
            } else if (record.status == StreamConnectStatus::Connecting) {
                if (triggered)
                    spans.push_back(std::chrono::duration<double>(record.at - *connecting).count());
                connecting = record.at;
                triggered = false;
            }
        }
        return spans;
    }

private:
    const StreamConnectStatus trigger_;
    const std::vector<std::chrono::milliseconds> marks_;
    std::size_t started_ = 0;
    std::vector<int> sequence_; // main thread only
    QObject context_;           // ends the timers with the recorder
    const std::shared_ptr<int> alive_ = std::make_shared<int>();
};

class LiveStreamManagerTest : public LiveSimSuite {
protected:
    void SetUp() override
    {
        clearAllFaults(*sim);
        sim->clearLog();
        saved = KLMediaTimings::current();
    }
    void TearDown() override { KLMediaTimings::setCurrent(saved); }

    std::unique_ptr<KLLiveStreamManager> makeManager(int channel, bool audio = false)
    {
        auto manager = std::make_unique<KLLiveStreamManager>(serverFor(*sim), nullptr, channel, audio, 1);
        manager->setDelegate(&tile);
        return manager;
    }

    int streamRequests() const
    {
        const auto log = sim->requests();
        return int(std::count_if(log.begin(), log.end(),
                                 [](const auto &r) {
                                     return r.value("path", "") == "/cgi-bin/getstream.cgi" && r.value("status", 0) == 200;
                                 }));
    }

    KLMediaTimings saved;
    StreamRecorder tile;
};

TEST_F(LiveStreamManagerTest, DeliversEverythingOnTheMainThread)
{
    auto manager = makeManager(kH264, true);
    manager->start();
    EXPECT_TRUE(manager->isStarted());
    ASSERT_TRUE(spinUntil([&] { return tile.pictureCount() >= 3 && tile.audioCount() >= 3; }));
    manager->stop();
    EXPECT_FALSE(manager->isStarted());
    for (const auto &picture : tile.pictures())
        EXPECT_TRUE(picture.onMainThread);
    for (const auto &status : tile.statusRecords())
        EXPECT_TRUE(status.onMainThread);
    const auto statuses = tile.statuses();
    EXPECT_EQ(std::vector<int>(statuses.begin(), statuses.begin() + 3), (std::vector<int>{0, 1, 2}));
}

// The error is queued before the restart begins, so the restarted stream's
// statuses (its 2 comes from the network thread) can only follow it: the
// tile never sees the error after the new stream runs.
TEST_F(LiveStreamManagerTest, StreamErrorRestartsAtOnceAndIsReportedFirst)
{
    addLiveFault(*sim, {{"bad_length_after", 3}, {"times", 1}});
    auto manager = makeManager(kH264);
    manager->start();
    ASSERT_TRUE(spinUntil([&] { return tile.statuses().size() >= 8; }));
    const auto statuses = tile.statuses();
    EXPECT_EQ(std::vector<int>(statuses.begin(), statuses.begin() + 8), (std::vector<int>{0, 1, 2, 4, 0, 0, 1, 2}));
    // Counted from the restarted stream's own start on: the first stream's
    // pictures reached the tile before its error did.
    const std::size_t before = tile.pictureCount();
    EXPECT_TRUE(spinUntil([&] { return tile.pictureCount() >= before + 3; }));
    EXPECT_EQ(streamRequests(), 2);
}

TEST_F(LiveStreamManagerTest, ReconnectionDelaysGrowUntilDataArrive)
{
    KLMediaTimings timings;
    timings.liveReconnectDelayFirst = 0.2;
    timings.liveReconnectDelayStep = 0.2;
    timings.liveReconnectDelayMax = 0.4;
    KLMediaTimings::setCurrent(timings);
    // Three replies end before any data, the fourth streams. The marks fall
    // between each delay and the next one it could wrongly have been: 0.2,
    // then 0.4 (not 0.6), then 0.4 again, capped.
    addLiveFault(*sim, {{"end_after", 0}, {"times", 3}});
    MarkedStatuses heard(Status::RequestEnded, {300ms, 500ms, 500ms});
    auto manager = makeManager(kH264);
    manager->setDelegate(&heard);
    manager->start();
    ASSERT_TRUE(spinUntil([&] { return heard.sawStatus(Status::FirstDataReceived); }));
    EXPECT_DOUBLE_EQ(manager->delayTimeInterval(), 0.2);
    ASSERT_TRUE(spinUntilTimersDue(500ms));
    ASSERT_TRUE(spinUntilQueuedWorkRan());
    EXPECT_TRUE(heard.restartsBeforeTheirMarks(3));

    // Each end is followed by the restart's 0, 0, 1.
    const auto records = heard.statusRecords();
    for (std::size_t i = 0; i + 3 < records.size(); ++i) {
        if (records[i].status == Status::RequestEnded) {
            EXPECT_EQ(records[i + 3].status, Status::Connecting);
        }
    }
    const auto spans = heard.spansFromConnectingToRestart();
    ASSERT_EQ(spans.size(), 3u);
    const double delays[] = {0.2, 0.4, 0.4};
    for (std::size_t i = 0; i < spans.size(); ++i)
        EXPECT_GE(spans[i], delays[i] - 0.002) << "end " << i; // the timer's whole milliseconds
    EXPECT_EQ(streamRequests(), 4);
}

TEST_F(LiveStreamManagerTest, AStreamOfGarbageIsNotReopenedInAStorm)
{
    // The timings in force: at once, then after 1 s, then 2 s later, then 4 s.
    addLiveFault(*sim, {{"garbage", true}});
    MarkedStatuses heard(Status::StreamError, {});
    auto manager = makeManager(kH264);
    manager->setDelegate(&heard);
    manager->start();
    const auto errors = [&] {
        const auto statuses = heard.statuses();
        return std::count(statuses.begin(), statuses.end(), int(Status::StreamError));
    };
    ASSERT_TRUE(spinUntil([&] { return errors() >= 5; }, 30s));
    manager->stop();
    const auto spans = heard.spansFromConnectingToRestart();
    ASSERT_GE(spans.size(), 4u);
    const double delays[] = {0, 1, 2, 4};
    for (std::size_t i = 0; i < std::size(delays); ++i)
        EXPECT_GE(spans[i], delays[i] - 0.002) << "restart " << i;
    EXPECT_EQ(streamRequests(), 5);
    EXPECT_EQ(heard.pictureCount(), 0u);
}

TEST_F(LiveStreamManagerTest, StreamErrorRestartsBackOffUntilAPictureIsDecoded)
{
    KLMediaTimings timings;
    timings.liveErrorRestartDelayFirst = 0.3;
    timings.liveErrorRestartDelayMax = 1.2;
    KLMediaTimings::setCurrent(timings);
    // Four connections of garbage, one that shows a second of pictures
    // before its error, one more of garbage, then a good stream.
    addLiveFault(*sim, {{"garbage", true}, {"times", 4}});
    addLiveFault(*sim, {{"bad_length_after", 25}, {"times", 1}});
    addLiveFault(*sim, {{"garbage", true}, {"times", 1}});
    // Doubling up to the maximum: at once, 0.3, 0.6, 1.2 (not 2.4). The
    // pictures of the fifth connection start the back-off again: the fifth
    // error restarts at once if its pictures were decoded before it came, and
    // then the sixth waits the first delay; if they were decoded after it,
    // the fifth waits the maximum and the sixth restarts at once. Either way
    // the sixth waits less than the 1.2 s it would wait without them. Each
    // mark lies between the delay and the next one it could wrongly have been.
    MarkedStatuses heard(Status::StreamError, {150ms, 450ms, 900ms, 1800ms, 1800ms, 600ms});
    auto manager = makeManager(kH264);
    manager->setDelegate(&heard);
    manager->start();
    ASSERT_TRUE(spinUntil([&] { return heard.pictureCount() >= 30 && streamRequests() == 7; }, 20s));
    manager->stop();
    ASSERT_TRUE(spinUntilTimersDue(1800ms));
    ASSERT_TRUE(spinUntilQueuedWorkRan());
    EXPECT_TRUE(heard.restartsBeforeTheirMarks(6));

    // Each error is reported before the restart that answers it.
    const auto spans = heard.spansFromConnectingToRestart();
    ASSERT_EQ(spans.size(), 6u);
    const double delays[] = {0, 0.3, 0.6, 1.2};
    for (std::size_t i = 0; i < std::size(delays); ++i)
        EXPECT_GE(spans[i], delays[i] - 0.002) << "error " << i;
}

TEST_F(LiveStreamManagerTest, StopWithinTheDelayPreventsTheReconnection)
{
    KLMediaTimings timings;
    timings.liveReconnectDelayFirst = 0.3;
    KLMediaTimings::setCurrent(timings);
    addLiveFault(*sim, {{"end_after", 0}, {"times", 1}});
    auto manager = makeManager(kH264);
    manager->start();
    ASSERT_TRUE(spinUntil([&] { return tile.sawStatus(Status::RequestEnded); }));
    manager->stop();
    // Past the time the withdrawn reconnection was due.
    ASSERT_TRUE(spinUntilTimersDue(600ms));
    ASSERT_TRUE(spinUntilQueuedWorkRan());
    EXPECT_EQ(tile.statuses(), (std::vector<int>{0, 1, 5, 0}));
    EXPECT_EQ(streamRequests(), 1);

    // A start afterwards connects at once.
    manager->start();
    EXPECT_TRUE(spinUntil([&] { return tile.sawStatus(Status::FirstDataReceived); }, 2s));
}

TEST_F(LiveStreamManagerTest, NothingIsDeliveredAfterStopOrDestruction)
{
    addLiveFault(*sim, {{"unpaced", true}});
    auto manager = makeManager(kH264);
    manager->start();
    ASSERT_TRUE(spinUntil([&] { return tile.pictureCount() >= 20; }));
    manager->stop();
    const std::size_t pictures = tile.pictureCount();
    ASSERT_TRUE(spinUntilQueuedWorkRan());
    EXPECT_EQ(tile.pictureCount(), pictures);
    EXPECT_EQ(tile.statuses().back(), 0);

    // Destroyed while its queued results wait for the main thread.
    StreamRecorder gone;
    auto second = std::make_unique<KLLiveStreamManager>(serverFor(*sim), nullptr, kH264, false, 1);
    second->setDelegate(&gone);
    second->start();
    ASSERT_TRUE(spinUntil([&] { return gone.pictureCount() >= 5; }));
    second.reset();
    const std::size_t atDestruction = gone.eventCount();
    ASSERT_TRUE(spinUntilQueuedWorkRan());
    EXPECT_EQ(gone.eventCount(), atDestruction);
}

TEST_F(LiveStreamManagerTest, AudioSwitchedOnHoldsForTheNextStartAndReopensARunningStream)
{
    const auto lastQuery = [&] {
        std::string query;
        for (const auto &record : sim->requests())
            if (record.value("path", "") == "/cgi-bin/getstream.cgi")
                query = record.value("query", "");
        return query;
    };
    {
        // Switched on before the first start: the start asks for audio.
        auto early = makeManager(kH264, false);
        early->EnableAudio(true);
        early->start();
        ASSERT_TRUE(spinUntil([&] { return tile.audioCount() >= 3; }));
        EXPECT_NE(lastQuery().find("audio=1"), std::string::npos);
    }

    // Switched on while a stream without audio runs: it is opened again with
    // audio, quietly (no 0 that would clear the tile's picture, no 1).
    StreamRecorder running;
    KLLiveStreamManager manager(serverFor(*sim), nullptr, kH264, false, 1);
    manager.setDelegate(&running);
    manager.start();
    ASSERT_TRUE(spinUntil([&] { return running.pictureCount() >= 3; }));
    EXPECT_EQ(running.audioCount(), 0u);
    EXPECT_NE(lastQuery().find("audio=0"), std::string::npos);
    const std::size_t statusesBefore = running.statuses().size();
    manager.EnableAudio(true);
    EXPECT_TRUE(manager.isAudioAvailable());
    ASSERT_TRUE(spinUntil([&] { return running.audioCount() >= 3; }));
    EXPECT_NE(lastQuery().find("audio=1"), std::string::npos);
    const auto statuses = running.statuses();
    EXPECT_EQ(std::vector<int>(statuses.begin() + long(statusesBefore), statuses.end()), (std::vector<int>{2}));
}

TEST_F(LiveStreamManagerTest, AudioSwitchedOffStopsWithTheNextFrame)
{
    auto manager = makeManager(kH264, true);
    manager->start();
    ASSERT_TRUE(spinUntil([&] { return tile.audioCount() >= 5; }));
    manager->EnableAudio(false);
    // What was queued for decoding before the switch drains: more pictures
    // come than the decoder's queue holds.
    const std::size_t atSwitch = tile.pictureCount();
    ASSERT_TRUE(spinUntil([&] { return tile.pictureCount() > atSwitch + DecoderWrapper::kMaxQueuedFrames; }));
    const std::size_t audio = tile.audioCount();
    const std::size_t pictures = tile.pictureCount();
    // Pictures keep coming while the audio stays silent.
    EXPECT_TRUE(spinUntil([&] { return tile.pictureCount() >= pictures + 3; }));
    EXPECT_EQ(tile.audioCount(), audio);
}

// A tile whose painting takes longer than a frame interval.
class SlowTile : public StreamRecorder {
public:
    void decodedFrameImage(const QImage &image, const ImageInfo &info) override
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(30);
        while (std::chrono::steady_clock::now() < end) {
        }
        StreamRecorder::decodedFrameImage(image, info);
    }
};

TEST_F(LiveStreamManagerTest, ASlowTileGetsTheNewestPicturesAndTheRestAreCountedAsDropped)
{
    addLiveFault(*sim, {{"unpaced", true}});
    SlowTile slow;
    auto manager = std::make_unique<KLLiveStreamManager>(serverFor(*sim), nullptr, kH264, false, 1);
    manager->setDelegate(&slow);
    manager->start();
    ASSERT_TRUE(spinUntil([&] { return slow.pictureCount() >= 20; }, 30s));
    manager->stop();
    const auto pictures = slow.pictures();
    // Never an older picture after a newer one, and the pictures skipped
    // while the tile painted are counted, not queued.
    for (std::size_t i = 1; i < pictures.size(); ++i)
        EXPECT_GT(pictures[i].info.llTime, pictures[i - 1].info.llTime) << "picture " << i;
    EXPECT_GT(manager->droppedPictureCount(), 0u);
}

// Every pixel word of an RGB32 picture carries 0xff in its top byte, as
// QPainter expects of the format.
bool opaqueWords(const QImage &picture)
{
    for (int y = 0; y < picture.height(); ++y) {
        const auto *row = reinterpret_cast<const quint32 *>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            if ((row[x] >> 24) != 0xff)
                return false;
    }
    return true;
}

TEST_F(LiveStreamManagerTest, OutputSizeGivesThatSizeAndEmptyGivesFullSizeAgain)
{
    const QSize full(kLiveWidth, kLiveHeight);
    // The codecs' converter and the platform's JPEG decoder scale alike.
    for (const LiveChannel channel : {kH264, kJpeg, kMxPEG}) {
        SCOPED_TRACE(channel);
        StreamRecorder recorder;
        auto manager = std::make_unique<KLLiveStreamManager>(serverFor(*sim), nullptr, channel, false, 1);
        manager->setDelegate(&recorder);
        // Asked before the start, then changed twice while streaming.
        const QSize steps[] = {QSize(88, 72), QSize(), QSize(61, 33)};
        manager->setOutputSize(steps[0]);
        manager->start();
        std::size_t seen = 0;
        for (const QSize &step : steps) {
            if (&step != &steps[0])
                manager->setOutputSize(step);
            const QSize expected = step.isEmpty() ? full : step;
            // Pictures decoded before the change may still be on their way;
            // from the first of the new size on, every picture has it.
            ASSERT_TRUE(spinUntil([&] {
                const auto pictures = recorder.pictures();
                return pictures.size() > seen && pictures.back().image.size() == expected;
            }));
            const std::size_t from = recorder.pictureCount() - 1;
            ASSERT_TRUE(spinUntil([&] { return recorder.pictureCount() >= from + 5; }));
            const auto pictures = recorder.pictures();
            for (std::size_t i = from; i < pictures.size(); ++i) {
                EXPECT_EQ(pictures[i].image.size(), expected) << "picture " << i;
                EXPECT_EQ(pictures[i].image.format(), QImage::Format_RGB32);
                // The frame's own size stays in its information.
                EXPECT_EQ(QSize(int(pictures[i].info.dwWidth), int(pictures[i].info.dwHeight)), full);
            }
            EXPECT_TRUE(opaqueWords(pictures.back().image));
            seen = pictures.size();
        }
        manager->stop();
    }
}

} // namespace
} // namespace wp::test
