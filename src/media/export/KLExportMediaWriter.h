#pragma once

#include "media/decoder/AudioInfo.h"
#include "media/decoder/DecodedVideoFrame.h"
#include "media/decoder/ImageInfo.h"
#include "media/export/ExportWriterWorker.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>

class KLExportMediaWriterDelegate;

// Writes the pictures and 16-bit PCM audio of one export into an MPEG-4 file:
// H.264 at the first picture's size, AAC at 44,100 Hz stereo. It sets itself
// up at the first picture and times pictures by their "llTime" from there.
//
// Encoding and writing run on a worker thread of the writer's own, fed
// through a queue: the calls only hand frames over, in order, and none is
// dropped for being late. While kMaxQueuedPictures pictures wait, a further
// picture holds its caller back until the worker has taken one (the export's
// stream never gets that far: it keeps fewer pictures in flight).
//
// The movie is written to a temporary file beside the target and renamed over
// it only once complete, so the file already at the target survives a
// cancelled or failed export.
//
// Threads: every call on the main thread; the delegate is told on the main
// thread too, after the worker's part is done (so stopWriter() returns at
// once and notifyExportMediaStop follows when the file is complete). No call
// waits for the worker, the destructor included.
class KLExportMediaWriter {
public:
    using Status = ExportWriterStatus;
    static constexpr std::size_t kMaxQueuedPictures = ExportWriterWorker::kMaxQueuedPictures;

    explicit KLExportMediaWriter(const QString &path);
    // A movie still being written is completed by the worker afterwards
    // (a cancelled one discarded), without telling the delegate.
    ~KLExportMediaWriter();
    KLExportMediaWriter(const KLExportMediaWriter &) = delete;
    KLExportMediaWriter &operator=(const KLExportMediaWriter &) = delete;

    void setDelegate(KLExportMediaWriterDelegate *delegate) { m_delegate = delegate; }
    void setImageInfo(const ImageInfo &info) { imageInfo = info; }

    // The worker gets a copy of the pixels, made here, that it alone holds.
    void appendVideoFrame(const QImage &picture, const ImageInfo &info);
    // A decoded 4:2:0 picture of the movie's size is encoded without a
    // conversion. The worker lets go of it once it is encoded.
    void appendVideoFrame(const DecodedVideoFrame &picture, const ImageInfo &info);
    void appendAudioFrame(const QByteArray &pcm, const AudioInfo &info);
    // Finishes the file with what has been handed over and puts it at the
    // target; notifyExportMediaStop follows. Once only.
    void stopWriter();
    // Drops what still waits and discards the file; the target keeps what it
    // held before. Nothing is told.
    void cancelWriter();

    Status status() const { return m_worker->status(); }
    // Pictures encoded so far.
    std::int32_t frameCount() const { return m_worker->frameCount(); }
    // Pictures have been handed over and the file is neither stopped nor cancelled.
    bool isRecording() const { return m_started && !m_ended; }

private:
    void notify(ExportWriterEvent event);
    // Either form of picture: the worker takes both.
    template <class Picture>
    void queuePicture(Picture picture, const ImageInfo &info);

    const QString outputPath;

    KLExportMediaWriterDelegate *m_delegate = nullptr;
    ImageInfo imageInfo;
    bool m_started = false; // a picture was handed over
    bool m_ended = false;   // stopped or cancelled
    bool m_cancelCalled = false;

    // Gone with the writer: notifications still on their way do nothing.
    const std::shared_ptr<const int> m_alive = std::make_shared<const int>(0);
    const std::shared_ptr<ExportWriterWorker> m_worker;
};
