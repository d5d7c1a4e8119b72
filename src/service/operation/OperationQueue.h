#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace wp {

class Operation;

// Runs operations on a small pool of worker threads, at most
// maxConcurrentOperationCount of them started and not yet finished at a time;
// higher priority first, first come first served within a priority.
class OperationQueue {
public:
    OperationQueue(const QString &name, int maxConcurrentOperationCount);
    // Drops the operations that have not started, cancels the running ones and
    // joins its threads.
    ~OperationQueue();
    OperationQueue(const OperationQueue &) = delete;
    OperationQueue &operator=(const OperationQueue &) = delete;

    QString name() const;
    int maxConcurrentOperationCount() const;

    void addOperation(const std::shared_ptr<Operation> &operation);
    // Calls cancel() on every operation the queue holds, waiting or running.
    void cancelAllOperations();
    // Cancels the running operations that match and drops the waiting ones,
    // which then never start. `matches` runs under the queue's lock.
    void cancelOperations(const std::function<bool(const Operation &)> &matches);
    // Waiting and running operations.
    int operationCount() const;
    // No operation waits or runs, and every worker thread has let go of the
    // one it ran: an operation reports its end before its thread is done
    // with it (and may release it only then).
    bool isIdle() const;
    // Blocks until the queue holds no operation. Not on the main thread while
    // operations still wait for work that runs there.
    void waitUntilAllOperationsAreFinished();
    // Called whenever the queue has come to hold no operation (the last one
    // finished, or the waiting ones were dropped), on the thread where that
    // happened and outside the queue's lock; it may add operations. Set it
    // before any operation is added.
    void setDrainedHandler(std::function<void()> handler);

private:
    struct State;
    std::shared_ptr<State> d;
};

} // namespace wp
