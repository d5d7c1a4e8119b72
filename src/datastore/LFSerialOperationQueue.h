#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// An operation queue that runs one operation at a time, in order, on its own
// thread. Destruction runs the operations already queued, then stops.
class LFSerialOperationQueue
{
public:
    LFSerialOperationQueue();
    LFSerialOperationQueue(const LFSerialOperationQueue &) = delete;
    LFSerialOperationQueue &operator=(const LFSerialOperationQueue &) = delete;
    ~LFSerialOperationQueue();

    void addOperation(std::function<void()> operation);
    // Blocks until every operation added so far has run. Not from an operation.
    void waitUntilAllOperationsAreFinished();

private:
    void run();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> pending_;
    bool running_ = false;
    bool stopping_ = false;
    std::thread worker_;
};
