/*
 * Feeds encoded video through CIPPVideoDecoder and CDZMxPEGDecoder and checks both the RGB
 * pictures and the return codes. encodeVideo makes real streams with the named encoders.
 * HolderDriver wraps each packet in a MediaFrameData record with a fresh width x height x 3 output
 * buffer, resets the holder after -1 and lets tests sample the picture. The tests rely on these
 * codes: 0 for a shown picture, -1 for a failure, -2 for a MxPEG frame still in warm-up, -996 for
 * H.264 that needs more data and -999 for a JPEG whose size differs from the header.
 */
#include "MediaTestSupport.h"

#include "media/codec/CDZMxPEGDecoder.h"
#include "media/codec/CIPPVideoDecoder.h"
#include "media/codec/MediaFrameData.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <cstring>
#include <string>
#include <vector>

using wp::test::encodeVideo;
using wp::test::EncodedPicture;

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 120;

// Drives a video holder the way the front end does: a picture buffer of the
// header's size, and a fresh codec after a failure.
struct HolderDriver {
    CIPPVideoDecoder holder;
    std::vector<std::uint8_t> picture;

    // Input and output headers are identical, and the picture is resized and zeroed before every
    // call, so pixels left from an earlier frame cannot pass for a new picture.
    int decode(const char *tag, const QByteArray &data, bool key, std::uint32_t width = kWidth,
               std::uint32_t height = kHeight)
    {
        MediaFrameData record;
        std::memcpy(record.inputHeader.szFCC, tag, 4);
        record.inputHeader.dwFlags = key ? 1 : 0;
        record.inputHeader.dwWidth = width;
        record.inputHeader.dwHeight = height;
        record.inputHeader.dwFrameSize = std::uint32_t(data.size());
        record.outputHeader = record.inputHeader;
        picture.assign(std::size_t(width) * height * 3, 0);
        record.pInputData = reinterpret_cast<const std::uint8_t *>(data.constData());
        record.pOutputData = picture.data();
        record.outputCapacity = picture.size();
        const int result = holder.decode(&record);
        // After -1 the holder is reset, so the next frame meets a fresh codec, and the key-frame
        // test shows that a fresh codec starts only at a key frame.
        if (result == -1)
            holder.reset();
        return result;
    }

    // Red on the left, blue on the right, as the test encoder paints it.
    ::testing::AssertionResult showsTestPicture(std::uint32_t width = kWidth, std::uint32_t height = kHeight) const
    {
        // Samples the middle row at a quarter and at three quarters of the width. At 160 x 120
        // that is row 60, starting at byte 60 x 160 x 3 = 28800, at columns 40 and 120.
        const std::size_t row = std::size_t(height / 2) * width * 3;
        const std::uint8_t *left = picture.data() + row + (width / 4) * 3;
        const std::uint8_t *right = picture.data() + row + (3 * width / 4) * 3;
        // The thresholds leave room for lossy encoding: red must be above 180 on the left and blue
        // above 180 on the right, with the other channels below 80.
        if (left[0] > 180 && left[1] < 80 && left[2] < 80 && right[0] < 80 && right[1] < 80 && right[2] > 180)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "left " << int(left[0]) << "," << int(left[1]) << "," << int(left[2])
                                             << " right " << int(right[0]) << "," << int(right[1]) << ","
                                             << int(right[2]);
    }
};

struct CodecCase {
    const char *encoder;
    const char *tag;
};

} // namespace

TEST(VideoCodecs, RealStreamsDecodeIntoRgbPictures)
{
    // Each encoder is paired with the tag that makes the holder pick the matching codec.
    const CodecCase cases[] = {{"libx264", "K264"}, {"mpeg4", "KMP4"}, {"mjpeg", "KIVG"}};
    for (const CodecCase &c : cases) {
        SCOPED_TRACE(c.encoder);
        const auto pictures = encodeVideo(c.encoder, kWidth, kHeight, 12);
        ASSERT_EQ(pictures.size(), 12u);
        ASSERT_TRUE(pictures.front().key);
        HolderDriver driver;
        int shown = 0;
        for (const EncodedPicture &p : pictures) {
            if (driver.decode(c.tag, p.data, p.key) == 0) {
                ++shown;
                EXPECT_TRUE(driver.showsTestPicture());
            }
        }
        // All 12 packets, the first of them a key frame, must each show the test picture.
        EXPECT_EQ(shown, 12);
    }
}

