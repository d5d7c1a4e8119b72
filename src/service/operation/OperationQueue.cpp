/*
 * Runs shared operations on up to maxConcurrent worker threads, starting waiting ones by priority
 * and then by arrival. State is shared by the queue, its workers and each started operation's
 * finished listener, so a report that comes after the queue is gone finds no state and is dropped.
 * A worker moves the next waiting operation to running and calls start() outside the lock; the
 * operation leaves running only when it reports finished, which frees a slot, may grow the pool
 * and may call the drained handler.
 */
#include "service/operation/OperationQueue.h"

#include "service/operation/Operation.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace wp {

// Shared with the finished listeners of started operations, which may report
// after the queue itself is gone.
struct OperationQueue::State : std::enable_shared_from_this<OperationQueue::State> {
    State(const QString &queueName, int maxCount)
        : name(queueName)
        , maxConcurrent(std::max(1, maxCount))
    {
    }

    const QString name;
    const int maxConcurrent;

    mutable std::mutex lock;
    std::condition_variable changed;
    // Key: (-priority, arrival), so begin() is the next to start.
    std::map<std::pair<int, quint64>, std::shared_ptr<Operation>> waiting;
    std::vector<std::shared_ptr<Operation>> running;
    std::vector<std::thread> workers;
    int idleWorkers = 0;
    // While above 0, nothing starts: an operation waiting when cancelAllOperations
    // began must not start in time to receive that cancel.
    int cancelling = 0;
    quint64 arrivals = 0;
    bool stopping = false;
    std::function<void()> drained;

    // With the lock held.
    bool isEmpty() const { return waiting.empty() && running.empty(); }

    // With the lock held: enough threads for every operation that may start now.
    void growPool()
    {
        // running never exceeds the limit, so the subtraction cannot wrap. Example: limit 2, one
        // running, three waiting gives startable 1, and a thread is added only if none is idle and
        // fewer than 2 exist.
        const int startable = int(std::min<std::size_t>(waiting.size(), std::size_t(maxConcurrent) - running.size()));
        while (idleWorkers < startable && int(workers.size()) < maxConcurrent) {
            ++idleWorkers;
            workers.emplace_back([self = shared_from_this()] { self->work(); });
        }
    }

    void work()
    {
        for (;;) {
            std::shared_ptr<Operation> next;
            {
                std::unique_lock guard(lock);
                changed.wait(guard, [this] {
                    return stopping ||
                           (cancelling == 0 && !waiting.empty() && int(running.size()) < maxConcurrent);
                });
                if (stopping) {
                    --idleWorkers;
                    return;
                }
                next = std::move(waiting.begin()->second);
                waiting.erase(waiting.begin());
                running.push_back(next);
                --idleWorkers;
                Operation *raw = next.get();
                // The listener holds the state weakly, so a late report after the queue is gone is
                // dropped, and it matches the operation by raw pointer against running.
                next->setFinishedListener([weak = weak_from_this(), raw] {
                    if (auto state = weak.lock())
                        state->finished(raw);
                });
            }
            // start() runs outside the lock; an operation that finishes inside it reports through
            // finished(), which takes the lock itself.
            next->start();
            next.reset();
            std::lock_guard guard(lock);
            // The thread is idle again once start() returns, even if the operation still runs
            // asynchronously and holds its slot.
            ++idleWorkers;
        }
    }

    void finished(Operation *operation)
    {
        std::shared_ptr<Operation> released;
        std::function<void()> onDrained;
        {
            std::lock_guard guard(lock);
            auto it = std::find_if(running.begin(), running.end(),
                                   [operation](const auto &op) { return op.get() == operation; });
            if (it == running.end())
                return;
            released = std::move(*it);
            running.erase(it);
            // The freed slot may let a waiting operation start, adding a thread if none is idle.
            if (!stopping)
                growPool();
            if (!stopping && isEmpty())
                onDrained = drained;
        }
        changed.notify_all();
        if (onDrained)
            onDrained();
        // `released` may hold the last reference: the operation goes away here,
        // outside the queue's lock.
    }
};

