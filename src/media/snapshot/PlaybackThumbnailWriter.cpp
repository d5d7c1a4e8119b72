#include "media/snapshot/PlaybackThumbnailWriter.h"

#include "service/core/MainThread.h"
#include "media/snapshot/PlaybackThumbnailFile.h"

#include <utility>

PlaybackThumbnailWriter::~PlaybackThumbnailWriter()
{
    {
        std::lock_guard lock(m_lock);
        m_stopping = true;
        m_jobs.clear();
    }
    m_changed.notify_all();
    if (m_worker.joinable())
        m_worker.join();
}

void PlaybackThumbnailWriter::write(const QImage &picture, const QString &name, std::function<void(bool)> written)
{
    {
        std::lock_guard lock(m_lock);
        m_jobs.push_back({picture, name, std::move(written)});
        if (!m_worker.joinable())
            m_worker = std::thread(&PlaybackThumbnailWriter::run, this);
    }
    m_changed.notify_all();
}

void PlaybackThumbnailWriter::run()
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_lock);
            m_changed.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_stopping)
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        const bool written = PlaybackThumbnailFile::write(job.picture, job.name);
        // The picture goes back to the main thread with the result and is let
        // go there, where its other holders are: its pixels are then freed
        // after this hand-over, not on whichever thread happens to let go
        // last, ordered only by the count Qt keeps inside its own library,
        // where ThreadSanitizer cannot follow it.
        wp::MainThread::post([alive = std::weak_ptr<const int>(m_alive), done = std::move(job.written), written,
                              picture = std::move(job.picture)] {
            if (alive.lock() && done)
                done(written);
        });
    }
}
