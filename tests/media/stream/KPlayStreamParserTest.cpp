/*
 * Tests KLNVREncodedKPlayStreamParser by feeding it whole bodies or byte pieces and recording what
 * it tells its delegate: statuses, errors, decoded pictures and audio. ParserRecorder keeps these
 * under one mutex because pictures come from the parser's decoding thread while the test thread
 * reads them. Each test feeds, waits with spinUntil when pictures are expected, then takes the
 * recorder's lock before checking. The cases cover byte-at-a-time input, refusals and oversized
 * frames, recovery through resetCurrentFrame, and silence once the parser is destroyed.
 */
#include "EventLoop.h"
#include "MediaTestSupport.h"
#include "PlaybackStreamTestSupport.h"

#include "media/stream/KLNVREncodedKPlayStreamParser.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

using namespace std::chrono_literals;

namespace wp::test {
namespace {

// Records what the parser reports, and on which thread.
class ParserRecorder : public KLNVRImageStreamParserDelegate {
public:
    void imageStreamParser(KLNVRImageStreamParser &, std::int64_t status) override
    {
        std::lock_guard g(mLock);
        events.push_back("status " + std::to_string(status));
    }
    void imageStreamParserDidEncounterError(KLNVRImageStreamParser &) override
    {
        std::lock_guard g(mLock);
        events.push_back("error");
    }
    void imageStreamParserDidEncounterError(KLNVRImageStreamParser &, std::int64_t code) override
    {
        std::lock_guard g(mLock);
        events.push_back("error " + std::to_string(code));
    }
    void imageStreamParser(KLNVRImageStreamParser &, const QImage &image, const QString &channelName,
                           const QString &timeStamp, const ImageInfo &info) override
    {
        std::lock_guard g(mLock);
        pictures.push_back({image.size(), channelName, timeStamp, info.llTime});
        // feeder is the thread that built the recorder, which in each test is also the thread
        // calling feed, so any nonzero count means a picture was delivered synchronously from
        // feed.
        picturesOnFeedingThread += std::this_thread::get_id() == feeder;
    }
    void imageStreamParser(KLNVRImageStreamParser &, const QByteArray &, const AudioInfo &) override
    {
        std::lock_guard g(mLock);
        ++audio;
    }

    // Used as the spinUntil condition while the decoding thread may still be appending.
    std::size_t pictureCount() const
    {
        std::lock_guard g(mLock);
        return pictures.size();
    }