TEST(VideoCodecs, HolderStartsEveryNewCodecAtAKeyFrame)
{
    const auto small = encodeVideo("libx264", kWidth, kHeight, 3);
    const auto large = encodeVideo("libx264", 2 * kWidth, 2 * kHeight, 3);
    HolderDriver driver;
    // A delta frame before any key frame fails.
    EXPECT_EQ(driver.decode("K264", small[1].data, false), -1) << "no key frame yet";
    EXPECT_EQ(driver.decode("K264", small[0].data, true), 0);
    EXPECT_EQ(driver.decode("K264", small[1].data, false), 0);
    // The header's new size makes the delta frame fail, and the reset that follows needs a key
    // frame at the new size.
    EXPECT_EQ(driver.decode("K264", large[1].data, false, 2 * kWidth, 2 * kHeight), -1) << "new size";
    EXPECT_EQ(driver.decode("K264", large[0].data, true, 2 * kWidth, 2 * kHeight), 0);
    EXPECT_TRUE(driver.showsTestPicture(2 * kWidth, 2 * kHeight));
    EXPECT_EQ(driver.holder.runningCodecID(), 0x40000);
}

TEST(VideoCodecs, H264ParameterSetsAloneNeedMoreDataWithoutAMessage)
{
    const auto pictures = encodeVideo("libx264", kWidth, kHeight, 1);
    const QByteArray &key = pictures.front().data;
    // The IDR slice (NAL type 5) follows the parameter sets in the same packet.
    qsizetype slice = -1;
    // Finds the first 00 00 01 start code whose NAL type, the low five bits of the next byte, is
    // 5. slice must be above 0 so that the parameter sets come before it.
    for (qsizetype i = 0; i + 3 < key.size() && slice < 0; ++i)
        if (key[i] == 0 && key[i + 1] == 0 && key[i + 2] == 1 && (key[i + 3] & 0x1f) == 5)
            slice = i;
    ASSERT_GT(slice, 0);
    HolderDriver driver;
    ::testing::internal::CaptureStderr();
    // The parameter sets alone give -996 and print nothing. The slice sent on its own afterwards
    // then decodes.
    EXPECT_EQ(driver.decode("K264", key.left(slice), true), -996);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(driver.decode("K264", key.mid(slice), false), 0);
    EXPECT_TRUE(driver.showsTestPicture());
}

TEST(VideoCodecs, JpegOfAnotherSizeThanTheHeaderGivesSizeMismatch)
{
    const auto pictures = encodeVideo("mjpeg", kWidth, kHeight, 3);
    HolderDriver driver;
    for (const EncodedPicture &p : pictures)
        EXPECT_EQ(driver.decode("KIVG", p.data, true, 2 * kWidth, 2 * kHeight), -999);
}

TEST(VideoCodecs, MxPEGShowsItsTwentyFirstGoodFrame)
{
    const auto pictures = encodeVideo("mjpeg", kWidth, kHeight, 21);
    ASSERT_EQ(pictures.size(), 21u);
    HolderDriver driver;
    // Two rounds of 20 warm-up frames each return -2. A garbage frame between the rounds returns
    // -1, and the driver's reset starts the count again, so frame 21 shows only after the second
    // full round.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 20; ++i)
            ASSERT_EQ(driver.decode("KXPG", pictures[std::size_t(i)].data, true), -2) << "frame " << i;
        if (round == 0) {
            // A failure in the warm-up starts the count again.
            ::testing::internal::CaptureStderr();
            EXPECT_EQ(driver.decode("KXPG", QByteArray(300, 'x'), true), -1);
            ::testing::internal::GetCapturedStderr();
        }
    }
    EXPECT_EQ(driver.decode("KXPG", pictures[20].data, true), 0);
    EXPECT_TRUE(driver.showsTestPicture());
}

