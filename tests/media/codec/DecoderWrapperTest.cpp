/*
 * Tests DecoderWrapper end to end. Frames built by makeFrame, a tagged header plus payload with
 * video from encodeVideo, are pushed from the test thread, decoded on the wrapper's thread and
 * reported to a Recorder delegate. Recorder guards its lists with a mutex and can hold the
 * decoding thread inside the audio callback, which lets a test fill the wrapper's queue on
 * purpose. Tests wait for counts with spinUntil, use whenQueueEmpty to be sure every pushed frame
 * was handled, and call stopThread before reading Recorder's public lists without the lock. The
 * last test checks KLFrameRateAverage alone.
 */
#include "EventLoop.h"
#include "MediaTestSupport.h"

#include "media/decoder/DecoderWrapper.h"
#include "media/decoder/KLFrameRateAverage.h"
#include "media/frame/MediaFrameHeader.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

using wp::test::encodeVideo;
using wp::test::FrameFields;
using wp::test::makeFrame;

namespace {

// A small picture keeps encoding and decoding quick.
constexpr std::uint32_t kWidth = 160;
constexpr std::uint32_t kHeight = 120;

class Recorder : public DecoderWrapperDelegate {
public:
    void decodedFrameImage(const QImage &picture, const ImageInfo &info) override
    {
        std::lock_guard lock(m_lock);
        pictures.push_back(picture);
        imageInfos.push_back(info);
    }

    void decodedFrameAudio(const QByteArray &samples, const AudioInfo &info) override
    {
        std::unique_lock lock(m_lock);
        audio.push_back(samples);
        audioInfos.push_back(info);
        // While the gate is closed, the callback records its frame, marks itself blocked and
        // waits, holding up the decoding thread. wait releases the lock, so the test can still
        // read counts and open the gate.
        if (m_gateClosed) {
            m_blocked = true;
            m_gate.wait(lock, [this] { return !m_gateClosed; });
        }
    }

    void closeGate() { std::lock_guard lock(m_lock); m_gateClosed = true; }
    void openGate()
    {
        {
            std::lock_guard lock(m_lock);
            m_gateClosed = false;
        }
        // Notified after the lock is released, so the woken callback can take it at once.
        m_gate.notify_all();
    }
    bool isBlocked() { std::lock_guard lock(m_lock); return m_blocked; }
    std::size_t pictureCount() { std::lock_guard lock(m_lock); return pictures.size(); }
    std::size_t audioCount() { std::lock_guard lock(m_lock); return audio.size(); }
    // Returns spinUntil's result so a test can assert that the count was reached.
    bool waitForPictures(std::size_t n) { return wp::test::spinUntil([&] { return pictureCount() >= n; }); }
    bool waitForAudio(std::size_t n) { return wp::test::spinUntil([&] { return audioCount() >= n; }); }

    // Read only once the decoding thread is idle or stopped.
    std::vector<QImage> pictures;
    std::vector<ImageInfo> imageInfos;
    std::vector<QByteArray> audio;
    std::vector<AudioInfo> audioInfos;

private:
    std::mutex m_lock;
    std::condition_variable m_gate;
    bool m_gateClosed = false;
    bool m_blocked = false;
};

void push(DecoderWrapper &wrapper, const QByteArray &frame)
{
    wrapper.PushFrame(frame.constData(), std::size_t(frame.size()));
}

// Turns the event loop until every frame pushed so far has been decoded and reported.
bool waitUntilDecoded(DecoderWrapper &wrapper)
{
    // The flag is shared so the callback still has valid memory if it runs after this function has
    // given up and returned.
    auto done = std::make_shared<std::atomic<bool>>(false);
    wrapper.whenQueueEmpty([done] { *done = true; });
    return wp::test::spinUntil([done] { return done->load(); });
}

QByteArray videoFrame(const wp::test::EncodedPicture &p, std::uint32_t width = kWidth,
                      std::uint32_t height = kHeight, const char *tag = "K264")
{
    // flags 1 marks a key frame. llTime and osd come back in ImageInfo as llTime and name.
    return makeFrame({.tag = tag, .flags = p.key ? 1u : 0u, .width = width, .height = height,
                      .llTime = 1'400'000'000'999, .osd = "Front door"},
                     p.data);
}

QByteArray pcmFrame(int index)
{
    // 320 bytes all equal to index, so the order and identity of reported audio can be checked.
    return makeFrame({.tag = "PCM", .reserved = 8, .sampleRate = 8000, .bits = 16, .channels = 1},
                     QByteArray(320, char(index)));
}

} // namespace

