#pragma once

#include <QByteArray>

#include <functional>

// One output queue of an audio device, for one linear PCM format: buffers
// are played in the order they were enqueued, one buffer per frame.
//
// Threads: everything but pause() is called from the thread that made the
// queue. The buffer-done handler runs on the queue's own audio thread (or,
// for buffers handed back by reset(), on the caller's thread) and may call
// pause() on the queue it is given. No handler runs once the destructor
// has returned.
class AudioOutputQueue {
public:
    // Called once for every enqueued buffer, after it has been played or
    // handed back unplayed; the queue frees the buffer afterwards.
    using BufferDone = std::function<void(AudioOutputQueue &queue)>;

    virtual ~AudioOutputQueue() = default;
    AudioOutputQueue() = default;
    AudioOutputQueue(const AudioOutputQueue &) = delete;
    AudioOutputQueue &operator=(const AudioOutputQueue &) = delete;

    // false when no buffer could be had for it: the frame is not queued.
    virtual bool enqueue(const QByteArray &buffer) = 0;
    virtual void start() = 0;
    virtual void pause() = 0;
    // Stops at once; buffers not yet played are freed without their handler.
    virtual void stop() = 0;
    // Hands every queued buffer back through the handler, unplayed.
    virtual void reset() = 0;
};
