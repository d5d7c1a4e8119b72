#include "service/operation/Operation.h"
#include "service/operation/OperationQueue.h"

#include "EventLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Records start order; an operation stays executing until the test releases
// it (or it finishes inside start when asked to), like an asynchronous request.
// It also keeps the most operations ever started and not yet finished, so that
// a start the queue should not have made is caught whenever it comes.
class Journal {
public:
    void started(int id)
    {
        std::lock_guard g(mLock);
        mStarted.push_back(id);
        mMostHeld = std::max(mMostHeld, ++mHeld);
        mChanged.notify_all();
    }
    void finished()
    {
        std::lock_guard g(mLock);
        --mHeld;
    }
    int mostHeldAtOnce() const
    {
        std::lock_guard g(mLock);
        return mMostHeld;
    }
    std::vector<int> startedIds() const
    {
        std::lock_guard g(mLock);
        return mStarted;
    }
    // Operations started on two threads at once may record in either order.
    std::vector<int> sortedIds() const
    {
        std::vector<int> ids = startedIds();
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    bool waitForStarts(std::size_t count)
    {
        std::unique_lock g(mLock);
        return mChanged.wait_for(g, 5s, [&] { return mStarted.size() >= count; });
    }

private:
    mutable std::mutex mLock;
    std::condition_variable mChanged;
    std::vector<int> mStarted;
    int mHeld = 0;
    int mMostHeld = 0;
};

class TestOperation : public wp::Operation {
public:
    TestOperation(Journal &journal, int id, bool finishInStart = false)
        : mJournal(journal)
        , mId(id)
        , mFinishInStart(finishInStart)
    {
    }

    void start() override
    {
        markExecuting();
        mHolding = true;
        mJournal.started(mId);
        if (mFinishInStart)
            finish();
    }
    // Like the server operations: a cancel only ends a running operation.
    void cancel() override
    {
        ++mCancelCalls;
        if (isExecuting())
            finish();
    }
    void release() { finish(); }
    int cancelCalls() const { return mCancelCalls.load(); }

private:
    // The journal hears of the end before the queue does, which may start the next one at once.
    void finish()
    {
        if (mHolding.exchange(false))
            mJournal.finished();
        markFinished();
    }

