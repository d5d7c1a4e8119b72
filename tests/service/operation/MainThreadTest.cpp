#include "service/core/MainThread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Work that takes its time on the main thread, as a heavy hand-over would.
void busyFor(std::chrono::microseconds span)
{
    const auto end = Clock::now() + span;
    while (Clock::now() < end) {
    }
}

TEST(MainThreadTest, ABurstOfPostsLetsTimersRunBetweenSlicesAndKeepsItsOrder)
{
    constexpr int kPosts = 120;
    std::vector<int> order;   // -1: a timer turn, else the post's number
    QEventLoop loop;
    // Posted from another thread all at once, as decoding threads do.
    std::thread poster([&] {
        for (int i = 0; i < kPosts; ++i)
            wp::MainThread::post([&, i] {
                busyFor(std::chrono::milliseconds(1));
                order.push_back(i);
                if (i == kPosts - 1)
                    loop.quit();
            });
    });
    poster.join();
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { order.push_back(-1); });
    timer.start(0);
    QTimer::singleShot(std::chrono::seconds(20), &loop, &QEventLoop::quit);
    loop.exec();
    timer.stop();

    std::vector<int> posts;
    int run = 0;
    int longestRun = 0;
    int timerTurnsWhileWaiting = 0;
    for (const int entry : order) {
        if (entry < 0) {
            run = 0;
            if (!posts.empty() && int(posts.size()) < kPosts)
                ++timerTurnsWhileWaiting;
            continue;
        }
        posts.push_back(entry);
        longestRun = std::max(longestRun, ++run);
    }
    ASSERT_EQ(int(posts.size()), kPosts);
    for (int i = 0; i < kPosts; ++i)
        EXPECT_EQ(posts[std::size_t(i)], i);
    // Each post takes at least 1 ms, so a slice of a few milliseconds holds
    // only a handful; the timer gets its turn between the slices.
    EXPECT_LE(longestRun, 5);
    EXPECT_GE(timerTurnsWhileWaiting, kPosts / 5 - 1);
}

TEST(MainThreadTest, DrainRunsEverythingPostedAtOnce)
{
    std::vector<int> ran;
    for (int i = 0; i < 50; ++i)
        wp::MainThread::post([&, i] {
            busyFor(std::chrono::microseconds(200));
            ran.push_back(i);
        });
    wp::MainThread::drain();
    EXPECT_EQ(ran.size(), 50u);
}

TEST(MainThreadTest, DrainLeavesWhatIsPostedMeanwhileForItsTurn)
{
    // Work that posts more as it runs, as a stream that keeps delivering does.
    int runs = 0;
    bool stop = false;
    std::function<void()> again = [&] {
        ++runs;
        if (!stop)
            wp::MainThread::post(again);
    };
    wp::MainThread::post(again);
    wp::MainThread::drain();
    EXPECT_EQ(runs, 1);
    // The rest runs in the event loop's turns.
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (runs < 3 && Clock::now() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_GE(runs, 3);
    stop = true;
    wp::MainThread::drain();
}

} // namespace