TEST(DecoderWrapper, PicturesStartAtTheFirstKeyFrameAndCarryTheirImageInfo)
{
    const auto stream = encodeVideo("libx264", kWidth, kHeight, 8, 4);
    Recorder recorder;
    DecoderWrapper wrapper(&recorder);
    // Two non-key frames come before the stream and must be dropped, so 10 pushes give 8 pictures.
    // The asserts below expect red in the left quarter and blue in the right.
    push(wrapper, videoFrame(stream[1]));
    push(wrapper, videoFrame(stream[2]));
    for (const auto &p : stream)
        push(wrapper, videoFrame(p));
    ASSERT_TRUE(recorder.waitForPictures(8));
    ASSERT_TRUE(waitUntilDecoded(wrapper));
    wrapper.stopThread();
    ASSERT_EQ(recorder.pictures.size(), 8u);

    const QImage &picture = recorder.pictures.front();
    EXPECT_EQ(picture.format(), QImage::Format_RGB32);
    EXPECT_EQ(picture.size(), QSize(kWidth, kHeight));
    EXPECT_GT(qRed(picture.pixel(kWidth / 4, kHeight / 2)), 180);
    EXPECT_GT(qBlue(picture.pixel(3 * kWidth / 4, kHeight / 2)), 180);

    const QVariantMap info = recorder.imageInfos.front().toVariantMap();
    // QVariantMap returns its keys sorted. FPS is "0.000" because the first picture has no earlier
    // interval to average.
    EXPECT_EQ(info.keys(), (QStringList{"FPS", "codec", "dwHeight", "dwWidth", "llTime", "name", "timeStamp"}));
    EXPECT_EQ(info["codec"].toInt(), 0x40000);
    EXPECT_EQ(info["dwWidth"].toUInt(), kWidth);
    EXPECT_EQ(info["dwHeight"].toUInt(), kHeight);
    EXPECT_EQ(info["name"].toString(), "Front door");
    EXPECT_EQ(info["timeStamp"].toString(), "2014-05-13 16:53:20");
    EXPECT_EQ(info["llTime"].toLongLong(), 1'400'000'000'999);
    EXPECT_EQ(info["FPS"].toString(), "0.000");
}

TEST(DecoderWrapper, SizeChangeMidStreamKeepsPicturesComing)
{
    const auto small = encodeVideo("libx264", kWidth, kHeight, 10);
    const auto large = encodeVideo("libx264", 2 * kWidth, 2 * kHeight, 10);
    Recorder recorder;
    DecoderWrapper wrapper(&recorder);
    for (const auto &p : small)
        push(wrapper, videoFrame(p));
    for (const auto &p : large)
        push(wrapper, videoFrame(p, 2 * kWidth, 2 * kHeight));
    ASSERT_TRUE(recorder.waitForPictures(10));
    ASSERT_TRUE(waitUntilDecoded(wrapper));
    wrapper.stopThread();
    std::size_t largeCount = 0;
    for (const QImage &p : recorder.pictures)
        largeCount += p.size() == QSize(2 * kWidth, 2 * kHeight) ? 1 : 0;
    EXPECT_EQ(recorder.pictures.back().size(), QSize(2 * kWidth, 2 * kHeight));
    // The key frame of the new size and all that follow it are decoded.
    EXPECT_EQ(largeCount, 10u);
}