    Journal &mJournal;
    const int mId;
    const bool mFinishInStart;
    std::atomic<int> mCancelCalls{0};
    std::atomic<bool> mHolding{false};
};

std::shared_ptr<TestOperation> makeOp(Journal &journal, int id,
                                      wp::Operation::QueuePriority priority = wp::Operation::QueuePriority::Normal,
                                      bool finishInStart = false)
{
    auto op = std::make_shared<TestOperation>(journal, id, finishInStart);
    op->setQueuePriority(priority);
    return op;
}

TEST(OperationQueueTest, StartedButUnfinishedOperationsHoldTheirSlots)
{
    Journal journal;
    wp::OperationQueue queue(QStringLiteral("general"), 2);
    std::vector<std::shared_ptr<TestOperation>> ops;
    for (int i = 0; i < 5; ++i) {
        ops.push_back(makeOp(journal, i));
        queue.addOperation(ops.back());
    }

    ASSERT_TRUE(journal.waitForStarts(2));
    // Both returned from start at once, yet no third one starts (the journal's
    // count of held slots, checked at the end, catches a late one too).
    EXPECT_EQ(journal.sortedIds(), (std::vector<int>{0, 1}));
    EXPECT_EQ(queue.operationCount(), 5);

    ops[1]->release();
    ASSERT_TRUE(journal.waitForStarts(3));
    EXPECT_EQ(journal.sortedIds(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(queue.operationCount(), 4);

    // Finishing twice frees one slot only.
    ops[1]->release();
    EXPECT_EQ(journal.sortedIds().size(), 3u);
    EXPECT_EQ(queue.operationCount(), 4);

    ops[0]->release();
    ASSERT_TRUE(journal.waitForStarts(4));
    ops[2]->release();
    ASSERT_TRUE(journal.waitForStarts(5));
    ops[3]->release();
    ops[4]->release();
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(journal.sortedIds(), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(queue.operationCount(), 0);
    EXPECT_EQ(journal.mostHeldAtOnce(), 2);
}

TEST(OperationQueueTest, HigherPriorityFirstThenArrivalOrder)
{
    using P = wp::Operation::QueuePriority;
    Journal journal;
    wp::OperationQueue queue(QStringLiteral("serial"), 1);
    auto blocker = makeOp(journal, 0);
    queue.addOperation(blocker);
    ASSERT_TRUE(journal.waitForStarts(1));

    const std::pair<int, P> waiting[] = {{1, P::Normal}, {2, P::Low}, {3, P::VeryHigh}, {4, P::Normal},
                                         {5, P::High},   {6, P::VeryLow}, {7, P::VeryHigh}};
    for (const auto &[id, priority] : waiting)
        queue.addOperation(makeOp(journal, id, priority, true));
    EXPECT_EQ(queue.operationCount(), 8);

    blocker->release();
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(journal.startedIds(), (std::vector<int>{0, 3, 7, 5, 1, 4, 2, 6}));
}

TEST(OperationQueueTest, CancelAllEndsRunningOperationsAndWaitingOnesStartLater)
{
    Journal journal;
    wp::OperationQueue queue(QStringLiteral("general"), 2);
    std::vector<std::shared_ptr<TestOperation>> ops;
    for (int i = 0; i < 3; ++i) {
        ops.push_back(makeOp(journal, i));
        queue.addOperation(ops.back());
    }
    ASSERT_TRUE(journal.waitForStarts(2));

    queue.cancelAllOperations();
    for (auto &op : ops)
        EXPECT_EQ(op->cancelCalls(), 1);
    EXPECT_TRUE(ops[0]->isFinished());
    EXPECT_TRUE(ops[1]->isFinished());

    // The waiting one was told too, ignored it, and now runs.
    ASSERT_TRUE(journal.waitForStarts(3));
    EXPECT_TRUE(ops[2]->isExecuting());
    EXPECT_EQ(queue.operationCount(), 1);
    ops[2]->release();
    queue.waitUntilAllOperationsAreFinished();
}

TEST(OperationQueueTest, AnOperationFinishedFromAnotherThreadFreesItsSlot)
{
    Journal journal;
    wp::OperationQueue queue(QStringLiteral("one"), 1);
    auto first = makeOp(journal, 1);
    queue.addOperation(first);
    queue.addOperation(makeOp(journal, 2, wp::Operation::QueuePriority::Normal, true));
    ASSERT_TRUE(journal.waitForStarts(1));

    // As a failure would: the end arrives on the main thread.
    std::thread([&] { wp::MainThread::post([first] { first->release(); }); }).join();
    EXPECT_TRUE(wp::test::spinUntil([&] { return queue.operationCount() == 0; }));
    EXPECT_EQ(journal.startedIds(), (std::vector<int>{1, 2}));
}

// Reports its end at once, then keeps its thread until the gate opens, as a
// request that still frees its connection after reporting.
class LingeringOperation : public wp::Operation {
public:
    void start() override
    {
        markExecuting();
        markFinished();
        std::unique_lock guard(mLock);
        mReported = true;
        mChanged.notify_all();
        mChanged.wait(guard, [this] { return mOpen; });
    }
    void cancel() override {}
    void waitUntilReported()
    {
        std::unique_lock guard(mLock);
        mChanged.wait(guard, [this] { return mReported; });
    }
    void openGate()
    {
        std::lock_guard guard(mLock);
        mOpen = true;
        mChanged.notify_all();
    }

private:
    std::mutex mLock;
    std::condition_variable mChanged;
    bool mReported = false;
    bool mOpen = false;
};

TEST(OperationQueueTest, IdleOnlyOnceItsThreadIsDoneWithTheOperationThatReportedItsEnd)
{
    wp::OperationQueue queue(QStringLiteral("one"), 1);
    EXPECT_TRUE(queue.isIdle());
    auto lingering = std::make_shared<LingeringOperation>();
    queue.addOperation(lingering);
    lingering->waitUntilReported();
    EXPECT_TRUE(wp::test::spinUntil([&] { return queue.operationCount() == 0; }));
    EXPECT_FALSE(queue.isIdle());
    lingering->openGate();
    EXPECT_TRUE(wp::test::spinUntil([&] { return queue.isIdle(); }));
}

TEST(OperationQueueTest, DestructionCancelsRunningAndDropsWaitingOperations)
{
    Journal journal;
    std::shared_ptr<TestOperation> running;
    std::shared_ptr<TestOperation> waiting;
    {
        wp::OperationQueue queue(QStringLiteral("general"), 1);
        running = makeOp(journal, 1);
        waiting = makeOp(journal, 2);
        queue.addOperation(running);
        queue.addOperation(waiting);
        ASSERT_TRUE(journal.waitForStarts(1));
    }
    EXPECT_TRUE(running->isFinished());
    EXPECT_FALSE(waiting->isExecuting());
    EXPECT_FALSE(waiting->isFinished());
    EXPECT_EQ(journal.startedIds(), (std::vector<int>{1}));
    // An end reported after the queue is gone goes nowhere.
    waiting->release();
}

TEST(OperationQueueTest, DrainedHandlerRunsEachTimeTheLastOperationGoes)
{
    Journal journal;
    wp::OperationQueue queue(QStringLiteral("general"), 2);
    std::atomic<int> drains{0};
    std::shared_ptr<TestOperation> added;
    queue.setDrainedHandler([&] {
        // It may queue more work: the first drain adds one operation.
        if (drains++ == 0) {
            added = makeOp(journal, 9, wp::Operation::QueuePriority::Normal, true);
            queue.addOperation(added);
        }
    });
    auto first = makeOp(journal, 1);
    auto second = makeOp(journal, 2);
    queue.addOperation(first);
    queue.addOperation(second);
    ASSERT_TRUE(journal.waitForStarts(2));

    first->release();
    EXPECT_EQ(drains.load(), 0); // one still runs
    second->release();
    // The handler's own operation drains the queue once more.
    ASSERT_TRUE(wp::test::spinUntil([&] { return drains.load() == 2; }));
    EXPECT_EQ(journal.startedIds().back(), 9);

    // Dropping the last waiting operations drains it too.
    auto blocker = makeOp(journal, 3);
    auto dropped = makeOp(journal, 4);
    wp::OperationQueue serial(QStringLiteral("serial"), 1);
    std::atomic<int> serialDrains{0};
    serial.setDrainedHandler([&] { ++serialDrains; });
    serial.addOperation(blocker);
    serial.addOperation(dropped);
    ASSERT_TRUE(journal.waitForStarts(4));
    serial.cancelOperations([&](const wp::Operation &operation) { return &operation == dropped.get(); });
    EXPECT_EQ(serialDrains.load(), 0); // the blocker still runs
    blocker->release();
    EXPECT_EQ(serialDrains.load(), 1);
    EXPECT_FALSE(dropped->isExecuting());
}

} // namespace
