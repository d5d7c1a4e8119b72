/*
 * Serves queued audio buffers to a pull-mode reader under one mutex. append() adds whole buffers
 * at the back and signals readyRead. readData() copies across buffer boundaries, tracking how far
 * into the front buffer it has read, and reports each fully drained buffer through the played
 * callback after releasing the lock. While paused, both reads and the available count are zero.
 */
#include "media/audio/AudioBufferSource.h"

#include <algorithm>
#include <cstring>

AudioBufferSource::AudioBufferSource(std::function<void()> bufferPlayed)
    : m_bufferPlayed(std::move(bufferPlayed))
{
    // Opened read-only at construction so a sink can start pulling at once.
    open(QIODevice::ReadOnly);
}

void AudioBufferSource::append(const QByteArray &buffer)
{
    {
        const std::lock_guard lock(m_lock);
        m_buffers.push_back(buffer);
    }
    emit readyRead();
}

void AudioBufferSource::setPaused(bool paused)
{
    const std::lock_guard lock(m_lock);
    m_paused = paused;
}

std::size_t AudioBufferSource::takeAll()
{
    const std::lock_guard lock(m_lock);
    const std::size_t count = m_buffers.size();
    m_buffers.clear();
    m_readInFront = 0;
    return count;
}

qint64 AudioBufferSource::bytesAvailable() const
{
    const std::lock_guard lock(m_lock);
    // Starts negative so the already-read part of the front buffer is subtracted: buffers of 100
    // and 50 bytes with 30 read give 120.
    qint64 bytes = -m_readInFront;
    for (const auto &buffer : m_buffers)
        bytes += buffer.size();
    return m_paused ? 0 : bytes + QIODevice::bytesAvailable();
}

qint64 AudioBufferSource::readData(char *data, qint64 maxSize)
{
    qint64 copied = 0;
    std::size_t played = 0;
    {
        const std::lock_guard lock(m_lock);
        while (!m_paused && copied < maxSize && !m_buffers.empty()) {
            const QByteArray &front = m_buffers.front();
            const qint64 n = std::min(maxSize - copied, front.size() - m_readInFront);
            std::memcpy(data + copied, front.constData() + m_readInFront, std::size_t(n));
            copied += n;
            m_readInFront += n;
            if (m_readInFront == front.size()) {
                m_buffers.pop_front();
                m_readInFront = 0;
                ++played;
            }
        }
    }
    // The callbacks run only after the lock is released, because a handler may call setPaused,
    // which takes the same non-recursive mutex.
    for (std::size_t i = 0; i < played; ++i)
        m_bufferPlayed();
    return copied;
}
