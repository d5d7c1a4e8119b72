/*
 * Gives each subscription its own queue, keyed by a rising id. post copies a chunk into every
 * queue, and closeAll marks every queue as closing. Both wake all waiters through one condition
 * variable. A queue lives exactly as long as its subscription.
 */
#include "NotifyHub.h"

NotifyHub::Subscription::Subscription(NotifyHub &hub) : mHub(hub)
{
    std::lock_guard lock(mHub.mMutex);
    mId = mHub.mNextId++;
    // Inserts an empty queue, so chunks posted from now on reach this subscriber.
    mHub.mQueues[mId];
}

NotifyHub::Subscription::~Subscription()
{
    std::lock_guard lock(mHub.mMutex);
    mHub.mQueues.erase(mId);
}

NotifyHub::Subscription::Outcome NotifyHub::Subscription::next(std::chrono::milliseconds span,
                                                                std::string &chunk)
{
    std::unique_lock lock(mHub.mMutex);
    // The std::map reference stays valid while other ids are inserted or erased.
    Queue &queue = mHub.mQueues[mId];
    // Queued chunks are handed out before Closed is reported, so news posted before closeAll is
    // still delivered.
    mHub.mChanged.wait_for(lock, span, [&] { return !queue.chunks.empty() || queue.closing; });
    if (!queue.chunks.empty()) {
        chunk = std::move(queue.chunks.front());
        queue.chunks.erase(queue.chunks.begin());
        return Outcome::Chunk;
    }
    return queue.closing ? Outcome::Closed : Outcome::Idle;
}

void NotifyHub::post(const std::vector<std::string> &lines)
{
    std::string chunk;
    for (const auto &line : lines)
        chunk += line + "\n";
    // An empty list posts nothing. A list holding an empty string still posts "\n".
    if (chunk.empty())
        return;
    {
        std::lock_guard lock(mMutex);
        for (auto &[id, queue] : mQueues)
            queue.chunks.push_back(chunk);
    }
    mChanged.notify_all();
}

void NotifyHub::closeAll()
{
    {
        std::lock_guard lock(mMutex);
        for (auto &[id, queue] : mQueues)
            queue.closing = true;
    }
    mChanged.notify_all();
}

std::size_t NotifyHub::openCount() const
{
    std::lock_guard lock(mMutex);
    return mQueues.size();
}
