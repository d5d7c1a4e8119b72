/*
 * Tests wp::DelayedCalls. Calls are scheduled under an owner pointer with a delay in seconds, and
 * they run later while wp::test::spinUntil or spinFor drives the loop. The tests check that calls
 * run in order of delay, that a cancelled call never runs, that cancelAll drops only one owner's
 * calls, that a running call may cancel or schedule others, and that destroying the object
 * withdraws pending calls.
 */
#include "operation/DelayedCalls.h"

#include "EventLoop.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace std::chrono_literals;

TEST(DelayedCallsTest, CallsRunInTimeOrderAndCancelledOnesNever)
{
    wp::DelayedCalls calls;
    std::vector<int> ran;
    int ownerA = 0;
    int ownerB = 0;
    // Scheduled out of time order, with 0.06 s first and 0.01 s later, so the expected 1, 2, 3
    // shows that delay alone decides the order.
    calls.schedule(&ownerA, 0.06, [&] { ran.push_back(3); });
    const auto cancelled = calls.schedule(&ownerA, 0.02, [&] { ran.push_back(99); });
    calls.schedule(&ownerB, 0.01, [&] { ran.push_back(1); });
    calls.schedule(&ownerB, 0.03, [&] { ran.push_back(2); });
    calls.cancel(cancelled);
    calls.cancel(cancelled); // twice is harmless

    EXPECT_TRUE(wp::test::spinUntil([&] { return ran.size() == 3; }));
    // The extra 50 ms outlasts the cancelled call's 0.02 s delay, so a 99 in ran would show up
    // here.
    wp::test::spinFor(50ms);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(calls.pendingCount(), 0);
}

TEST(DelayedCallsTest, CancelAllWithdrawsOnlyThatOwnersCalls)
{
    wp::DelayedCalls calls;
    std::vector<int> ran;
    int ownerA = 0;
    int ownerB = 0;
    calls.schedule(&ownerA, 0.01, [&] { ran.push_back(1); });
    calls.schedule(&ownerB, 0.01, [&] { ran.push_back(2); });
    calls.schedule(&ownerA, 0.02, [&] { ran.push_back(3); });
    calls.cancelAll(&ownerA);
    // Both of ownerA's calls are withdrawn whatever their delays; only ownerB's single call stays
    // pending.
    EXPECT_EQ(calls.pendingCount(), 1);

    EXPECT_TRUE(wp::test::spinUntil([&] { return !ran.empty(); }));
    wp::test::spinFor(50ms);
    EXPECT_EQ(ran, (std::vector<int>{2}));
}

TEST(DelayedCallsTest, ACallMayScheduleAndCancelOthers)
{
    wp::DelayedCalls calls;
    std::vector<int> ran;
    int owner = 0;
    const auto victim = calls.schedule(&owner, 0.05, [&] { ran.push_back(99); });
    calls.schedule(&owner, 0.01, [&] {
        ran.push_back(1);
        calls.cancel(victim);
        calls.schedule(&owner, 0.0, [&] { ran.push_back(2); });
    });
    EXPECT_TRUE(wp::test::spinUntil([&] { return ran.size() == 2; }));
    // 80 ms outlasts the victim's 0.05 s delay, so its 99 would appear if the cancel made inside a
    // running call had no effect.
    wp::test::spinFor(80ms);
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

TEST(DelayedCallsTest, DestructionWithdrawsPendingCalls)
{
    bool ran = false;
    {
        wp::DelayedCalls calls;
        int owner = 0;
        // The object is destroyed long before the 0.01 s delay ends; the 50 ms wait after the
        // block shows the call never ran.
        calls.schedule(&owner, 0.01, [&] { ran = true; });
    }
    wp::test::spinFor(50ms);
    EXPECT_FALSE(ran);
}

} // namespace
