/*
 * Checks that KLMediaFrameSplitter cuts a byte stream of framed media records back into whole
 * records, whatever the sizes of the pieces it is fed. Each test builds records with makeFrame,
 * feeds them through a Collector that copies every emitted record, and compares the copies with
 * the input. Audio records are dropped unless setAudioEnabled(true) is called first. A header
 * whose lengths do not add up makes feed return BadTotal and leaves the splitter broken until
 * reset().
 */
#include "MediaTestSupport.h"

#include "media/frame/KLMediaFrameSplitter.h"

#include <gtest/gtest.h>

#include <vector>

using wp::test::FrameFields;
using wp::test::makeFrame;

namespace {

// The splitter's callback captures this and appends a copy of each emitted record to frames, so a
// Collector must stay where it was built while its splitter is fed.
struct Collector {
    std::vector<QByteArray> frames;
    KLMediaFrameSplitter splitter{[this](const char *data, std::size_t size) {
        frames.emplace_back(data, qsizetype(size));
    }};
};

// A K264 video record of 320 x 240 with the given flags and a payload of payloadSize copies of
// fill.
QByteArray video(std::uint32_t flags, int payloadSize, char fill)
{
    return makeFrame({.tag = "K264", .flags = flags, .width = 320, .height = 240}, QByteArray(payloadSize, fill));
}

// An audio record tagged G711 with reserved set to 8; the LengthLimits cases show that reserved
// takes part in the audio total.
QByteArray audio(int payloadSize, char fill)
{
    return makeFrame({.tag = "G711", .reserved = 8}, QByteArray(payloadSize, fill));
}

QByteArray sampleStream()
{
    // Five records of unequal sizes, including a one-byte audio payload, so chunk boundaries land
    // inside headers, inside payloads and on record ends.
    return video(1, 1000, 'a') + audio(320, 'b') + video(0, 57, 'c') + audio(1, 'd') + video(0, 3000, 'e');
}

} // namespace

TEST(KLMediaFrameSplitter, SameFramesWhateverTheChunking)
{
    const QByteArray body = sampleStream();
    Collector whole;
    whole.splitter.setAudioEnabled(true);
    ASSERT_EQ(whole.splitter.feed(body.constData(), std::size_t(body.size())),
              KLMediaFrameSplitter::FeedResult::Ok);
    // Fed in one piece, the splitter must emit all five records, and together they must rebuild
    // the stream byte for byte, so nothing is dropped, duplicated or trimmed.
    ASSERT_EQ(whole.frames.size(), 5u);
    EXPECT_EQ(whole.frames[0] + whole.frames[1] + whole.frames[2] + whole.frames[3] + whole.frames[4], body);

    // Chunks of 1, 7, 56, 57 and 1001 bytes cut the stream at different places, and each run must
    // give the same list as the whole-stream run.
    for (const std::size_t chunk : {std::size_t(1), std::size_t(7), std::size_t(56), std::size_t(57), std::size_t(1001)}) {
        Collector pieces;
        pieces.splitter.setAudioEnabled(true);
        for (std::size_t pos = 0; pos < std::size_t(body.size()); pos += chunk) {
            // The last chunk is clipped to whatever is left of the stream.
            const std::size_t n = std::min(chunk, std::size_t(body.size()) - pos);
            pieces.splitter.feed(body.constData() + pos, n);
        }
        EXPECT_EQ(pieces.frames, whole.frames) << "chunk size " << chunk;
    }
}

TEST(KLMediaFrameSplitter, FrameEndingAChunkIsHandedOnAtOnce)
{
    Collector c;
    const QByteArray first = video(1, 100, 'x');
    const QByteArray second = video(0, 100, 'y');
    // The first 10 bytes leave the header incomplete. The rest completes the record, which must
    // come out during this second feed rather than when the next record begins.
    c.splitter.feed(first.constData(), 10);
    c.splitter.feed(first.constData() + 10, std::size_t(first.size()) - 10);
    EXPECT_EQ(c.frames.size(), 1u);
    c.splitter.feed(second.constData(), std::size_t(second.size()));
    EXPECT_EQ(c.frames.size(), 2u);
}

