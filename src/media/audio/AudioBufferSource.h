#pragma once

#include <QByteArray>
#include <QIODevice>

#include <deque>
#include <functional>
#include <mutex>

// The queue of buffers an audio sink pulls its samples from. Reports each
// buffer once the sink has read all of it, outside its lock. Reads nothing
// while paused, which lets the sink fall idle.
class AudioBufferSource : public QIODevice {
public:
    explicit AudioBufferSource(std::function<void()> bufferPlayed);

    void append(const QByteArray &buffer);
    void setPaused(bool paused);
    // Removes every buffer; returns how many there were.
    std::size_t takeAll();

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    const std::function<void()> m_bufferPlayed;
    mutable std::mutex m_lock;
    std::deque<QByteArray> m_buffers;
    qint64 m_readInFront = 0; // bytes of the front buffer already read
    bool m_paused = true;
};
