#pragma once

#include <httplib.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// The listeners' workers. Every endless stream holds one worker for as long
// as it runs, so there must be many; they are started only when all others
// are busy, because starting them all up front makes start-up slow under
// ThreadSanitizer.
class WorkerPool : public httplib::TaskQueue {
public:
    explicit WorkerPool(std::size_t maxThreads);
    ~WorkerPool() override;
    WorkerPool(const WorkerPool &) = delete;
    WorkerPool &operator=(const WorkerPool &) = delete;

    void enqueue(std::function<void()> job) override;
    // Runs what is queued, then joins every worker.
    void shutdown() override;

private:
    void work();

    const std::size_t mMaxThreads;
    std::mutex mMutex;
    std::condition_variable mWake;
    std::deque<std::function<void()>> mJobs;   // guarded by mMutex
    std::vector<std::thread> mThreads;         // guarded by mMutex until shutdown
    std::size_t mIdle = 0;                     // guarded by mMutex
    bool mStopping = false;                    // guarded by mMutex
};
