#include "export/KLExportMediaWriter.h"

#include "core/KLLog.h"
#include "core/MainThread.h"
#include "export/ExportMovieFile.h"
#include "export/KLExportMediaWriterDelegate.h"
#include "export/KLExportTimings.h"

#include <QFileInfo>
#include <QUrl>

#include <chrono>
#include <utility>

extern "C" {
#include <libavutil/frame.h>
}

KLExportMediaWriter::KLExportMediaWriter(const QString &path)
    : outputPath(QFileInfo(path).absoluteFilePath())
    , m_extraEncodeTime(wp::KLExportTimings::current().extraEncodeTimePerPicture)
{
    KLLog(QUrl::fromLocalFile(outputPath).toString());
}

KLExportMediaWriter::~KLExportMediaWriter()
{
    // The owner is going away too: finish without telling it.
    m_delegate = nullptr;
    if (m_started && !m_ended) {
        m_ended = true;
        queue(Finish{});
    }
    if (m_worker.joinable())
        m_worker.join();
}

void KLExportMediaWriter::notify(void (KLExportMediaWriterDelegate::*handler)())
{
    wp::MainThread::post([alive = std::weak_ptr<const int>(m_alive), this, handler] {
        if (alive.lock() && m_delegate)
            (m_delegate->*handler)();
    });
}

void KLExportMediaWriter::queue(Job job)
{
    const bool picture = std::holds_alternative<Picture>(job);
    {
        std::unique_lock lock(m_lock);
        if (m_cancelled)
            return;
        if (picture) {
            m_changed.wait(lock, [this] { return m_cancelled || m_queuedPictures < kMaxQueuedPictures; });
            if (m_cancelled)
                return;
            ++m_queuedPictures;
        }
        m_jobs.push_back(std::move(job));
        if (!m_worker.joinable())
            m_worker = std::thread(&KLExportMediaWriter::runWorker, this);
    }
    m_changed.notify_all();
}

void KLExportMediaWriter::appendVideoFrame(const QImage &picture, const ImageInfo &info)
{
    if (m_ended)
        return;
    if (!m_started) {
        imageInfo = info;
        m_started = true;
    }
    queue(Picture{picture, info});
}

void KLExportMediaWriter::appendVideoFrame(const DecodedVideoFrame &picture, const ImageInfo &info)
{
    if (m_ended)
        return;
    if (!m_started) {
        imageInfo = info;
        m_started = true;
    }
    queue(Picture{picture, info});
}

void KLExportMediaWriter::appendAudioFrame(const QByteArray &pcm, const AudioInfo &info)
{
    // Sound before the first picture is not part of the movie.
    if (m_started && !m_ended)
        queue(Sound{pcm, info});
}

void KLExportMediaWriter::stopWriter()
{
    if (!m_ended) {
        m_ended = true;
        queue(Finish{});
    }
    KLLog(QStringLiteral("Writer stop"));
}

void KLExportMediaWriter::cancelWriter()
{
    std::deque<Job> dropped;
    {
        std::lock_guard lock(m_lock);
        Status status = m_status.load();
        // A movie already at the target stays there.
        if (status != Status::Completed && status != Status::Failed) {
            m_cancelled = true;
            m_status.store(Status::Cancelled);
            dropped.swap(m_jobs);
            m_queuedPictures = 0;
        }
    }
    m_changed.notify_all();
    m_ended = true;
    KLLog(QStringLiteral("Writer Cancel"));
}

void KLExportMediaWriter::runWorker()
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
        m_changed.notify_all();
        if (!handle(job))
            return;
    }
    if (m_movie)
        m_movie->discard();
}

bool KLExportMediaWriter::setupWriter(const Picture &picture)
{
    const auto *decoded = std::get_if<DecodedVideoFrame>(&picture.pixels);
    const auto *image = std::get_if<QImage>(&picture.pixels);
    const std::uint32_t width = imageInfo.dwWidth ? imageInfo.dwWidth
        : decoded                                 ? std::uint32_t(decoded->width())
                                                  : std::uint32_t(image->width());
    const std::uint32_t height = imageInfo.dwHeight ? imageInfo.dwHeight
        : decoded                                   ? std::uint32_t(decoded->height())
                                                    : std::uint32_t(image->height());
    m_movie = std::make_unique<ExportMovieFile>(outputPath);
    return m_movie->open(width, height, picture.info.llTime);
}

bool KLExportMediaWriter::handle(Job &job)
{
    if (auto *picture = std::get_if<Picture>(&job)) {
        if (!isSetup) {
            isSetup = true;
            m_setupFailed = !setupWriter(*picture);
            if (m_setupFailed) {
                notify(&KLExportMediaWriterDelegate::notifySetupWriterFail);
                return true;
            }
            m_status.store(Status::Writing);
            notify(&KLExportMediaWriterDelegate::notifySetupWriterSuccess);
            notify(&KLExportMediaWriterDelegate::notifyWriterStartWriting);
        }
        if (m_setupFailed)
            return true;
        if (m_extraEncodeTime > 0)
            std::this_thread::sleep_for(std::chrono::duration<double>(m_extraEncodeTime));
        bool encoded = false;
        if (const auto *decoded = std::get_if<DecodedVideoFrame>(&picture->pixels)) {
            if (decoded->isNull())
                KLLog(QStringLiteral("[KLExportMediaWriter] PixelBuffer is NULL"));
            else
                encoded = m_movie->appendPicture(*decoded->frame(), picture->info.llTime);
        } else {
            const QImage &image = std::get<QImage>(picture->pixels);
            if (image.isNull())
                KLLog(QStringLiteral("[KLExportMediaWriter] PixelBuffer is NULL"));
            else
                encoded = m_movie->appendPicture(image, picture->info.llTime);
        }
        // Let go of the picture at once: its producer learns it is done with.
        picture->pixels = QImage();
        if (encoded) {
            ++m_frameCount;
            notify(&KLExportMediaWriterDelegate::notifyWriteOneFrameSucces);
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

void KLExportMediaWriter::finish()
{
    if (!m_movie || !m_movie->isOpen()) {
        KLLog(QStringLiteral("finishWriting returned NO, Status:%1").arg(long(m_status.load())));
        notify(&KLExportMediaWriterDelegate::notifyExportMediaStop);
        return;
    }
    const bool completed = m_movie->complete();
    bool cancelled = false;
    bool placed = false;
    {
        // The rename and a cancel exclude each other: a cancelled export never
        // replaces the target, and a placed movie is not cancelled afterwards.
        std::lock_guard lock(m_lock);
        cancelled = m_cancelled;
        if (!cancelled) {
            placed = completed && m_movie->replaceTarget();
            m_status.store(placed ? Status::Completed : Status::Failed);
        }
    }
    if (!placed)
        m_movie->discard();
    if (cancelled)
        return;
    if (!placed) {
        KLLog(QStringLiteral("finishWriting returned NO, Status:%1").arg(long(Status::Failed)));
        KLLog(QStringLiteral("finishWriting error %1.").arg(QStringLiteral("the movie could not be completed")));
    }
    notify(&KLExportMediaWriterDelegate::notifyExportMediaStop);
}
