/*
 * Tests KLMediaFrameSplitter when it must first read a text header: two lines, the second holding
 * a signed status, before binary frames. HeaderCollector turns on audio and this header policy. It
 * gathers each frame the splitter emits and each status it reports. feedInPieces feeds input in
 * fixed-size chunks so that header and frame boundaries fall anywhere. The tests check header
 * parsing under many forms and chunk sizes, and text found where a frame should start. They also
 * check reset(), a splitter without the header policy that treats a leading line end as frame
 * data, and the frame size limit.
 */
#include "MediaTestSupport.h"

#include "media/frame/KLMediaFrameSplitter.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using wp::test::makeFrame;

namespace {

using Result = KLMediaFrameSplitter::FeedResult;

// A splitter with the playback policy: a text header first, audio on.
struct HeaderCollector {
    HeaderCollector()
    {
        splitter.setAudioEnabled(true);
        // Each header status is appended, so a test can tell one report from several.
        splitter.expectTextHeader([this](std::int64_t status) { statuses.push_back(status); });
    }

    Result feedInPieces(const QByteArray &bytes, qsizetype piece)
    {
        // Only the last chunk's result is returned. A failure in an earlier chunk shows up only
        // through the frames and statuses collected.
        Result last = Result::Ok;
        for (qsizetype pos = 0; pos < bytes.size(); pos += piece) {
            // The last piece is shorter when the size does not divide evenly: 10 bytes in pieces
            // of 4 are fed as 4, 4 and 2.
            const qsizetype n = std::min(piece, bytes.size() - pos);
            last = splitter.feed(bytes.constData() + pos, std::size_t(n));
        }
        return last;
    }

    std::vector<QByteArray> frames;
    std::vector<std::int64_t> statuses;
    // Each emitted frame is copied into a QByteArray so it can be compared after feed returns.
    KLMediaFrameSplitter splitter{[this](const char *data, std::size_t size) {
        frames.emplace_back(data, qsizetype(size));
    }};
};

QByteArray video(int payloadSize, char fill)
{
    return makeFrame({.tag = "K264", .flags = 1, .width = 320, .height = 240}, QByteArray(payloadSize, fill));
}

QByteArray audio(int payloadSize, char fill)
{
    return makeFrame({.tag = "G711", .reserved = 8}, QByteArray(payloadSize, fill));
}

} // namespace

TEST(KLMediaFrameSplitterTextHeader, HeaderIsSkippedHoweverItIsChunked)
{
    // Three frames of different sizes, with audio between two video frames, so audio passes
    // through as well.
    const QByteArray frames = video(300, 'a') + audio(80, 'b') + video(57, 'c');
    // Each case pairs a header with the status it must yield. The status line may end in CR LF or
    // carry text after the number; an empty line gives 0. Padding longer than the kept part of the
    // line must not hide the number, and a number too large is capped at the maximum int64.
    const struct {
        const char *name;
        QByteArray header;
        std::int64_t status;
    } headers[] = {
        {"LF", "get\n0\n", 0},
        {"CR LF", "get\r\n0\r\n", 0},
        {"status with text after it", "x\n12 more\n", 12},
        {"negative", "\n-3\n", -3},
        {"empty status line", "x\n\n", 0},
        // Padding longer than the part of the line that is kept.
        {"blanks before the status", "x\n" + QByteArray(40, ' ') + "-7\n", -7},
        {"zeros before the status", "x\n-" + QByteArray(40, '0') + "12\n", -12},
        {"a status too long for its type", "x\n" + QByteArray(40, '9') + "\n",
         std::numeric_limits<std::int64_t>::max()},
    };
    for (const auto &h : headers) {
        // Piece 1 splits every header byte into its own feed. Piece 4096 delivers the whole input
        // in one feed.
        for (const qsizetype piece : {qsizetype(1), qsizetype(3), qsizetype(64), qsizetype(4096)}) {
            SCOPED_TRACE(std::string(h.name) + ", pieces of " + std::to_string(piece));
            HeaderCollector c;
            EXPECT_EQ(c.feedInPieces(h.header + frames, piece), Result::Ok);
            // The status is reported exactly once, however many feeds the header took.
            EXPECT_EQ(c.statuses, std::vector<std::int64_t>{h.status});
            EXPECT_EQ(c.splitter.headerStatus(), h.status);
            ASSERT_EQ(c.frames.size(), 3u);
            // The frames must be byte-for-byte the input after the header: nothing of the header
            // is left and nothing is lost.
            EXPECT_EQ(c.frames[0] + c.frames[1] + c.frames[2], frames);
        }
    }
}

