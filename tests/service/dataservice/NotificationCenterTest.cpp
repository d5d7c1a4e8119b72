/*
 * Checks that a notification posted from another thread is delivered later on the main thread,
 * only to observers still registered under that name when it runs, while a post made on the main
 * thread is delivered before the call returns.
 */
#include "EventLoop.h"

#include "service/core/MainThread.h"
#include "service/dataservice/KLNotificationCenter.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(NotificationCenter, DeliversOnTheMainThreadToObserversStillRegistered)
{
    KLNotificationCenter center;
    int kept = 0;
    int removed = 0;
    int otherName = 0;
    bool onMainThread = true;
    // Only the addresses of keeper and leaver matter: they tell the observers apart for
    // addObserver and removeObserver.
    int keeper = 0;
    int leaver = 0;
    center.addObserver(&keeper, QStringLiteral("channelNotice2"), [&] {
        ++kept;
        onMainThread = onMainThread && wp::MainThread::isCurrent();
    });
    center.addObserver(&leaver, QStringLiteral("channelNotice2"), [&] { ++removed; });
    center.addObserver(&leaver, QStringLiteral("channelNotice3"), [&] { ++otherName; });

    std::thread poster([&] { center.postNotificationName(QStringLiteral("channelNotice2")); });
    poster.join();
    // Removed after the post, before the main thread ran it.
    center.removeObserver(&leaver);
    // Turns the main loop until the queued delivery has run for keeper.
    wp::test::spinUntil([&] { return kept > 0; }, std::chrono::seconds(5));

    center.postNotificationName(QStringLiteral("channelNotice2")); // on the main thread: at once
    EXPECT_EQ(kept, 2);
    EXPECT_TRUE(onMainThread);
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(otherName, 0);
}

} // namespace
