#include "WorkerPool.h"

WorkerPool::WorkerPool(std::size_t maxThreads) : mMaxThreads(maxThreads) {}

WorkerPool::~WorkerPool() { shutdown(); }

void WorkerPool::enqueue(std::function<void()> job)
{
    {
        std::lock_guard lock(mMutex);
        mJobs.push_back(std::move(job));
        // An idle worker counts as idle until it takes a job, so jobs queued
        // back to back must not all be left to the same one: behind an
        // endless stream the second would never run.
        if (mJobs.size() > mIdle && mThreads.size() < mMaxThreads)
            mThreads.emplace_back(&WorkerPool::work, this);
    }
    mWake.notify_one();
}

void WorkerPool::shutdown()
{
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mMutex);
        mStopping = true;
        threads.swap(mThreads);
    }
    mWake.notify_all();
    for (auto &thread : threads)
        thread.join();
}

void WorkerPool::work()
{
    while (true) {
        std::function<void()> job;
        {
            std::unique_lock lock(mMutex);
            ++mIdle;
            mWake.wait(lock, [this] { return mStopping || !mJobs.empty(); });
            --mIdle;
            if (mJobs.empty())
                return;   // stopping, and nothing left to run
            job = std::move(mJobs.front());
            mJobs.pop_front();
        }
        job();
    }
}