TEST(DecoderWrapper, FullQueueDropsVideoUpToTheNextKeyFrameAndAudioAlone)
{
    const auto stream = encodeVideo("libx264", kWidth, kHeight, 31, 30);
    ASSERT_TRUE(stream[30].key);
    Recorder recorder;
    DecoderWrapper wrapper(&recorder);
    push(wrapper, videoFrame(stream[0]));
    push(wrapper, videoFrame(stream[1]));
    ASSERT_TRUE(recorder.waitForPictures(2));

    recorder.closeGate();
    push(wrapper, pcmFrame(0));
    ASSERT_TRUE(wp::test::spinUntil([&] { return recorder.isBlocked(); }));
    // Frame 0 is held in the callback while frames 1 to 21 are queued. The test expects that to
    // fill the queue, so frame 22 and the video frame after it find it full.
    for (int i = 1; i <= 21; ++i)
        push(wrapper, pcmFrame(i));
    push(wrapper, pcmFrame(22));           // queue full: dropped alone
    push(wrapper, videoFrame(stream[2]));  // queue full: dropped, and skipping starts
    recorder.openGate();
    ASSERT_TRUE(recorder.waitForAudio(22));

    push(wrapper, videoFrame(stream[3]));  // not a key frame: still skipped
    push(wrapper, videoFrame(stream[30])); // the key frame ends the skipping
    ASSERT_TRUE(recorder.waitForPictures(3));
    ASSERT_TRUE(waitUntilDecoded(wrapper));
    wrapper.stopThread();
    EXPECT_EQ(recorder.pictures.size(), 3u);
    ASSERT_EQ(recorder.audio.size(), 22u);
    // The last audio is frame 21, showing that frame 22 was dropped and not delayed.
    EXPECT_EQ(recorder.audio.back(), QByteArray(320, char(21)));
}

TEST(DecoderWrapper, NothingIsDecodedAfterStopThread)
{
    const auto stream = encodeVideo("libx264", kWidth, kHeight, 4);
    Recorder recorder;
    DecoderWrapper wrapper(&recorder);
    push(wrapper, videoFrame(stream[0]));
    ASSERT_TRUE(recorder.waitForPictures(1));
    wrapper.stopThread();
    for (const auto &p : stream)
        push(wrapper, videoFrame(p));
    push(wrapper, pcmFrame(1));
    // No decoding thread is left to mark an end: the frames pushed after the
    // stop get a moment.
    wp::test::spinFor(std::chrono::milliseconds(100));
    EXPECT_EQ(recorder.pictures.size(), 1u);
    EXPECT_TRUE(recorder.audio.empty());
}

TEST(DecoderWrapper, VideoContainerIsDecodedAsItsInnerCodec)
{
    const auto stream = encodeVideo("mpeg4", kWidth, kHeight, 2);
    // Builds the container: a 4-byte big-endian total, the codec at byte 4, the word count at byte
    // 19, and 4 × words bytes before the media at 20 + 4 × words. With 2 words, total = media +
    // 24. A nonzero announced overrides the total.
    auto wrap = [](const QByteArray &media, const char *codec, std::uint32_t announced) {
        const int words = 2;
        QByteArray inner(20 + 4 * words, '\0');
        const std::uint32_t total = announced ? announced : std::uint32_t(16 + 4 * words + media.size());
        for (int i = 0; i < 4; ++i)
            inner[i] = char(total >> (24 - 8 * i));
        inner.replace(4, 4, codec);
        inner[19] = char(words);
        return inner + media;
    };
    Recorder recorder;
    DecoderWrapper wrapper(&recorder);
    // One byte too many announced: the media would leave the frame.
    push(wrapper, makeFrame({.tag = "KV6K", .flags = 1, .width = kWidth, .height = kHeight},
                            wrap(stream[0].data, "mp4v", std::uint32_t(16 + 8 + stream[0].data.size() + 1))));
    // The first frame, announcing one byte too many, gives no picture; only these two frames do.
    for (const auto &p : stream)
        push(wrapper, makeFrame({.tag = "KV6K", .flags = p.key ? 1u : 0u, .width = kWidth, .height = kHeight},
                                wrap(p.data, "mp4v", 0)));
    ASSERT_TRUE(recorder.waitForPictures(2));
    ASSERT_TRUE(waitUntilDecoded(wrapper));
    wrapper.stopThread();
    EXPECT_EQ(recorder.pictures.size(), 2u);
    EXPECT_EQ(recorder.imageInfos.front().codec, 0x20000);
}

