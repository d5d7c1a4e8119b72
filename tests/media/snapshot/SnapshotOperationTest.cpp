/*
 * Runs KLPlaybackSnapshotOpration against the playback simulator. It checks how the operation
 * reads a command reply, how it tells its delegate through an OperationQueue whether the server
 * took the command, and how an armed media command writes one picture. The fixture first opens a
 * range session and waits for its open, so each command can carry that session's id. The
 * OperationRecorder collects what the operations report.
 */
#include "EventLoop.h"
#include "MediaPlaybackTestSupport.h"
#include "ThumbnailCacheSim.h"

#include "service/core/MainThread.h"
#include "service/operation/OperationQueue.h"
#include "media/playback/KLPlaybackSessionControlManager.h"
#include "service/records/KLNVRServer.h"
#include "media/snapshot/KLPlaybackSnapshotOpration.h"
#include "media/snapshot/KLPlaybackSnapshotOprationDelegate.h"
#include "media/snapshot/PlaybackThumbnailFile.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;
using wp::test::recordingTime;

namespace {

// Success needs a 0 on the second line. The first line's word does not matter ("open" passes),
// CRLF endings are accepted, and a missing second line or one that is not a number fails.
TEST(KLPlaybackSnapshotOpration, SeekSucceedsOnlyWithCodeZeroOnTheSecondLine)
{
    const struct {
        const char *reply;
        bool success;
    } cases[] = {
        {"seek\n0\n", true},      {"open\n0\nS1\n", true}, {"seek\r\n0\r\n", true}, {"seek\n-8\n", false},
        {"seek\n60\n", false},    {"seek", false},         {"seek\n", false},       {"seek\nnot a code\n", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(KLPlaybackSnapshotOpration::isSeekSuccess(QByteArray(c.reply)), c.success) << c.reply;
}

// Gets one seek result per reply that is read and counts each finished snapshot. One recorder is
// shared by every operation in a test, so its results pile up in the order the operations report.
struct OperationRecorder : KLPlaybackSnapshotOprationDelegate {
    std::vector<bool> seekResults;
    int snapshots = 0;
    void notifyStartRecieveFrame() override {}
    void notifySeekResult(bool success) override { seekResults.push_back(success); }
    void notifyGetSnapshotFinished() override { ++snapshots; }
};

class SnapshotOperationSim : public wp::test::ThumbnailCacheSim {
protected:
    void SetUp() override
    {
        ThumbnailCacheSim::SetUp();
        // The base SetUp's cache-folder check failed, so no session is opened.
        if (HasFatalFailure())
            return;
        session.setWindow_delegate(&window);
        session.openSession();
        // The wait makes sure getSessionID has a value before withSession puts it into a query.
        ASSERT_TRUE(wp::test::spinUntil([&] { return window.has("open"); }, 20s));
    }
    void TearDown() override
    {
        // The delegate is cleared before the close, so the window recorder hears nothing during
        // teardown.
        session.setWindow_delegate(nullptr);
        session.close();
        wp::test::spinUntil([&] { return !session.isSessionOpened(); }, 10s);
    }
    std::shared_ptr<KLPlaybackSnapshotOpration> command(const QString &query)
    {
        auto operation = std::make_shared<KLPlaybackSnapshotOpration>(server);
        operation->setCgiParams(query);
        operation->setCallback(recorder);
        return operation;
    }
    QString withSession(const char *query) const
    {
        // %1 becomes the range session's id.
        return QString::fromLatin1(query).arg(session.getSessionID());
    }

    wp::test::SessionRecorder window;
    KLPlaybackSessionControlManager session{server, 0, recordingTime(0), recordingTime(600), false};
    std::shared_ptr<OperationRecorder> recorder = std::make_shared<OperationRecorder>();
    // The order of seekResults checked below depends on this queue finishing its operations in the
    // order they were added.
    wp::OperationQueue queue{QStringLiteral("thumbnail commands"), 1};
};

// Both seek times are formatted in local time. 120 s lies inside the session's 0–600 s range and
// 7200 s lies outside it, and the last seek names a session that does not exist.
TEST_F(SnapshotOperationSim, ReportsWhetherTheServerTookEachCommand)
{
    const QString seekInside = recordingTime(120).toLocalTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    const QString seekOutside = recordingTime(7200).toLocalTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    queue.addOperation(command(withSession("cmd=play&session=%1")));
    queue.addOperation(command(withSession("cmd=seek&session=%1&seek_time=") + seekInside));
    queue.addOperation(command(withSession("cmd=seek&session=%1&seek_time=") + seekOutside));
    queue.addOperation(command(QStringLiteral("cmd=seek&session=no-such-session&seek_time=") + seekInside));
    ASSERT_TRUE(wp::test::spinUntil([&] { return recorder->seekResults.size() == 4; }, 20s));
    EXPECT_EQ(recorder->seekResults, (std::vector<bool>{true, true, false, false}));
}

TEST_F(SnapshotOperationSim, EmptyReplyOrNoQueryReportsNothing)
{
    wp::test::addReplyFault(sim, {{"cmd", "play"}, {"reply", "empty"}});
    auto empty = command(withSession("cmd=play&session=%1"));
    auto noQuery = command(QString());
    queue.addOperation(empty);
    queue.addOperation(noQuery);
    ASSERT_TRUE(wp::test::spinUntil([&] { return empty->isFinished() && noQuery->isFinished(); }, 20s));
    // Drained so that any report queued to the main thread arrives before the check.
    wp::MainThread::drain();
    EXPECT_TRUE(recorder->seekResults.empty());
}

TEST_F(SnapshotOperationSim, ArmedMediaCommandWritesTheNextPicture)
{
    auto play = command(withSession("cmd=play&session=%1"));
    queue.addOperation(play);
    ASSERT_TRUE(wp::test::spinUntil([&] { return recorder->seekResults.size() == 1; }, 20s));
    ASSERT_TRUE(recorder->seekResults[0]);

    wp::OperationQueue media(QStringLiteral("thumbnail media"), 1);
    auto get = command(withSession("cmd=get&session=%1"));
    // The picture goes under the given name in the thumbnail folder; the get is cancelled at the
    // end of the test.
    get->enableImageParser(true);
    get->setSnapshoImageName(QStringLiteral("tb-command-level"));
    media.addOperation(get);
    ASSERT_TRUE(wp::test::spinUntil([&] { return recorder->snapshots == 1; }, 20s));
    const QImage picture(PlaybackThumbnailFile::path(QStringLiteral("tb-command-level")), "PNG");
    EXPECT_EQ(picture.size(), QSize(320, 180));
    // Disarmed after one picture.
    wp::test::spinFor(500ms);
    EXPECT_EQ(recorder->snapshots, 1);
    get->cancel();
}

} // namespace
