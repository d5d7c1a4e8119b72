/*
 * Implements the output queue with a QAudioSink that pulls from an AudioBufferSource. The source's
 * played callback forwards to the buffer-done handler with this queue, and pausing works by making
 * the source read nothing.
 */
#include "media/audio/QtAudioOutputQueue.h"

#include <QAudioSink>

QtAudioOutputQueue::QtAudioOutputQueue(const QAudioDevice &device, const QAudioFormat &format, BufferDone bufferDone)
    : m_bufferDone(std::move(bufferDone))
    , m_source([this] { m_bufferDone(*this); })
    , m_sink(std::make_unique<QAudioSink>(device, format))
{
}

QtAudioOutputQueue::~QtAudioOutputQueue()
{
    stop();
}

bool QtAudioOutputQueue::enqueue(const QByteArray &buffer)
{
    m_source.append(buffer);
    return true;
}

void QtAudioOutputQueue::start()
{
    m_source.setPaused(false);
    // The sink is started with the source only once; later starts only resume a suspended sink.
    if (!m_sinkStarted) {
        m_sink->start(&m_source);
        m_sinkStarted = true;
    } else if (m_sink->state() == QAudio::SuspendedState) {
        m_sink->resume();
    }
}

void QtAudioOutputQueue::pause()
{
    // Only the source is touched: this may run on the sink's audio thread.
    m_source.setPaused(true);
}

void QtAudioOutputQueue::stop()
{
    if (m_sinkStarted) {
        m_sink->stop();
        m_sinkStarted = false;
    }
    m_source.setPaused(true);
    m_source.takeAll();
}

void QtAudioOutputQueue::reset()
{
    const std::size_t handedBack = m_source.takeAll();
    // Here the handlers run on the caller's thread, one per buffer taken, after takeAll has
    // released the source's lock.
    for (std::size_t i = 0; i < handedBack; ++i)
        m_bufferDone(*this);
}
