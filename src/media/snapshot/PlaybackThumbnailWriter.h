#pragma once

#include <QImage>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// Writes thumbnail files (PlaybackThumbnailFile) on a thread of its own, one
// after another: encoding a PNG of a full picture takes longer than the main
// thread may be kept from painting. Each file appears complete or not at all.
//
// Threads: write() on the main thread; `written` runs there too, unless the
// writer is gone by then. Destruction waits for the file being written and
// drops those still waiting.
class PlaybackThumbnailWriter {
public:
    PlaybackThumbnailWriter() = default;
    ~PlaybackThumbnailWriter();
    PlaybackThumbnailWriter(const PlaybackThumbnailWriter &) = delete;
    PlaybackThumbnailWriter &operator=(const PlaybackThumbnailWriter &) = delete;

    // `written` learns whether the file was written.
    void write(const QImage &picture, const QString &name, std::function<void(bool written)> written);

private:
    struct Job {
        QImage picture;
        QString name;
        std::function<void(bool)> written;
    };

    void run();

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<Job> m_jobs;
    bool m_stopping = false;
    std::thread m_worker;
    // Gone with the writer: answers still on their way do nothing.
    const std::shared_ptr<const int> m_alive = std::make_shared<const int>(0);
};
