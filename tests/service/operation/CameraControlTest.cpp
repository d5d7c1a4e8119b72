/*
 * Tests the operations behind camera pages and manual recording, and the sequence that orders
 * commands across threads. KLOpenURLWithSidOperation is started on a worker thread, but the URL
 * opener must see the call on the main thread. CapturingOpener records both the URLs it gets and
 * whether every call came on the main thread. KLMRecordingControlOperation ends at once when no
 * answer comes back. After an answer, it reports a status read only after a shortened delay.
 * KLCommandSequence gives out places in order, and each Turn waits for its place, whatever order
 * the threads arrive in.
 */
#include "service/dataservice/KLURLOpener.h"
#include "service/operation/KLCommandSequence.h"
#include "service/operation/KLMRecordingControlOperation.h"
#include "service/operation/KLOpenURLWithSidOperation.h"
#include "service/records/GuardedProperty.h"

#include "EventLoop.h"
#include "RecordingsTestSupport.h"

#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using namespace wp::test;

// Keeps the URLs it is asked to open, and whether that happened on the main thread.
class CapturingOpener : public KLURLOpener {
public:
    void openURL(const QUrl &url) override
    {
        std::lock_guard guard(mLock);
        mUrls << url.toString();
        // Starts true and stays true only while every call so far came on the main thread; a
        // single call elsewhere clears it for good.
        mOnMainThread = mOnMainThread && wp::MainThread::isCurrent();
    }
    QStringList urls() const
    {
        std::lock_guard guard(mLock);
        // The copy is taken under the lock, so callers on other threads never share the list the
        // opener keeps adding to.
        return kl_record::ownCopy(mUrls);
    }
    bool onMainThread() const
    {
        std::lock_guard guard(mLock);
        return mOnMainThread;
    }

private:
    mutable std::mutex mLock;
    QStringList mUrls;
    bool mOnMainThread = true;
};

class OpenerInstalled {
public:
    // The member initializer below has already made the opener by the time the constructor body
    // runs, so setShared never gets null.
    OpenerInstalled() { KLURLOpener::setShared(opener); }
    ~OpenerInstalled() { KLURLOpener::setShared(nullptr); }
    // Copying is deleted so the shared opener is cleared exactly once, by the one owner.
    OpenerInstalled(const OpenerInstalled &) = delete;
    OpenerInstalled &operator=(const OpenerInstalled &) = delete;
    const std::shared_ptr<CapturingOpener> opener = std::make_shared<CapturingOpener>();
};

// A server of the older family, whose session id is whatever it holds.
std::shared_ptr<KLNVRServer> olderServer(const QString &sid)
{
    auto server = serverWithCameras(4);
    // Setting any version selects the path that uses the stored id as it is, without a login.
    server->setMSystemVersion(QStringLiteral("4.2.1"));
    server->setMSid(sid);
    return server;
}

TEST(OpenURLWithSid, OpensThePageWithTheServersSessionIdOnTheMainThread)
{
    OpenerInstalled installed;
    const QString page = QStringLiteral("cameraSettings.html?#ua=activeX&action=edit&channel=3");
    auto withSid = std::make_shared<KLOpenURLWithSidOperation>(olderServer(QStringLiteral("S1d-42")), page);
    // The operation is started and joined on a worker thread; the URL is opened only once the main
    // loop runs inside spinUntil.
    std::thread worker([&] { withSid->start(); });
    worker.join();
    ASSERT_TRUE(spinUntil([&] { return !installed.opener->urls().isEmpty(); }));
    EXPECT_EQ(installed.opener->urls(),
              QStringList{QStringLiteral("http://127.0.0.1:1/cgi-bin/") + page + QStringLiteral("&sid=S1d-42")});
    EXPECT_TRUE(installed.opener->onMainThread());
    EXPECT_TRUE(withSid->isFinished());
    EXPECT_TRUE(withSid->mError().isNull());

    auto withoutSid = std::make_shared<KLOpenURLWithSidOperation>(olderServer(QString()), page);
    withoutSid->start();
    wp::MainThread::drain();
    // With a null session id the operation cancels with code 4, and drain() confirms no open call
    // was queued for later.
    EXPECT_EQ(withoutSid->mError().code, 4);
    EXPECT_EQ(installed.opener->urls().size(), 1);
}

// An answered command asks for the status read a little later, naming its
// channel; one without an answer ends at once, as no read follows it.
TEST(ManualRecording, QueryAndStatusReadALittleLater)
{
    const ShortMrecDelay delay(0.3);
    RecordingReports reports;
    // Records channel 4, act 1; the query is built from these arguments only, as the second
    // operation with 0, 0 shows.
    auto start = std::make_shared<KLMRecordingControlOperation>(serverWithCameras(5), 4, 1);
    start->setDelegate(&reports);
    EXPECT_EQ(start->cgiParams(), QStringLiteral("ch=4&act=1"));
    EXPECT_EQ(KLMRecordingControlOperation(serverWithCameras(1), 0, 0).cgiParams(), QStringLiteral("ch=0&act=0"));

    // An empty reply cancels and reports the end at once, because no status read follows it.
    EXPECT_EQ(start->handleReply(QByteArray()), KLReplyOutcome::Cancel);
    EXPECT_EQ(reports.reports(), QStringList{QStringLiteral("ended ch4")});
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(start->handleReply("OK\n"), KLReplyOutcome::Finish);
    ASSERT_TRUE(spinUntil([&] { return reports.reports().size() == 2; }));
    // 280 ms instead of 300 ms leaves slack for timer granularity while still proving the delay
    // was waited out.
    EXPECT_GE(clock.elapsed(), 280);
    // Timers fire in the order of their deadlines: a second report, set up with
    // the first, would come before one set now for the same delay.
    bool later = false;
    QTimer::singleShot(std::chrono::milliseconds(300), Qt::PreciseTimer, [&] { later = true; });
    ASSERT_TRUE(spinUntil([&] { return later; }));
    // Exactly two reports: the status read follows only the answered reply, and it comes after the
    // first report.
    EXPECT_EQ(reports.reports(), (QStringList{QStringLiteral("ended ch4"), QStringLiteral("status read after ch4")}));
}

TEST(CommandSequence, TurnsFollowThePlacesWhateverOrderTheThreadsCome)
{
    KLCommandSequence sequence;
    constexpr int kCount = 8;
    std::vector<quint64> places;
    for (int i = 0; i < kCount; ++i)
        places.push_back(sequence.take());
    std::mutex lock;
    std::vector<quint64> order;
    std::vector<std::thread> threads;
    // Threads are started in reverse order of their places, so without Turn the later places would
    // tend to record first.
    for (int i = kCount - 1; i >= 0; --i) {
        threads.emplace_back([&, place = places[std::size_t(i)]] {
            // The constructor waits until every earlier place has had its turn; ending the turn
            // when the scope closes lets the next place go.
            const KLCommandSequence::Turn turn(sequence, place);
            std::lock_guard guard(lock);
            order.push_back(place);
        });
    }
    for (auto &thread : threads)
        thread.join();
    EXPECT_EQ(order, places);
}

} // namespace
