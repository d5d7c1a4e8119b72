#pragma once

#include "media/audio/AudioOutputDevice.h"
#include "media/audio/AudioStreamFormat.h"

#include <QByteArray>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace wp::test {

// What every queue of a FakeAudioDevice was asked to do, in order, from any
// thread: "new", "start", "pause", "reset", "stop", "played", "handed back".
struct FakeAudioLog {
    mutable std::mutex lock;
    std::vector<std::string> events;
    std::vector<AudioStreamFormat> formats;     // one per queue made
    std::vector<QByteArray> enqueued;
    std::vector<QByteArray> played;
    std::vector<std::thread::id> playedOn;      // the thread each played buffer's handler ran on
    bool hold = false;                          // while set, nothing is played

    void add(const std::string &event);
    std::vector<std::string> eventList() const;
    std::size_t playedCount() const;
    QByteArray playedBytes() const;
};

// An audio device whose queues "play" each buffer on their own thread at
// once, unless the log holds them, and call the buffer-done handler there.
class FakeAudioDevice : public AudioOutputDevice {
public:
    std::unique_ptr<AudioOutputQueue> newOutput(const AudioStreamFormat &format,
                                                AudioOutputQueue::BufferDone bufferDone) override;

    // Holds or releases the playing of every queue.
    void setHold(bool hold);
    // Queues are refused while set.
    bool refuse = false;
    const std::shared_ptr<FakeAudioLog> log = std::make_shared<FakeAudioLog>();

private:
    class Queue;
    std::vector<Queue *> m_queues; // for setHold; each removes itself
    friend class Queue;
    std::mutex m_queuesLock;
};

} // namespace wp::test
