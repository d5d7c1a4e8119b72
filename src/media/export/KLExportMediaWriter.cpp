#include "media/export/KLExportMediaWriter.h"

#include "service/core/KLLog.h"
#include "media/log/MediaLog.h"
#include "service/core/MainThread.h"
#include "media/export/KLExportMediaWriterDelegate.h"
#include "media/export/KLExportTimings.h"

#include <QFileInfo>
#include <QUrl>

#include <utility>

KLExportMediaWriter::KLExportMediaWriter(const QString &path)
    : outputPath(QFileInfo(path).absoluteFilePath())
    , m_worker(std::make_shared<ExportWriterWorker>(
          outputPath, wp::KLExportTimings::current().extraEncodeTimePerPicture,
          [this, alive = std::weak_ptr<const int>(m_alive)](ExportWriterEvent event) {
              // What the worker did before it saw a cancel is not told after it.
              wp::MainThread::post([this, alive, event] {
                  if (alive.lock() && !m_cancelCalled)
                      notify(event);
              });
          }))
{
    KLLogDebug(wpMediaExport(), QUrl::fromLocalFile(outputPath).toString());
}

KLExportMediaWriter::~KLExportMediaWriter()
{
    // The owner is going away too: the worker finishes without telling it.
    if (m_started && !m_ended)
        m_worker->queue(ExportWriterWorker::Finish{});
}

void KLExportMediaWriter::notify(ExportWriterEvent event)
{
    if (!m_delegate)
        return;
    switch (event) {
    case ExportWriterEvent::SetupSuccess:
        m_delegate->notifySetupWriterSuccess();
        break;
    case ExportWriterEvent::SetupFail:
        m_delegate->notifySetupWriterFail();
        break;
    case ExportWriterEvent::StartWriting:
        m_delegate->notifyWriterStartWriting();
        break;
    case ExportWriterEvent::FrameWritten:
        m_delegate->notifyWriteOneFrameSucces();
        break;
    case ExportWriterEvent::Stop:
        m_delegate->notifyExportMediaStop();
        break;
    }
}

template <class Picture>
void KLExportMediaWriter::queuePicture(Picture picture, const ImageInfo &info)
{
    if (m_ended)
        return;
    if (!m_started) {
        imageInfo = info;
        m_started = true;
    }
    m_worker->queue(ExportWriterWorker::Picture{std::move(picture), info, imageInfo.dwWidth, imageInfo.dwHeight});
}

void KLExportMediaWriter::appendVideoFrame(const QImage &picture, const ImageInfo &info)
{
    if (m_ended)
        return;
    // Pixels shared with the caller would be freed by whichever side lets go
    // last, the worker's reading ordered before that only by the count Qt
    // keeps inside its own library, where ThreadSanitizer cannot follow it.
    // A copy of the worker's own is read and freed on the worker alone.
    queuePicture(picture.copy(), info);
}

void KLExportMediaWriter::appendVideoFrame(const DecodedVideoFrame &picture, const ImageInfo &info)
{
    queuePicture(picture, info);
}

void KLExportMediaWriter::appendAudioFrame(const QByteArray &pcm, const AudioInfo &info)
{
    // Sound before the first picture is not part of the movie.
    if (m_started && !m_ended)
        m_worker->queue(ExportWriterWorker::Sound{pcm, info});
}

void KLExportMediaWriter::stopWriter()
{
    if (!m_ended) {
        m_ended = true;
        m_worker->queue(ExportWriterWorker::Finish{});
    }
    KLLogDebug(wpMediaExport(), QStringLiteral("Writer stop"));
}

void KLExportMediaWriter::cancelWriter()
{
    m_worker->cancel();
    m_ended = true;
    m_cancelCalled = true;
    KLLogDebug(wpMediaExport(), QStringLiteral("Writer Cancel"));
}