TEST(KLMediaFrameSplitterTextHeader, TextWhereAFrameShouldStartDropsTheRestOfTheChunk)
{
    // "x\n70\n\n": status 70, then text instead of a frame.
    HeaderCollector refused;
    const QByteArray reply = "x\n70\n\nsession not found\n";
    // Text after the blank line where a frame should start makes the feed return
    // TextInsteadOfFrame. The status parsed before it is still kept.
    EXPECT_EQ(refused.splitter.feed(reply.constData(), std::size_t(reply.size())), Result::TextInsteadOfFrame);
    EXPECT_EQ(refused.splitter.headerStatus(), 70);
    EXPECT_TRUE(refused.frames.empty());

    // With status 0 the text is dropped just the same; a frame at the start
    // of the next chunk is read again, and a frame begun earlier completes.
    HeaderCollector ok;
    const QByteArray first = video(100, 'a');
    const QByteArray second = video(100, 'b');
    // A complete frame, then a line end and text, then a second frame, all in one chunk.
    const QByteArray chunk1 = "x\n0\n" + first + "\ntrailing text" + second;
    EXPECT_EQ(ok.splitter.feed(chunk1.constData(), std::size_t(chunk1.size())), Result::TextInsteadOfFrame);
    // Only the first frame comes out. The second, which follows the text in the same chunk, is
    // dropped with it.
    ASSERT_EQ(ok.frames.size(), 1u);
    EXPECT_EQ(ok.frames[0], first);
    // The dropped frame is fed again from the next chunk's start, split into 30 bytes and the
    // rest, and must come out whole.
    EXPECT_EQ(ok.splitter.feed(second.constData(), 30), Result::Ok);
    EXPECT_EQ(ok.splitter.feed(second.constData() + 30, std::size_t(second.size() - 30)), Result::Ok);
    ASSERT_EQ(ok.frames.size(), 2u);
    EXPECT_EQ(ok.frames[1], second);
}

TEST(KLMediaFrameSplitterTextHeader, ResetReadsTheNextHeaderAndNoHeaderPolicyLeavesLineEndsAlone)
{
    HeaderCollector c;
    const QByteArray reply1 = "x\n4\n";
    c.splitter.feed(reply1.constData(), std::size_t(reply1.size()));
    // After reset the status reads 0 and the splitter expects a new header. The second status, 0,
    // is recorded as a separate report.
    c.splitter.reset();
    EXPECT_EQ(c.splitter.headerStatus(), 0);
    const QByteArray reply2 = "x\n0\n" + video(10, 'z');
    c.splitter.feed(reply2.constData(), std::size_t(reply2.size()));
    EXPECT_EQ(c.statuses, (std::vector<std::int64_t>{4, 0}));
    ASSERT_EQ(c.frames.size(), 1u);

    // A live stream has no text header: a frame whose first byte is a line
    // end ("\n" as the first letter of its codec tag) is still a frame.
    std::vector<QByteArray> frames;
    // No expectTextHeader call, so this splitter reads frames from the first byte.
    KLMediaFrameSplitter live([&](const char *data, std::size_t size) { frames.emplace_back(data, qsizetype(size)); });
    const QByteArray odd = makeFrame({.tag = "\nXYZ", .flags = 1, .width = 2, .height = 2}, QByteArray(10, 'q'));
    EXPECT_EQ(live.feed(odd.constData(), std::size_t(odd.size())), Result::Ok);
    EXPECT_EQ(frames.size(), 1u);
}

TEST(KLMediaFrameSplitterTextHeader, FrameLimitIsAPolicy)
{
    // The kplay parser accepts at most 786,432 bytes a frame.
    constexpr std::uint64_t limit = 786'432;
    // The two payloads bracket the limit by one byte: limit-56 is accepted and limit-55 is refused
    // with BadTotal. So video() adds 56 bytes to its payload as counted against the limit.
    for (const auto &[payload, ok] : {std::pair{int(limit - 56), true}, std::pair{int(limit - 55), false}}) {
        std::vector<QByteArray> frames;
        KLMediaFrameSplitter s([&](const char *data, std::size_t size) { frames.emplace_back(data, qsizetype(size)); },
                               limit);
        const QByteArray frame = video(payload, 'v');
        EXPECT_EQ(s.feed(frame.constData(), std::size_t(frame.size())), ok ? Result::Ok : Result::BadTotal)
            << "payload " << payload;
        EXPECT_EQ(frames.size(), ok ? 1u : 0u);
    }
}
