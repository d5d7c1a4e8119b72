/*
 * Runs one export's writing on its own detached thread: queue() hands over pictures, sounds and a
 * finishing job, and run() takes them in order into an ExportMovieFile. The first picture sets the
 * movie up; the finishing job completes it and moves it to the target. m_lock and m_changed guard
 * the job queue, the count that limits waiting pictures, and the cancel flag that cancel() sets
 * from any thread. A process-wide count of running threads lets waitForAll() wait for every worker
 * to end.
 */
#include "media/export/ExportWriterWorker.h"

#include "service/core/KLLog.h"
#include "media/log/MediaLog.h"
#include "media/export/ExportMovieFile.h"

#include <thread>
#include <utility>

extern "C" {
#include <libavutil/frame.h>
}

namespace {

// The workers of the process still at work.
struct RunningWorkers {
    std::mutex lock;
    std::condition_variable ended;
    std::size_t count = 0;
};

RunningWorkers &runningWorkers()
{
    // Never destroyed: a worker may still end while the process exits.
    static auto *workers = new RunningWorkers;
    return *workers;
}

} // namespace

ExportWriterWorker::ExportWriterWorker(const QString &path, double extraEncodeTime,
                                       std::function<void(ExportWriterEvent)> tell)
    : outputPath(path)
    , m_extraEncodeTime(extraEncodeTime)
    , m_tell(std::move(tell))
{
}

ExportWriterWorker::~ExportWriterWorker() = default;

bool ExportWriterWorker::waitForAll(std::chrono::milliseconds limit)
{
    RunningWorkers &workers = runningWorkers();
    std::unique_lock lock(workers.lock);
    // True once the count is zero, false if the limit passes first.
    return workers.ended.wait_for(lock, limit, [&] { return workers.count == 0; });
}

void ExportWriterWorker::queue(Job job)
{
    const bool picture = std::holds_alternative<Picture>(job);
    bool startThread = false;
    {
        std::unique_lock lock(m_lock);
        // Jobs queued after a cancel are dropped.
        if (m_cancelled)
            return;
        if (picture) {
            // A picture blocks the caller while kMaxQueuedPictures wait; sounds and the finishing
            // job never wait.
            m_changed.wait(lock, [this] { return m_cancelled || m_queuedPictures < kMaxQueuedPictures; });
            if (m_cancelled)
                return;
            ++m_queuedPictures;
        }
        m_jobs.push_back(std::move(job));
        // Only the first queued job starts the thread; std::exchange returns the old flag.
        startThread = !std::exchange(m_threadStarted, true);
    }
    m_changed.notify_all();
    if (startThread) {
        {
            RunningWorkers &workers = runningWorkers();
            std::lock_guard lock(workers.lock);
            // Counted before the thread starts, so waitForAll() cannot miss a thread that is just
            // starting.
            ++workers.count;
        }
        // The thread keeps the worker until it has finished or discarded the file.
        std::thread([self = shared_from_this()]() mutable {
            self->run();
            // This thread's reference goes before the count falls.
            self.reset();
            RunningWorkers &workers = runningWorkers();
            {
                std::lock_guard lock(workers.lock);
                --workers.count;
            }
            workers.ended.notify_all();
        }).detach();
    }
}

void ExportWriterWorker::cancel()
{
    // The dropped jobs are swapped out and destroyed when this function returns, outside the lock.
    std::deque<Job> dropped;
    {
        std::lock_guard lock(m_lock);
        const ExportWriterStatus status = m_status.load();
        // A movie already at the target stays there.
        if (status != ExportWriterStatus::Completed && status != ExportWriterStatus::Failed) {
            // The thread sees m_cancelled at its next wait and discards the movie; a finish in
            // progress checks it under the same lock.
            m_cancelled = true;
            m_status.store(ExportWriterStatus::Cancelled);
            dropped.swap(m_jobs);
            m_queuedPictures = 0;
        }
    }
    m_changed.notify_all();
}

void ExportWriterWorker::run()
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_lock);
            m_changed.wait(lock, [this] { return m_cancelled || !m_jobs.empty(); });
            if (m_cancelled)
                break;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
            if (std::holds_alternative<Picture>(job))
                --m_queuedPictures;
        }
        // Wakes a queue() call waiting for room for a picture.
        m_changed.notify_all();
        // False after the finishing job, or after a cancel seen at setup; the movie has been dealt
        // with in both cases.
        if (!handle(job))
            return;
    }
    // Reached only through a cancel: whatever was written is thrown away.
    if (m_movie)
        m_movie->discard();
}