    struct Picture {
        QSize size;
        QString name;
        QString timeStamp;
        std::int64_t llTime;
    };
    // Mutable so the const pictureCount can lock it; tests also lock it directly before reading
    // the vectors.
    mutable std::mutex mLock;
    std::vector<std::string> events;
    std::vector<Picture> pictures;
    int picturesOnFeedingThread = 0;
    int audio = 0;
    const std::thread::id feeder = std::this_thread::get_id();
};

void feedAll(KLNVRImageStreamParser &parser, const QList<QByteArray> &pieces)
{
    for (const QByteArray &piece : pieces)
        parser.feed(piece.constData(), std::size_t(piece.size()));
}

// 2026-03-01 08:15:00 UTC
constexpr std::int64_t kSeekTimeMs = 1772352900000;

TEST(KLNVREncodedKPlayStreamParser, ReportsStatusThenDecodedPicturesOnlyAndStopsCleanly)
{
    ParserRecorder recorder;
    KLNVREncodedKPlayStreamParser parser(&recorder);
    const QByteArray body = "get\r\n0\r\n" + jpegFrame(kSeekTimeMs) + pcmFrame(kSeekTimeMs + 20)
        + jpegFrame(kSeekTimeMs + 40, qRgb(0, 0, 200), "Lobby");
    feedAll(parser, piecesOf(body, 1)); // one byte a chunk, the header too
    ASSERT_TRUE(spinUntil([&] { return recorder.pictureCount() >= 2; }));
    parser.stopDecoder();

    std::lock_guard g(recorder.mLock);
    // The PCM frame between the two JPEG frames produces no event and, as checked below, no audio
    // call either.
    EXPECT_EQ(recorder.events, std::vector<std::string>{"status 0"});
    EXPECT_EQ(parser.nStatus(), 0);
    ASSERT_EQ(recorder.pictures.size(), 2u);
    EXPECT_EQ(recorder.pictures[0].size, QSize(kPictureWidth, kPictureHeight));
    EXPECT_EQ(recorder.pictures[0].timeStamp, QStringLiteral("2026-03-01 08:15:00"));
    EXPECT_EQ(recorder.pictures[1].name, QStringLiteral("Lobby"));
    EXPECT_EQ(recorder.pictures[1].llTime, kSeekTimeMs + 40);
    // Zero here confirms that both pictures came from another thread, not from inside feed.
    EXPECT_EQ(recorder.picturesOnFeedingThread, 0); // they come from the decoding thread
    EXPECT_EQ(recorder.audio, 0);
}

TEST(KLNVREncodedKPlayStreamParser, ErrorsAndRecovery)
{
    // The cases feed only its first 100 or 200 bytes, so the length in its header alone must make
    // the parser refuse it.
    const QByteArray tooLong = makeFrame({.tag = "kIVG", .flags = 1, .width = 8, .height = 8},
                                         QByteArray(int(KLNVREncodedKPlayStreamParser::kMaxFrameTotal - 55), 'x'));
    const struct {
        const char *name;
        QByteArray body;
        std::vector<std::string> events;
    } cases[] = {
        {"refusal with a code", "x\n70\n\n", {"status 70", "error 70"}},
        {"text after status 0 is dropped quietly", "x\n0\n\nnothing here\n", {"status 0"}},
        {"frame above the kplay limit", "x\n0\n" + tooLong.left(200), {"status 0", "error"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ParserRecorder recorder;
        KLNVREncodedKPlayStreamParser parser(&recorder);
        parser.feed(c.body.constData(), std::size_t(c.body.size()));
        // No wait before checking: statuses and errors are expected to be reported before feed
        // returns, unlike pictures.
        std::lock_guard g(recorder.mLock);
        EXPECT_EQ(recorder.events, c.events);
    }

    // After a bad length nothing more is read until the frame is reset.
    ParserRecorder recorder;
    KLNVREncodedKPlayStreamParser parser(&recorder);
    const QByteArray broken = "x\n0\n" + tooLong.left(100);
    parser.feed(broken.constData(), std::size_t(broken.size()));
    const QByteArray ignored = jpegFrame(kSeekTimeMs);
    // Fed while the parser is stuck on the bad length; it must produce no picture.
    parser.feed(ignored.constData(), std::size_t(ignored.size()));
    // Clears the stuck frame so the next bytes are read as a fresh frame.
    parser.resetCurrentFrame();
    const QByteArray good = jpegFrame(kSeekTimeMs + 40);
    parser.feed(good.constData(), std::size_t(good.size()));
    // Pictures are decoded in order: the first one in is the frame fed after the reset.
    ASSERT_TRUE(spinUntil([&] { return recorder.pictureCount() >= 1; }));
    std::lock_guard g(recorder.mLock);
    ASSERT_EQ(recorder.pictures.size(), 1u);
    EXPECT_EQ(recorder.pictures[0].llTime, kSeekTimeMs + 40);
}

TEST(KLNVREncodedKPlayStreamParser, NothingReachesTheDelegateAfterDestruction)
{
    ParserRecorder recorder;
    {
        // Thirty frames fed quickly leave work in the decoder queue when this scope ends.
        KLNVREncodedKPlayStreamParser parser(&recorder);
        const QByteArray header = "x\n0\n";
        parser.feed(header.constData(), std::size_t(header.size()));
        for (int i = 0; i < 30; ++i) {
            const QByteArray frame = jpegFrame(kSeekTimeMs + i * 40);
            parser.feed(frame.constData(), std::size_t(frame.size()));
        }
    } // destroyed with frames still queued for decoding
    // Pictures delivered before destruction are allowed. Any picture that arrives after this count
    // is taken would mean a callback outlived the parser.
    const std::size_t atDestruction = recorder.pictureCount();
    // No decoding thread is left to mark an end: what might outlive the
    // parser gets a moment.
    spinFor(200ms);
    EXPECT_EQ(recorder.pictureCount(), atDestruction);
}

} // namespace
} // namespace wp::test
