/*
 * Tests wp::DelayedCalls, which runs callbacks after a delay in seconds on the event loop and
 * files each one under an owner pointer. Each test schedules calls and withdraws some, either by
 * the handle that schedule returns or by owner. It then spins the loop with wp::test::spinUntil
 * until the sentinel kLast has run and checks which callbacks ran and in what order. Because the
 * sentinel is due after every withdrawn call, a test can assert that those calls never ran without
 * waiting a fixed time.
 */
#include "service/operation/DelayedCalls.h"

#include "EventLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Timers of one thread fire in the order of their deadlines, so once a call
// due later than a withdrawn one has run, the withdrawn one has had its chance.
constexpr int kLast = 100;

TEST(DelayedCallsTest, CallsRunInTimeOrderAndCancelledOnesNever)
{
    wp::DelayedCalls calls;
    std::vector<int> ran;
    int ownerA = 0;
    int ownerB = 0;
    calls.schedule(&ownerA, 0.06, [&] { ran.push_back(3); });
    // Due at 0.02 s, between the calls that push 1 and 2, so removing it must leave the order of
    // its neighbours intact.
    const auto cancelled = calls.schedule(&ownerA, 0.02, [&] { ran.push_back(99); });
    calls.schedule(&ownerB, 0.01, [&] { ran.push_back(1); });
    calls.schedule(&ownerB, 0.03, [&] { ran.push_back(2); });
    calls.schedule(&ownerB, 0.08, [&] { ran.push_back(kLast); });
    calls.cancel(cancelled);
    calls.cancel(cancelled); // twice is harmless

    EXPECT_TRUE(wp::test::spinUntil([&] { return !ran.empty() && ran.back() == kLast; }));
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3, kLast}));
    // Calls that ran and calls that were cancelled both leave the pending count.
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
    calls.schedule(&ownerB, 0.05, [&] { ran.push_back(kLast); });
    // Withdraws the calls that push 1 and 3. Owner B's call that pushes 2 is due at the same 0.01
    // s as A's first call and still runs.
    calls.cancelAll(&ownerA);
    EXPECT_EQ(calls.pendingCount(), 2);

    EXPECT_TRUE(wp::test::spinUntil([&] { return !ran.empty() && ran.back() == kLast; }));
    EXPECT_EQ(ran, (std::vector<int>{2, kLast}));
}

TEST(DelayedCallsTest, ACallMayScheduleAndCancelOthers)
{
    wp::DelayedCalls calls;
    std::vector<int> ran;
    int owner = 0;
    const auto victim = calls.schedule(&owner, 0.05, [&] { ran.push_back(99); });
    calls.schedule(&owner, 0.01, [&] {
        ran.push_back(1);
        // Cancelled from inside a running call, well before victim's 0.05 s deadline.
        calls.cancel(victim);
        // A zero delay scheduled from inside a callback still runs on a later turn, not inside
        // this one.
        calls.schedule(&owner, 0.0, [&] { ran.push_back(2); });
    });
    calls.schedule(&owner, 0.1, [&] { ran.push_back(kLast); });
    const auto has = [&](int value) { return std::find(ran.begin(), ran.end(), value) != ran.end(); };
    EXPECT_TRUE(wp::test::spinUntil([&] { return has(2) && has(kLast); }));
    // A late turn of the loop may run the last one before the call made at 0 s.
    EXPECT_EQ(ran.size(), 3u);
    EXPECT_EQ(ran.front(), 1);
    EXPECT_FALSE(has(99));
}

TEST(DelayedCallsTest, DestructionWithdrawsPendingCalls)
{
    bool ran = false;
    bool lastRan = false;
    int owner = 0;
    wp::DelayedCalls survivor;
    survivor.schedule(&owner, 0.05, [&] { lastRan = true; });
    {
        // Destroyed at the end of this block, long before its 0.01 s call is due. survivor's 0.05
        // s call shows when that deadline has passed.
        wp::DelayedCalls calls;
        calls.schedule(&owner, 0.01, [&] { ran = true; });
    }
    EXPECT_TRUE(wp::test::spinUntil([&] { return lastRan; }));
    EXPECT_FALSE(ran);
}

} // namespace
