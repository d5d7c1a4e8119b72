/*
 * Stands in for the audio output during tests. Each queue made by FakeAudioDevice runs its own
 * player thread, which takes enqueued buffers in order while the queue is running and the shared
 * log does not hold. For each buffer it records the play and calls the buffer-done handler on that
 * thread. All queues of a device share one FakeAudioLog, whose mutex guards every list in it. The
 * device keeps the live queues so setHold can wake them; a queue joins that list on construction
 * and leaves it on destruction.
 */
#include "FakeAudioOutput.h"

#include <algorithm>

namespace wp::test {

void FakeAudioLog::add(const std::string &event)
{
    const std::lock_guard guard(lock);
    events.push_back(event);
}

// Returns a copy taken under the lock, so callers can read it while player threads keep appending.
std::vector<std::string> FakeAudioLog::eventList() const
{
    const std::lock_guard guard(lock);
    return events;
}

std::size_t FakeAudioLog::playedCount() const
{
    const std::lock_guard guard(lock);
    return played.size();
}

QByteArray FakeAudioLog::playedBytes() const
{
    const std::lock_guard guard(lock);
    // Joins buffers in play order: "ab" then "c" gives "abc".
    QByteArray all;
    for (const auto &buffer : played)
        all += buffer;
    return all;
}

class FakeAudioDevice::Queue : public AudioOutputQueue {
public:
    // The thread member is built last, so run sees every other member ready; it may already be
    // waiting before the queue is registered.
    Queue(FakeAudioDevice &device, AudioOutputQueue::BufferDone done)
        : m_device(device), m_log(device.log), m_done(std::move(done)), m_thread([this] { run(); })
    {
        const std::lock_guard guard(m_device.m_queuesLock);
        m_device.m_queues.push_back(this);
    }

    // Unregisters first so setHold no longer reaches this queue, then sets m_quit under the lock
    // so the waiting thread's predicate sees it; join waits out a handler call in progress.
    ~Queue() override
    {
        {
            const std::lock_guard guard(m_device.m_queuesLock);
            std::erase(m_device.m_queues, this);
        }
        {
            const std::lock_guard guard(m_lock);
            m_quit = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

    bool enqueue(const QByteArray &buffer) override
    {
        {
            const std::lock_guard guard(m_log->lock);
            m_log->enqueued.push_back(buffer);
        }
        {
            const std::lock_guard guard(m_lock);
            m_buffers.push_back(buffer);
        }
        m_changed.notify_all();
        return true;
    }

    void start() override { setRunning(true, "start"); }
    void pause() override { setRunning(false, "pause"); }

    // Unlike reset, pending buffers are dropped without calling the done handler.
    void stop() override
    {
        {
            const std::lock_guard guard(m_lock);
            m_running = false;
            m_buffers.clear();
        }
        m_log->add("stop");
    }

    void reset() override
    {
        std::deque<QByteArray> handedBack;
        {
            const std::lock_guard guard(m_lock);
            handedBack.swap(m_buffers);
        }
        m_log->add("reset");
        // One handler call per buffer handed back, made outside m_lock: three pending buffers give
        // three "handed back" events and three calls.
        for (std::size_t i = 0; i < handedBack.size(); ++i) {
            m_log->add("handed back");
            m_done(*this);
        }
    }

    void wake()
    {
        // Taken so that the wake-up cannot fall between the player thread's
        // look at the hold flag and its wait.
        { const std::lock_guard guard(m_lock); }
        m_changed.notify_all();
    }

private:
    void setRunning(bool running, const char *event)
    {
        {
            const std::lock_guard guard(m_lock);
            m_running = running;
        }
        m_log->add(event);
        m_changed.notify_all();
    }

    bool held() const
    {
        const std::lock_guard guard(m_log->lock);
        return m_log->hold;
    }

    void run()
    {
        std::unique_lock guard(m_lock);
        for (;;) {
            // m_quit is checked before buffers, so buffers still pending at destruction are
            // neither played nor handed back.
            m_changed.wait(guard, [&] { return m_quit || (m_running && !m_buffers.empty() && !held()); });
            if (m_quit)
                return;
            const QByteArray buffer = m_buffers.front();
            m_buffers.pop_front();
            // Unlocked while logging and calling the handler, so the handler can call enqueue or
            // reset on this queue without deadlock.
            guard.unlock();
            {
                const std::lock_guard logGuard(m_log->lock);
                m_log->played.push_back(buffer);
                m_log->playedOn.push_back(std::this_thread::get_id());
                m_log->events.push_back("played");
            }
            m_done(*this);
            guard.lock();
        }
    }

    FakeAudioDevice &m_device;
    const std::shared_ptr<FakeAudioLog> m_log;
    const AudioOutputQueue::BufferDone m_done;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<QByteArray> m_buffers;
    bool m_running = false;
    bool m_quit = false;
    std::thread m_thread; // last: starts once everything above exists
};

std::unique_ptr<AudioOutputQueue> FakeAudioDevice::newOutput(const AudioStreamFormat &format,
                                                             AudioOutputQueue::BufferDone bufferDone)
{
    {
        const std::lock_guard guard(log->lock);
        log->formats.push_back(format);
    }
    // The format is recorded even for a refused queue.
    if (refuse)
        return nullptr;
    log->add("new");
    return std::make_unique<Queue>(*this, std::move(bufferDone));
}

void FakeAudioDevice::setHold(bool hold)
{
    {
        const std::lock_guard guard(log->lock);
        log->hold = hold;
    }
    // Waking under the list lock keeps a queue from being destroyed while it is being woken.
    const std::lock_guard guard(m_queuesLock);
    for (Queue *queue : m_queues)
        queue->wake();
}

} // namespace wp::test