TEST(VideoCodecs, MxPEGRefusesMalformedFrames)
{
    const QByteArray good = encodeVideo("mjpeg", kWidth, kHeight, 1).front().data;
    ASSERT_TRUE(good.startsWith(QByteArray::fromHex("ffd8ffe0")));
    // A valid JPEG cut at 200 bytes, followed by an end-of-image marker and 100 zero bytes.
    QByteArray earlyEnd = good.left(200) + QByteArray::fromHex("ffd9") + QByteArray(100, '\0');
    QByteArray wrongStart = good;
    // Changes the fourth byte so the frame starts FFD8FFE1 instead of FFD8FFE0.
    wrongStart[3] = char(0xE1);
    CDZMxPEGDecoder probe;
    ASSERT_EQ(probe.init(kWidth, kHeight, 1), 0);
    struct Case {
        QByteArray frame;
        const char *message;
    };
    // Each malformed frame must give -1 and exactly its message on stderr. The cases are a wrong
    // start, a two-byte frame, 255 bytes, a frame one byte short of the input capacity, and an end
    // marker that comes too early.
    const Case cases[] = {
        {wrongStart, "CDZMxPEGDecoder::DecodeFrame - !(FFD8FFE0).\n"},
        {QByteArray::fromHex("ffd8"), "CDZMxPEGDecoder::DecodeFrame - !(FFD8FFE0).\n"},
        {good.left(255), "CDZMxPEGDecoder::DecodeFrame - BufferSize error.\n"},
        {good + QByteArray(int(probe.inputCapacity()) - good.size() - 1, '\0'),
         "CDZMxPEGDecoder::DecodeFrame - BufferSize error.\n"},
        {earlyEnd, "CDZMxPEGDecoder::DecodeFrame - FFD9 error.\n"},
    };
    for (const Case &c : cases) {
        HolderDriver driver;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(driver.decode("KXPG", c.frame, true), -1);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.message);
    }
    // The input capacity is capped at 2100 x 1600 whatever the picture size.
    CDZMxPEGDecoder large;
    ASSERT_EQ(large.init(3840, 2160, 1), 0);
    // 5'040'000 equals 2100 x 1600 x 1.5, far below what 3840 x 2160 would take.
    EXPECT_EQ(large.inputCapacity(), 5'040'000u);
}

TEST(VideoCodecs, GarbageAndTruncatedFramesNeverCrashAndGoodFramesStillDecodeAfterThem)
{
    // The fixed seed makes the damaged frames the same on every run.
    QRandomGenerator random(7);
    const CodecCase cases[] = {{"libx264", "K264"}, {"mpeg4", "KMP4"}, {"mjpeg", "KIVG"}, {"mjpeg", "KXPG"}};
    for (const CodecCase &c : cases) {
        SCOPED_TRACE(c.tag);
        // MxPEG shows its 21st good frame.
        const auto pictures = encodeVideo(c.encoder, kWidth, kHeight, 21);
        HolderDriver driver;
        for (int i = 0; i < 40; ++i) {
            QByteArray frame = pictures[std::size_t(i) % pictures.size()].data;
            // Three kinds of damage take turns: a random truncation, twenty random bytes
            // overwritten, or 1 to 4999 copies of one random byte. A truncation to zero length is
            // skipped.
            switch (i % 3) {
            case 0: frame.truncate(int(random.bounded(frame.size()))); break;
            case 1:
                for (int k = 0; k < 20; ++k)
                    frame[int(random.bounded(frame.size()))] = char(random.bounded(256));
                break;
            default: frame = QByteArray(int(random.bounded(1, 5000)), char(random.bounded(256))); break;
            }
            if (frame.isEmpty())
                continue;
            ::testing::internal::CaptureStderr();
            // Every damaged frame is sent as a key frame and its result is ignored, since only not
            // crashing matters here. stderr is captured to keep the output quiet.
            driver.decode(c.tag, frame, true);
            ::testing::internal::GetCapturedStderr();
        }
        int shown = 0;
        ::testing::internal::CaptureStderr();
        for (const EncodedPicture &p : pictures) {
            if (driver.decode(c.tag, p.data, p.key) == 0) {
                ++shown;
                EXPECT_TRUE(driver.showsTestPicture());
            }
        }
        ::testing::internal::GetCapturedStderr();
        // At least one clean picture must show the test pattern after all the damage.
        EXPECT_GT(shown, 0);
    }
}
