/*
 * Runs queued closures one at a time on a worker thread, dropping the mutex only while an
 * operation executes so that others can add work.
 */
#include "datastore/LFSerialOperationQueue.h"

// The worker starts in the initializer; worker_ is declared after the mutex, condition and flags,
// so they already exist when run locks them.
LFSerialOperationQueue::LFSerialOperationQueue() : worker_([this] { run(); }) {}

LFSerialOperationQueue::~LFSerialOperationQueue()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    worker_.join();
}

void LFSerialOperationQueue::addOperation(std::function<void()> operation)
{
    {
        std::lock_guard lock(mutex_);
        pending_.push_back(std::move(operation));
    }
    changed_.notify_all();
}

void LFSerialOperationQueue::waitUntilAllOperationsAreFinished()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return pending_.empty() && !running_; });
}

void LFSerialOperationQueue::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
        // The loop returns only when nothing is pending, so stopping still drains the queue.
        if (pending_.empty())
            return;
        std::function<void()> operation = std::move(pending_.front());
        pending_.pop_front();
        running_ = true;
        lock.unlock();
        operation();
        lock.lock();
        running_ = false;
        changed_.notify_all();
    }
}