bool ExportWriterWorker::setupWriter(const Picture &picture)
{
    const auto *decoded = std::get_if<DecodedVideoFrame>(&picture.pixels);
    const auto *image = std::get_if<QImage>(&picture.pixels);
    // A nonzero movie size given with the picture wins over the picture's own;
    // ExportMovieFile::open rounds odd sides down.
    const std::uint32_t width = picture.movieWidth ? picture.movieWidth
        : decoded                                  ? std::uint32_t(decoded->width())
                                                   : std::uint32_t(image->width());
    const std::uint32_t height = picture.movieHeight ? picture.movieHeight
        : decoded                                    ? std::uint32_t(decoded->height())
                                                     : std::uint32_t(image->height());
    m_movie = std::make_unique<ExportMovieFile>(outputPath);
    return m_movie->open(width, height, picture.info.llTime);
}

bool ExportWriterWorker::handle(Job &job)
{
    if (auto *picture = std::get_if<Picture>(&job)) {
        if (!isSetup) {
            isSetup = true;
            // Setup runs once; after a failure every later picture is skipped and sounds find no
            // open movie.
            m_setupFailed = !setupWriter(*picture);
            if (m_setupFailed) {
                m_tell(ExportWriterEvent::SetupFail);
                return true;
            }
            // A cancel that came while the encoder was being set up stands.
            ExportWriterStatus unknown = ExportWriterStatus::Unknown;
            // Moves to Writing only from Unknown; if cancel() already set Cancelled, the movie is
            // discarded and the worker stops.
            if (!m_status.compare_exchange_strong(unknown, ExportWriterStatus::Writing)) {
                m_movie->discard();
                return false;
            }
            m_tell(ExportWriterEvent::SetupSuccess);
            m_tell(ExportWriterEvent::StartWriting);
        }
        if (m_setupFailed)
            return true;
        // m_extraEncodeTime counts seconds.
        if (m_extraEncodeTime > 0)
            std::this_thread::sleep_for(std::chrono::duration<double>(m_extraEncodeTime));
        bool encoded = false;
        if (const auto *decoded = std::get_if<DecodedVideoFrame>(&picture->pixels)) {
            if (decoded->isNull())
                KLLogWarning(wpMediaExport(), QStringLiteral("[KLExportMediaWriter] PixelBuffer is NULL"));
            else
                encoded = m_movie->appendPicture(*decoded->frame(), picture->info.llTime);
        } else {
            const QImage &image = std::get<QImage>(picture->pixels);
            if (image.isNull())
                KLLogWarning(wpMediaExport(), QStringLiteral("[KLExportMediaWriter] PixelBuffer is NULL"));
            else
                encoded = m_movie->appendPicture(image, picture->info.llTime);
        }
        // Let go of the picture at once: its producer learns it is done with.
        picture->pixels = QImage();
        if (encoded) {
            ++m_frameCount;
            m_tell(ExportWriterEvent::FrameWritten);
        }
        return true;
    }
    if (auto *sound = std::get_if<Sound>(&job)) {
        if (m_movie && m_movie->isOpen())
            m_movie->appendAudio(sound->pcm, sound->info);
        return true;
    }
    finish();
    return false;
}

void ExportWriterWorker::finish()
{
    if (!m_movie || !m_movie->isOpen()) {
        KLLogWarning(wpMediaExport(), QStringLiteral("finishWriting returned NO, Status:%1").arg(long(m_status.load())));
        m_tell(ExportWriterEvent::Stop);
        return;
    }
    // complete() runs outside the lock, so a cancel can arrive meanwhile; it is checked below.
    const bool completed = m_movie->complete();
    bool cancelled = false;
    bool placed = false;
    {
        // The rename and a cancel exclude each other: a cancelled export never
        // replaces the target, and a placed movie is not cancelled afterwards.
        std::lock_guard lock(m_lock);
        cancelled = m_cancelled;
        if (!cancelled) {
            // The rename is attempted only after a successful complete().
            placed = completed && m_movie->replaceTarget();
            m_status.store(placed ? ExportWriterStatus::Completed : ExportWriterStatus::Failed);
        }
    }
    // Anything not placed, a completed but cancelled movie included, is removed.
    if (!placed)
        m_movie->discard();
    // A cancelled export reports nothing more; its status stays Cancelled.
    if (cancelled)
        return;
    if (!placed) {
        KLLogWarning(wpMediaExport(), QStringLiteral("finishWriting returned NO, Status:%1").arg(long(ExportWriterStatus::Failed)));
        KLLogWarning(wpMediaExport(), QStringLiteral("finishWriting error %1.").arg(QStringLiteral("the movie could not be completed")));
    }
    m_tell(ExportWriterEvent::Stop);
}
