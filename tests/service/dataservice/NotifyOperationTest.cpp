// The long poll: reading its lines, ending once, and spacing reconnects.
#include "ServiceTestSupport.h"

#include "LogCapture.h"
#include "EventLoop.h"
#include "NvrSim.h"

#include "service/operation/KLGetNotifyOperation.h"
#include "service/operation/KLNotifyBackoff.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <optional>
#include <thread>

namespace {

using wp::test::ReportRecorder;
using wp::test::serverWithChannels;

TEST(NotifyChunk, ActsOnEachValueOncePerChunk)
{
    wp::test::ShortTimings timings; // status refreshes at most every 0.05 s
    struct Case {
        const char *name;
        QByteArray chunk;
        std::optional<double> lastQueryAgo; // seconds; none: no event-log query yet
        double loginAgo;
        QStringList reports;
    };
    const std::vector<Case> cases{
        {"1, 1, 1", "1\n1\n1\n", 10.0, 60.0, {"notifyStatus"}},
        {"2 then 1", "2\n1\n", 10.0, 60.0, {"notifyAll", "notifyStatus"}},
        {"1, 2, 1 acts on each change of value", "1\n2\n1\n", 10.0, 60.0,
         {"notifyStatus", "notifyAll", "notifyStatus"}},
        {"keep-alives only", "0\n0\n", 10.0, 60.0, {}},
        {"unreadable lines", "abc\n\n  \n", 10.0, 60.0, {}},
        {"padded values", " 2\t\n", 10.0, 60.0, {"notifyAll"}},
        {"1 soon after an event-log query: later", "1\n", 0.0, 60.0, {"notifyStatusLater"}},
        {"1 before any query, old login", "1\n", std::nullopt, 60.0, {"notifyStatus"}},
        {"1 before any query, fresh login: later", "1\n", std::nullopt, 0.0, {"notifyStatusLater"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto server = serverWithChannels(1);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        server->setMLoginTime(now.addMSecs(qint64(-c.loginAgo * 1000)));
        if (c.lastQueryAgo)
            server->setMLastQueryLogTime(now.addMSecs(qint64(-*c.lastQueryAgo * 1000)));
        ReportRecorder recorder;
        const auto poll = std::make_shared<KLGetNotifyOperation>(server);
        poll->setDelegate(&recorder);
        poll->didReceiveData(c.chunk);
        EXPECT_EQ(recorder.reports(), c.reports);
        if (!c.lastQueryAgo) {
            EXPECT_TRUE(server->mLastQueryLogTime().isNull()) << "the first query still asks for every record";
        }
    }
}

TEST(NotifyBackoff, GrowsOnEmptyEndsAndClearsOnData)
{
    wp::test::ShortTimings timings; // first step 0.2 s, limit 1 s
    KLNotifyBackoff backoff;
    EXPECT_EQ(backoff.delay(), 0.0);
    QList<double> delays;
    for (int i = 0; i < 5; ++i) {
        backoff.pollEnded(false);
        delays << backoff.delay();
    }
    EXPECT_EQ(delays, QList<double>({0.2, 0.4, 0.8, 1.0, 1.0}));
    backoff.pollEnded(true);
    EXPECT_EQ(backoff.delay(), 0.0);
}

class NotifyPollTest : public ::testing::Test {
protected:
    // Runs the poll's start() on a thread of its own, as its queue would.
    void startPoll(const std::shared_ptr<KLGetNotifyOperation> &poll)
    {
        mPoll = poll;
        mPollThread = std::thread([poll] { poll->start(); });
    }
    void TearDown() override
    {
        // A poll a failed assertion left waiting would block the join.
        if (mPoll)
            mPoll->cancel();
        if (mPollThread.joinable())
            mPollThread.join();
    }

    wp::test::ShortTimings mTimings;
    wp::test::NvrSim mSim;
    std::shared_ptr<KLGetNotifyOperation> mPoll;
    std::thread mPollThread;
};

TEST_F(NotifyPollTest, CancelsFromTwoThreadsAskForOneSuccessor)
{
    ReportRecorder recorder;
    const auto server = std::make_shared<KLNVRServer>(QStringLiteral("127.0.0.1"), mSim.httpPort(), false);
    server->setUserName(QStringLiteral("admin"), QStringLiteral("admin-pass"));
    const auto livePoll = std::make_shared<KLGetNotifyOperation>(server);
    livePoll->setDelegate(&recorder);
    startPoll(livePoll);
    ASSERT_TRUE(wp::test::waitForOpenPolls(mSim, 1));
    EXPECT_TRUE(server->mNotifyalive());

    std::thread first([&] { livePoll->cancel(); });
    std::thread second([&] { livePoll->cancel(); });
    first.join();
    second.join();
    mPollThread.join();
    EXPECT_EQ(recorder.reports(), QStringList({"notifyAll", "awakeNotifyCGIOfNVR"}));
    EXPECT_TRUE(livePoll->isFinished());
    EXPECT_FALSE(server->mNotifyalive());
}

TEST_F(NotifyPollTest, EndsByServerSilenceOrClose)
{
    struct Case {
        const char *name;
        double silenceLimit;
        bool closeByServer;
        QStringList reports;
    };
    const std::vector<Case> cases{
        {"silence", 0.3, false, {"notifyAll", "awakeNotifyCGIOfNVR"}},
        {"normal close", 30.0, true, {"awakeNotifyCGIOfNVR"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        wp::KLTimings timings = wp::KLTimings::current();
        timings.notifySilenceLimit = c.silenceLimit;
        wp::KLTimings::setCurrent(timings);
        // The previous case's poll has hung up: the count below is this poll's.
        ASSERT_TRUE(wp::test::waitForOpenPolls(mSim, 0));
        wp::test::LogCapture log;
        ReportRecorder recorder;
        const auto server = std::make_shared<KLNVRServer>(QStringLiteral("127.0.0.1"), mSim.httpPort(), false);
        server->setUserName(QStringLiteral("admin"), QStringLiteral("admin-pass"));
        const auto poll = std::make_shared<KLGetNotifyOperation>(server);
        poll->setDelegate(&recorder);
        startPoll(poll);
        // A silent poll may be given up before it could be seen open: only
        // the close needs it open first.
        if (c.closeByServer) {
            ASSERT_TRUE(wp::test::waitForOpenPolls(mSim, 1));
            mSim.control("/sim/notify/close");
        }
        ASSERT_TRUE(wp::test::spinUntil([&] { return poll->isFinished(); }));
        mPollThread.join();
        EXPECT_EQ(recorder.reports(), c.reports);
        EXPECT_EQ(log.count(QStringLiteral("cancel, ERROR:notify no repsond")), c.closeByServer ? 0 : 1);
    }
}

TEST_F(NotifyPollTest, ServerDownRefreshesAndBacksOff)
{
    const int deadPort = [] {
        wp::test::NvrSim gone;
        return gone.httpPort();
    }();
    ReportRecorder recorder;
    const auto backoff = std::make_shared<KLNotifyBackoff>();
    const auto server = std::make_shared<KLNVRServer>(QStringLiteral("127.0.0.1"), deadPort, false);
    server->setUserName(QStringLiteral("admin"), QStringLiteral("admin-pass"));
    const auto poll = std::make_shared<KLGetNotifyOperation>(server, backoff);
    poll->setDelegate(&recorder);
    startPoll(poll);
    // The failure arrives on the main thread, which the loop turns here.
    ASSERT_TRUE(wp::test::spinUntil([&] { return poll->isFinished(); }));
    EXPECT_EQ(recorder.reports(), QStringList({"notifyAll", "awakeNotifyCGIOfNVR"}));
    EXPECT_EQ(poll->mError().domain, KLHttpRequestErrorDomain);
    EXPECT_GT(backoff->delay(), 0.0);
}

// A poll answered with an error status brought no news, whatever its page
// says: it ends as a failed poll does, with a full refresh, and the next poll
// waits, so a server that keeps answering so is not polled in a tight loop.
TEST_F(NotifyPollTest, AnErrorReplyIsNoNewsRefreshesAndBacksOff)
{
    mSim.addFault({{"path", "/cgi-bin/notify.cgi"}, {"status", 503}, {"body", "text"}, {"text", "1\n503\n"}});
    ReportRecorder recorder;
    const auto backoff = std::make_shared<KLNotifyBackoff>();
    const auto server = std::make_shared<KLNVRServer>(QStringLiteral("127.0.0.1"), mSim.httpPort(), false);
    server->setUserName(QStringLiteral("admin"), QStringLiteral("admin-pass"));
    server->setMLastQueryLogTime(QDateTime::currentDateTimeUtc().addSecs(-60));
    const auto poll = std::make_shared<KLGetNotifyOperation>(server, backoff);
    poll->setDelegate(&recorder);
    startPoll(poll);
    ASSERT_TRUE(wp::test::spinUntil([&] { return poll->isFinished(); }));
    EXPECT_EQ(recorder.reports(), QStringList({"notifyAll", "awakeNotifyCGIOfNVR"}));
    EXPECT_EQ(poll->mError().domain, KLHttpStatusErrorDomain);
    EXPECT_EQ(poll->mError().code, 503);
    EXPECT_GT(backoff->delay(), 0.0);
}

} // namespace
