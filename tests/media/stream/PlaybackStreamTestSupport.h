#pragma once

#include "media/stream/KLGetPlaybackStreamRequestDelegate.h"

#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <mutex>
#include <vector>

namespace wp::test {

inline constexpr int kPictureWidth = 64;
inline constexpr int kPictureHeight = 48;

// A key frame of JPEG video ("kIVG"), one flat colour, stamped llTime.
QByteArray jpegFrame(std::int64_t llTime, QRgb colour = qRgb(200, 30, 30), const char *osd = "Cam 1");
// An audio frame of 16-bit PCM, 8 kHz mono, of `bytes` payload bytes.
QByteArray pcmFrame(std::int64_t llTime, int bytes = 320);
// Cuts bytes into pieces of `size` (the last one shorter).
QList<QByteArray> piecesOf(const QByteArray &bytes, qsizetype size);

// Records everything a playback stream request reports, from any thread.
class PlaybackRecorder : public KLGetPlaybackStreamRequestDelegate {
public:
    struct Picture {
        QImage image;
        ImageInfo info;
    };

    void decodedFrameImage(const QImage &image, const ImageInfo &info) override;
    void decodedFrameAudio(const QByteArray &audio, const AudioInfo &info) override;
    void requestConnectStatusChanged(StreamConnectStatus status) override;
    void playbackStreamDidEnd(KLPlaybackStreamEnd end) override;

    std::vector<int> statuses() const;
    std::vector<Picture> pictures() const;
    std::size_t pictureCount() const;
    std::size_t audioCount() const;
    std::vector<KLPlaybackStreamEnd> ends() const;
    std::size_t eventCount() const;
    bool endsWereOnMainThread() const;

private:
    mutable std::mutex mMutex;
    std::vector<int> mStatuses;
    std::vector<Picture> mPictures;
    std::size_t mAudio = 0;
    std::vector<KLPlaybackStreamEnd> mEnds;
    bool mEndsOnMain = true;
};

} // namespace wp::test
