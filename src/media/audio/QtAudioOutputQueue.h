#pragma once

#include "media/audio/AudioBufferSource.h"
#include "media/audio/AudioOutputQueue.h"

#include <QAudioDevice>
#include <QAudioFormat>

#include <memory>

class QAudioSink;

// An output queue on a Qt Multimedia audio sink, which pulls the queued
// buffers from an AudioBufferSource. Made, started and destroyed on the
// thread that owns the sink; pause() may come from the buffer-done handler.
class QtAudioOutputQueue : public AudioOutputQueue {
public:
    QtAudioOutputQueue(const QAudioDevice &device, const QAudioFormat &format, BufferDone bufferDone);
    ~QtAudioOutputQueue() override;

    bool enqueue(const QByteArray &buffer) override;
    void start() override;
    void pause() override;
    void stop() override;
    void reset() override;

private:
    const BufferDone m_bufferDone;
    AudioBufferSource m_source;
    std::unique_ptr<QAudioSink> m_sink;
    bool m_sinkStarted = false;
};
