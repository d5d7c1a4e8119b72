#pragma once

#include "decoder/AudioInfo.h"
#include "decoder/ImageInfo.h"
#include "export/LibavHandles.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>
#include <deque>
#include <memory>

class ExportAudioEncoder;
class ExportVideoEncoder;
class KLExportMediaWriterDelegate;

// Writes the pictures and 16-bit PCM audio of one export into an MPEG-4 file:
// H.264 at the first picture's size, AAC at 44,100 Hz stereo. It sets itself
// up at the first picture and times pictures by their "llTime" from there.
//
// The movie is written to a temporary file beside the target and renamed over
// it only once complete, so the file already at the target survives a
// cancelled or failed export. The writer never drops a frame for being busy:
// each call encodes before it returns. One thread feeds and finishes it.
class KLExportMediaWriter {
public:
    // The states of the file, as numbers in the log lines.
    enum class Status : long { Unknown = 0, Writing = 1, Completed = 2, Failed = 3, Cancelled = 4 };

    explicit KLExportMediaWriter(const QString &path);
    ~KLExportMediaWriter();
    KLExportMediaWriter(const KLExportMediaWriter &) = delete;
    KLExportMediaWriter &operator=(const KLExportMediaWriter &) = delete;

    void setDelegate(KLExportMediaWriterDelegate *delegate) { m_delegate = delegate; }
    void setImageInfo(const ImageInfo &info) { imageInfo = info; }

    void appendVideoFrame(const QImage &picture, const ImageInfo &info);
    void appendAudioFrame(const QByteArray &pcm, const AudioInfo &info);
    // Finishes the file with what has been written and puts it at the target.
    void stopWriter();
    // Discards the file; the target keeps what it held before.
    void cancelWriter();

    Status status() const { return m_status; }
    std::int32_t frameCount() const { return m_frameCount; }
    bool isRecording() const { return m_isRecording; }

private:
    // Audio waits this long (in picture time) to show up before the movie is
    // laid out as video only; the encoded pictures wait in memory meanwhile.
    static constexpr std::int64_t kAudioWaitMilliseconds = 3000;

    // Audio more than this far behind its frame time is caught up with silence.
    static constexpr std::int64_t kMaxAudioGapSamples = 4410;
    // The duration of the last picture when no other picture tells it.
    static constexpr std::int64_t kSinglePictureMilliseconds = 40;

    bool setupWriter(const QImage &picture);
    bool createTemporaryFile();
    void startRecording();
    void stopRecording();
    void cancelRecording();
    std::int64_t getTimeStamp(const ImageInfo &info);
    bool finishFile();
    void discardFile();

    bool writeHeader();
    bool takeVideoPacket(AVPacket *packet);
    bool writeVideoPacket(wp::media::libav::PacketPtr packet);
    bool takeAudioPacket(AVPacket *packet);
    bool writePacket(AVPacket *packet, AVStream *stream, AVRational timeBase);
    void logError(int error);
    void notify(void (KLExportMediaWriterDelegate::*handler)());

    const QString outputPath;
    QString m_temporaryPath;
    KLExportMediaWriterDelegate *m_delegate = nullptr;

    ImageInfo imageInfo;
    std::int64_t startTime = 0;
    std::int64_t m_lastVideoTime = -1;
    std::int32_t m_frameCount = 0;
    bool isSetup = false;
    bool m_isRecording = false;
    bool m_failed = false;
    Status m_status = Status::Unknown;

    wp::media::libav::OutputContextPtr m_output;
    std::unique_ptr<ExportVideoEncoder> m_video;
    std::unique_ptr<ExportAudioEncoder> m_audio;
    AVStream *m_videoStream = nullptr;
    AVStream *m_audioStream = nullptr;
    bool m_headerWritten = false;
    bool m_audioSeen = false;
    // Encoded pictures kept back until the header is out, and the newest one,
    // kept back until the next tells its duration.
    std::deque<wp::media::libav::PacketPtr> m_pendingVideo;
    wp::media::libav::PacketPtr m_heldVideo;
    std::int64_t m_lastVideoDuration = 0;
};
