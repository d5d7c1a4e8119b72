#pragma once

#include "media/decoder/AudioInfo.h"
#include "media/export/LibavHandles.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <deque>
#include <memory>

class ExportAudioEncoder;
class ExportVideoEncoder;
class QImage;

// The movie of one export while it is being made: H.264 at a fixed size and
// AAC at 44,100 Hz stereo, muxed into a temporary file beside the target,
// which takes the target's place only once complete. Pictures are timed in
// milliseconds from the first one. Used by one thread at a time (the
// writer's worker).
class ExportMovieFile {
public:
    explicit ExportMovieFile(const QString &targetPath);
    // Discards a movie that was not completed.
    ~ExportMovieFile();
    ExportMovieFile(const ExportMovieFile &) = delete;
    ExportMovieFile &operator=(const ExportMovieFile &) = delete;

    // Makes the temporary file, the muxer and both encoders for pictures of
    // this size (odd sides are rounded down); false when any of them fails.
    bool open(std::uint32_t width, std::uint32_t height, std::int64_t firstPictureTime);
    bool isOpen() const { return m_output != nullptr; }

    // Encodes one picture taken at llTime (milliseconds); false when encoding
    // failed. A repeated or earlier time goes just after the last picture.
    bool appendPicture(const AVFrame &picture, std::int64_t llTime);
    bool appendPicture(const QImage &picture, std::int64_t llTime);
    // Encodes 16-bit PCM of any rate and channel count; false when the
    // format is unusable or encoding failed (each logged).
    bool appendAudio(const QByteArray &pcm, const AudioInfo &info);

    // Finishes the movie in the temporary file; false when it cannot be
    // completed. Then replaceTarget() or discard().
    bool complete();
    // Puts the completed movie at the target, replacing what was there.
    bool replaceTarget();
    // Removes the temporary file and everything made for it.
    void discard();

private:
    // Audio waits this long (in picture time) to show up before the movie is
    // laid out as video only; the encoded pictures wait in memory meanwhile.
    static constexpr std::int64_t kAudioWaitMilliseconds = 3000;
    // Audio more than this far behind its frame time is caught up with silence.
    static constexpr std::int64_t kMaxAudioGapSamples = 4410;
    // The duration of the last picture when no other picture tells it.
    static constexpr std::int64_t kSinglePictureMilliseconds = 40;

    bool createTemporaryFile();
    std::int64_t pictureTime(std::int64_t llTime);
    // Either form of picture: the encoder takes both.
    template <class Picture>
    bool encodePicture(const Picture &picture, std::int64_t llTime);
    bool writeHeader();
    bool takeVideoPacket(AVPacket *packet);
    bool writeVideoPacket(wp::media::libav::PacketPtr packet);
    bool takeAudioPacket(AVPacket *packet);
    bool writePacket(AVPacket *packet, AVStream *stream, AVRational timeBase);
    void logError(int error);

    const QString m_targetPath;
    QString m_temporaryPath;
    std::int64_t m_startTime = 0;
    std::int64_t m_lastVideoTime = -1;
    bool m_failed = false;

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
