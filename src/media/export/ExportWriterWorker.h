#pragma once

#include "media/decoder/AudioInfo.h"
#include "media/decoder/DecodedVideoFrame.h"
#include "media/decoder/ImageInfo.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <variant>

class ExportMovieFile;

// The states of an export's file, as numbers in the log lines.
enum class ExportWriterStatus : long { Unknown = 0, Writing = 1, Completed = 2, Failed = 3, Cancelled = 4 };

// What the export writer's worker tells its writer.
enum class ExportWriterEvent { SetupSuccess, SetupFail, StartWriting, FrameWritten, Stop };

// The export writer's worker: encodes and writes the jobs handed to it, in
// order, on a thread of its own. The thread holds the worker until it ends,
// so a writer that goes away never waits for it: the worker finishes or
// discards the file by itself. waitForAll() lets the process wait for those
// still at work before it ends.
//
// Threads: queue and cancel on the writer's thread; events are told on the
// worker's thread.
class ExportWriterWorker : public std::enable_shared_from_this<ExportWriterWorker> {
public:
    static constexpr std::size_t kMaxQueuedPictures = 32;

    struct Picture {
        std::variant<QImage, DecodedVideoFrame> pixels;
        ImageInfo info;
        // The movie's size, taken from the first picture's "ImageInfo"; 0
        // means the picture's own.
        std::uint32_t movieWidth = 0;
        std::uint32_t movieHeight = 0;
    };
    struct Sound {
        QByteArray pcm;
        AudioInfo info;
    };
    struct Finish {};
    using Job = std::variant<Picture, Sound, Finish>;

    ExportWriterWorker(const QString &outputPath, double extraEncodeTime,
                       std::function<void(ExportWriterEvent)> tell);
    ~ExportWriterWorker();
    ExportWriterWorker(const ExportWriterWorker &) = delete;
    ExportWriterWorker &operator=(const ExportWriterWorker &) = delete;

    // Hands a job over, starting the thread at the first. While
    // kMaxQueuedPictures pictures wait, a picture holds its caller back until
    // the worker has taken one. Nothing is taken once cancelled.
    void queue(Job job);
    // Drops what waits; the file is discarded unless it is already in place.
    void cancel();

    ExportWriterStatus status() const { return m_status.load(); }
    std::int32_t frameCount() const { return m_frameCount.load(); }

    // Waits up to `limit` for every worker of the process to end; whether they have.
    static bool waitForAll(std::chrono::milliseconds limit);

private:
    void run();
    // False once the worker is to end.
    bool handle(Job &job);
    bool setupWriter(const Picture &picture);
    void finish();

    const QString outputPath;
    const double m_extraEncodeTime;
    const std::function<void(ExportWriterEvent)> m_tell;

    // Between the writer's thread and the worker.
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<Job> m_jobs;
    std::size_t m_queuedPictures = 0;
    bool m_cancelled = false;
    bool m_threadStarted = false;
    std::atomic<ExportWriterStatus> m_status{ExportWriterStatus::Unknown};
    std::atomic<std::int32_t> m_frameCount{0};

    // Worker.
    std::unique_ptr<ExportMovieFile> m_movie;
    bool isSetup = false;
    bool m_setupFailed = false;
};