OperationQueue::OperationQueue(const QString &name, int maxConcurrentOperationCount)
    : d(std::make_shared<State>(name, maxConcurrentOperationCount))
{
}

OperationQueue::~OperationQueue()
{
    std::vector<std::thread> workers;
    std::vector<std::shared_ptr<Operation>> running;
    decltype(d->waiting) dropped;
    {
        // Stopping first, so that no waiting operation starts while the running ones are cancelled.
        std::lock_guard guard(d->lock);
        d->stopping = true;
        dropped.swap(d->waiting);
        running = d->running;
        workers.swap(d->workers);
    }
    // Waiting workers wake and exit; those inside start() exit once it returns, so the joins wait
    // for them.
    d->changed.notify_all();
    // Only running operations are cancelled; waiting ones are dropped without a cancel or a
    // drained call.
    for (const auto &operation : running)
        operation->cancel();
    for (auto &worker : workers)
        worker.join();
}

QString OperationQueue::name() const { return d->name; }

int OperationQueue::maxConcurrentOperationCount() const { return d->maxConcurrent; }

void OperationQueue::addOperation(const std::shared_ptr<Operation> &operation)
{
    if (!operation)
        return;
    {
        std::lock_guard guard(d->lock);
        // Additions after destruction began are ignored; the priority is read here, once.
        if (d->stopping)
            return;
        const int priority = int(operation->queuePriority());
        d->waiting.emplace(std::make_pair(-priority, d->arrivals++), operation);
        d->growPool();
    }
    d->changed.notify_all();
}

void OperationQueue::cancelAllOperations()
{
    std::vector<std::shared_ptr<Operation>> held;
    {
        std::lock_guard guard(d->lock);
        ++d->cancelling;
        held = d->running;
        // Waiting operations get the cancel too but stay queued, and may start once cancelling is
        // back to 0.
        for (const auto &entry : d->waiting)
            held.push_back(entry.second);
    }
    // Outside the lock: a cancel may finish the operation, which reports back here.
    for (const auto &operation : held)
        operation->cancel();
    {
        std::lock_guard guard(d->lock);
        --d->cancelling;
    }
    d->changed.notify_all();
}

void OperationQueue::cancelOperations(const std::function<bool(const Operation &)> &matches)
{
    std::vector<std::shared_ptr<Operation>> running;
    std::vector<std::shared_ptr<Operation>> dropped;
    std::function<void()> onDrained;
    {
        // matches runs with the lock held, so it must not call into this queue.
        std::lock_guard guard(d->lock);
        for (const auto &operation : d->running)
            if (matches(*operation))
                running.push_back(operation);
        for (auto it = d->waiting.begin(); it != d->waiting.end();) {
            if (matches(*it->second)) {
                // Matching waiting operations leave without cancel(); matching running ones are
                // cancelled and leave when they report finished.
                dropped.push_back(std::move(it->second));
                it = d->waiting.erase(it);
            } else {
                ++it;
            }
        }
        if (!dropped.empty() && !d->stopping && d->isEmpty())
            onDrained = d->drained;
    }
    // Outside the lock, as in cancelAllOperations; the dropped ones go at the end, outside it too.
    for (const auto &operation : running)
        operation->cancel();
    d->changed.notify_all();
    if (onDrained)
        onDrained();
}

int OperationQueue::operationCount() const
{
    std::lock_guard guard(d->lock);
    return int(d->waiting.size() + d->running.size());
}

bool OperationQueue::isIdle() const
{
    std::lock_guard guard(d->lock);
    // Idle also needs every thread back in its wait, not just an empty queue.
    return d->isEmpty() && d->idleWorkers == int(d->workers.size());
}

void OperationQueue::waitUntilAllOperationsAreFinished()
{
    std::unique_lock guard(d->lock);
    d->changed.wait(guard, [this] { return d->isEmpty(); });
}

void OperationQueue::setDrainedHandler(std::function<void()> handler)
{
    std::lock_guard guard(d->lock);
    d->drained = std::move(handler);
}

} // namespace wp
