#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace wp {

// A unit of work that an OperationQueue starts on one of its worker threads.
// The operation says itself when it has finished: an operation that sends an
// asynchronous request returns from start() at once and keeps its queue slot
// until it reports finished, from whatever thread its request ends on.
class Operation : public std::enable_shared_from_this<Operation> {
public:
    enum class QueuePriority { VeryLow = -8, Low = -4, Normal = 0, High = 4, VeryHigh = 8 };

    Operation() = default;
    virtual ~Operation() = default;
    Operation(const Operation &) = delete;
    Operation &operator=(const Operation &) = delete;

    // Called once, on a worker thread of the queue.
    virtual void start() = 0;
    // The queue calls it on every operation it holds, waiting ones included;
    // each operation decides what a cancel means in its state.
    virtual void cancel() = 0;

    bool isExecuting() const { return mExecuting.load(); }
    bool isFinished() const { return mFinished.load(); }

    // Read when the operation is added to a queue.
    QueuePriority queuePriority() const { return mPriority.load(); }
    void setQueuePriority(QueuePriority priority) { mPriority.store(priority); }

protected:
    void markExecuting() { mExecuting.store(true); }
    // Leaves the executing state for good; the queue hears of it once, however
    // often this is called.
    void markFinished();

private:
    friend class OperationQueue;
    void setFinishedListener(std::function<void()> listener);

    std::atomic<bool> mExecuting{false};
    std::atomic<bool> mFinished{false};
    std::atomic<QueuePriority> mPriority{QueuePriority::Normal};
    std::mutex mListenerLock;
    std::function<void()> mFinishedListener;
};

} // namespace wp
