/*
 * Builds wire frames for stream tests and records what a playback request reports to its delegate.
 * jpegFrame and pcmFrame wrap a payload with makeFrame. jpegFrame's payload is a flat-coloured
 * picture saved as JPEG at quality 90. piecesOf cuts a byte array into chunks for a stub server to
 * send one at a time. PlaybackRecorder appends each callback's data under one mutex. Its getters
 * return copies under the same mutex, so a test can poll while the request reports from other
 * threads.
 */
#include "PlaybackStreamTestSupport.h"

#include "MediaTestSupport.h"
#include "service/core/MainThread.h"

#include <QBuffer>

namespace wp::test {

QByteArray jpegFrame(std::int64_t llTime, QRgb colour, const char *osd)
{
    // The picture is kPictureWidth by kPictureHeight, the same size stated in the frame header.
    QImage image(kPictureWidth, kPictureHeight, QImage::Format_RGB888);
    image.fill(colour);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return makeFrame({.tag = "kIVG",
                      .flags = 1,
                      .width = kPictureWidth,
                      .height = kPictureHeight,
                      .llTime = llTime,
                      .osd = osd},
                     jpeg);
}

QByteArray pcmFrame(std::int64_t llTime, int bytes)
{
    // The payload is `bytes` copies of 0x01, so only its length matters to the tests.
    return makeFrame({.tag = "PCM ", .llTime = llTime, .reserved = 8}, QByteArray(bytes, '\x01'));
}

QList<QByteArray> piecesOf(const QByteArray &bytes, qsizetype size)
{
    QList<QByteArray> pieces;
    // For example, 10 bytes with size 4 give pieces of 4, 4 and 2 bytes. An empty array gives no
    // pieces.
    for (qsizetype pos = 0; pos < bytes.size(); pos += size)
        pieces.append(bytes.mid(pos, size));
    return pieces;
}

void PlaybackRecorder::decodedFrameImage(const QImage &image, const ImageInfo &info)
{
    std::lock_guard lock(mMutex);
    mPictures.push_back({image, info});
}

void PlaybackRecorder::decodedFrameAudio(const QByteArray &, const AudioInfo &)
{
    std::lock_guard lock(mMutex);
    ++mAudio;
}

void PlaybackRecorder::requestConnectStatusChanged(StreamConnectStatus status)
{
    std::lock_guard lock(mMutex);
    mStatuses.push_back(int(status));
}

void PlaybackRecorder::playbackStreamDidEnd(KLPlaybackStreamEnd end)
{
    // The thread is checked before taking the lock, and the check is about the calling thread, not
    // the lock.
    const bool main = MainThread::isCurrent();
    std::lock_guard lock(mMutex);
    mEnds.push_back(end);
    // Starts true and stays true only while every end seen so far came on the main thread. With no
    // ends at all, it reads true.
    mEndsOnMain = mEndsOnMain && main;
}

std::vector<int> PlaybackRecorder::statuses() const
{
    std::lock_guard lock(mMutex);
    return mStatuses;
}

std::vector<PlaybackRecorder::Picture> PlaybackRecorder::pictures() const
{
    std::lock_guard lock(mMutex);
    return mPictures;
}

std::size_t PlaybackRecorder::pictureCount() const
{
    std::lock_guard lock(mMutex);
    return mPictures.size();
}

std::size_t PlaybackRecorder::audioCount() const
{
    std::lock_guard lock(mMutex);
    return mAudio;
}

std::vector<KLPlaybackStreamEnd> PlaybackRecorder::ends() const
{
    std::lock_guard lock(mMutex);
    return mEnds;
}

std::size_t PlaybackRecorder::eventCount() const
{
    std::lock_guard lock(mMutex);
    // Counts statuses, pictures, audio frames and ends together, so one number shows whether
    // anything at all was reported.
    return mStatuses.size() + mPictures.size() + mAudio + mEnds.size();
}

bool PlaybackRecorder::endsWereOnMainThread() const
{
    std::lock_guard lock(mMutex);
    return mEndsOnMain;
}

} // namespace wp::test