TEST(DecoderWrapper, PlayableAudioIsHandedOnAsItIs)
{
    struct Case {
        const char *tag;
        int codec;
    };
    // Each tag must come through with its own codec value. The payload and the header's rate,
    // channels and bits are passed on unchanged.
    const Case cases[] = {{"PCM", 0x800}, {"A711", 0x1000}, {"g711", 0x2000}, {"0AAC", 64}};
    for (const Case &c : cases) {
        Recorder recorder;
        DecoderWrapper wrapper(&recorder);
        const QByteArray payload(160, 'p');
        push(wrapper, makeFrame({.tag = c.tag, .reserved = 8, .sampleRate = 16000, .bits = 8, .channels = 2}, payload));
        ASSERT_TRUE(recorder.waitForAudio(1)) << c.tag;
        wrapper.stopThread();
        EXPECT_EQ(recorder.audio.front(), payload);
        const QVariantMap info = recorder.audioInfos.front().toVariantMap();
        EXPECT_EQ(info.keys(), (QStringList{"codec", "dwSampleRate", "size", "wBitPerSample", "wChannel"}));
        EXPECT_EQ(info["codec"].toInt(), c.codec) << c.tag;
        EXPECT_EQ(info["size"].toInt(), 160);
        EXPECT_EQ(info["dwSampleRate"].toInt(), 16000);
        EXPECT_EQ(info["wChannel"].toInt(), 2);
        EXPECT_EQ(info["wBitPerSample"].toInt(), 8);
    }
}

TEST(DecoderWrapper, MalformedFramesNeverCrashAndAValidStreamStillDecodesAfterThem)
{
    const char *tags[] = {"K264", "KMP4", "KIVG", "KXPG", "KV6K", "FAAC", "PCM", "G726", "0AAC"};
    const auto valid = encodeVideo("libx264", kWidth, kHeight, 4);
    QRandomGenerator random(11);
    for (bool native : {true, false}) {
        SCOPED_TRACE(native ? "pass-through" : "decode everything");
        Recorder recorder;
        DecoderWrapper wrapper(&recorder);
        wrapper.useNativeDecoder(native);
        // 400 random frames of 56 to 599 bytes, cycling through the tags. Byte 4 is 1. Odd frames
        // get 16 to 79 in bytes 8 and 12 with the next three bytes zero.
        for (int i = 0; i < 400; ++i) {
            QByteArray frame(int(random.bounded(56, 600)), '\0');
            for (char &b : frame)
                b = char(random.bounded(256));
            std::memcpy(frame.data(), tags[i % std::size(tags)], 4);
            frame[4] = 1; // key frame
            if (i % 2) { // a small, plausible picture size
                frame[8] = char(16 + random.bounded(64));
                frame[9] = frame[10] = frame[11] = 0;
                frame[12] = char(16 + random.bounded(64));
                frame[13] = frame[14] = frame[15] = 0;
            }
            push(wrapper, frame);
        }
        ::testing::internal::CaptureStderr();
        const bool settled = waitUntilDecoded(wrapper);
        const std::size_t before = recorder.pictureCount();
        for (const auto &p : valid)
            push(wrapper, videoFrame(p));
        const bool decoded = recorder.waitForPictures(before + valid.size());
        wrapper.stopThread();
        ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(settled);
        ASSERT_TRUE(decoded);
        // The valid stream's last picture must be whole and correct after the noise, in both
        // native modes.
        const QImage last = recorder.pictures.back();
        EXPECT_EQ(last.size(), QSize(kWidth, kHeight));
        EXPECT_GT(qRed(last.pixel(kWidth / 4, kHeight / 2)), 180);
    }
}

TEST(KLFrameRateAverage, AveragesWholeMillisecondIntervals)
{
    KLFrameRateAverage rate;
    EXPECT_EQ(rate.addPicture(1000.0), 0.0);
    // 1040.5 - 1000 = 40.5 ms counts as 40 ms, so 1000 / 40 = 25.000.
    EXPECT_EQ(QString::asprintf("%.3f", rate.addPicture(1040.5)), "25.000") << "fractions of a ms are dropped";
    for (int i = 2; i < 60; ++i)
        rate.addPicture(1000.0 + 40.0 * i + 0.5);
    // 50 intervals are weighed at most: (91 + 50 x 40) / 51 = 41 ms.
    EXPECT_EQ(QString::asprintf("%.3f", rate.addPicture(1000.0 + 40.0 * 59 + 0.5 + 91)), "24.390");
}