TEST(KLMediaFrameSplitter, AudioFramesPassOnlyWhileEnabled)
{
    const QByteArray body = video(1, 10, 'v') + audio(10, 'a') + video(0, 10, 'w');
    Collector off;
    // Audio is off by default: of video, audio, video only the two video records come out, and the
    // second is the later video.
    off.splitter.feed(body.constData(), std::size_t(body.size()));
    ASSERT_EQ(off.frames.size(), 2u);
    EXPECT_EQ(off.frames[1], video(0, 10, 'w'));

    Collector on;
    on.splitter.setAudioEnabled(true);
    on.splitter.feed(body.constData(), std::size_t(body.size()));
    ASSERT_EQ(on.frames.size(), 3u);
    EXPECT_EQ(on.frames[1], audio(10, 'a'));
}

TEST(KLMediaFrameSplitter, LengthLimits)
{
    struct Case {
        const char *what;
        FrameFields fields;
        std::uint32_t frameSize;
        bool accepted;
    };
    const FrameFields v{.tag = "K264", .width = 2, .height = 2};
    const FrameFields a{.tag = "G711", .reserved = 0};
    auto withReserved = [](FrameFields s, std::uint32_t r) { s.reserved = r; return s; };
    // Each case feeds only a header carrying the given dwFrameSize. The case names imply an audio
    // total of dwFrameSize + 64 - reserved: 100 + 64 - 164 is 0, 100 + 64 - 165 wraps around, 100
    // + 64 - 101 = 63 is shorter than the header, and 100 + 64 - 99 = 65 is one byte past it. For
    // video, 65536 x 65536 wraps to 0 in 32 bits, and the splitter then treats the record as
    // audio.
    const Case cases[] = {
        {"largest video payload", v, 4'751'944, true},
        {"one byte more", v, 4'751'945, false},
        {"no payload", v, 0, false},
        {"width x height wraps to 0: read as audio", FrameFields{.tag = "K264", .width = 65536, .height = 65536}, 100, true},
        {"audio reserved = size + 64: total 0", withReserved(a, 164), 100, false},
        {"audio reserved = size + 65: total wraps", withReserved(a, 165), 100, false},
        {"audio total shorter than its header", withReserved(a, 101), 100, false},
        {"audio total exactly its header plus one", withReserved(a, 99), 100, true},
    };
    for (const Case &c : cases) {
        Collector col;
        col.splitter.setAudioEnabled(true);
        QByteArray header = makeFrame(c.fields, {});
        // Patch dwFrameSize to the case's value; the payload is not needed to
        // decide on the total.
        for (int i = 0; i < 4; ++i)
            header[52 + i] = char((c.frameSize >> (8 * i)) & 0xff);
        const auto result = col.splitter.feed(header.constData(), std::size_t(header.size()));
        EXPECT_EQ(result == KLMediaFrameSplitter::FeedResult::Ok, c.accepted) << c.what;
        // A rejected total must also leave the splitter broken, and an accepted one must not.
        EXPECT_EQ(col.splitter.isBroken(), !c.accepted) << c.what;
    }
}

TEST(KLMediaFrameSplitter, BadTotalStopsTheStreamUntilReset)
{
    Collector c;
    QByteArray bad = video(1, 10, 'x');
    bad[52] = bad[53] = bad[54] = bad[55] = 0; // dwFrameSize 0
    const QByteArray good = video(1, 10, 'g');
    // The stream is good + bad + good, and the first feed ends 30 bytes into the bad record's
    // header.
    const QByteArray body = good + bad + good;
    // The bad header straddles two chunks: it is caught when complete.
    EXPECT_EQ(c.splitter.feed(body.constData(), std::size_t(good.size()) + 30), KLMediaFrameSplitter::FeedResult::Ok);
    EXPECT_EQ(c.splitter.feed(body.constData() + good.size() + 30, std::size_t(body.size() - good.size() - 30)),
              KLMediaFrameSplitter::FeedResult::BadTotal);
    // Once broken, feed still reports Ok but emits nothing, so only the first good record has been
    // collected.
    EXPECT_EQ(c.splitter.feed(good.constData(), std::size_t(good.size())), KLMediaFrameSplitter::FeedResult::Ok);
    EXPECT_EQ(c.frames.size(), 1u);

    // reset() clears the broken state, and a record fed from its first byte afterwards comes out
    // again.
    c.splitter.reset();
    c.splitter.feed(good.constData(), std::size_t(good.size()));
    EXPECT_EQ(c.frames.size(), 2u);
}
