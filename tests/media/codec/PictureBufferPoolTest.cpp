/*
 * Checks PictureBufferPool. take() hands out a pixel buffer and wrap() turns it into a QImage. The
 * tests show that the buffer goes back to the pool only when the last QImage sharing it is
 * destroyed, and that this works even after the pool itself is gone or when another thread drops
 * the picture.
 */
#include "media/decoder/PictureBufferPool.h"

#include <QColor>

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr int kWidth = 6;
constexpr int kHeight = 4;
// 6 x 4 RGB888 pixels at 3 bytes each give rows of 18 bytes and 72 bytes per picture.
constexpr std::size_t kBytes = std::size_t(kWidth) * kHeight * 3;

// Fills a fresh buffer with value and wraps it. When where is given, it receives the buffer's
// address before ownership moves into the QImage.
QImage filledPicture(PictureBufferPool &pool, unsigned char value, const unsigned char **where = nullptr)
{
    auto pixels = pool.take(kBytes);
    std::memset(pixels.get(), value, kBytes);
    if (where)
        *where = pixels.get();
    return pool.wrap(std::move(pixels), kWidth, kHeight, kWidth * 3, QImage::Format_RGB888);
}

} // namespace

TEST(PictureBufferPool, ABufferIsReusedOnlyAfterTheLastCopyOfItsPictureIsGone)
{
    PictureBufferPool pool;
    const unsigned char *first = nullptr;
    QImage picture = filledPicture(pool, 0x11, &first);
    ASSERT_FALSE(picture.isNull());
    QImage copy = picture;
    picture = QImage();

    // Still held by the copy: later pictures get other buffers and leave it alone.
    std::vector<QImage> later;
    // Four new pictures are taken while the copy lives, and none may get the first buffer.
    for (unsigned char v = 0x20; v < 0x24; ++v) {
        const unsigned char *at = nullptr;
        later.push_back(filledPicture(pool, v, &at));
        EXPECT_NE(at, first);
    }
    EXPECT_EQ(copy.constBits(), first);
    EXPECT_EQ(copy.pixelColor(kWidth - 1, kHeight - 1), QColor(0x11, 0x11, 0x11));
    EXPECT_EQ(later.front().pixelColor(0, 0), QColor(0x20, 0x20, 0x20));

    copy = QImage();
    // With no copy left, the next take() returns the freed buffer.
    EXPECT_EQ(pool.take(kBytes).get(), first);
}

TEST(PictureBufferPool, PicturesOutliveThePoolAndMayBeReleasedOnAnotherThread)
{
    std::vector<QImage> kept;
    {
        PictureBufferPool pool;
        std::vector<QImage> dropped;
        // Odd values are kept. Even ones go to another thread to be dropped while this thread
        // keeps taking buffers from the same pool.
        for (unsigned char v = 1; v <= 8; ++v)
            (v % 2 ? kept : dropped).push_back(filledPicture(pool, v));
        // The owner drops its pictures on its own thread while decoding goes on.
        std::thread owner([pictures = std::move(dropped)]() mutable { pictures.clear(); });
        for (unsigned char v = 9; v <= 12; ++v)
            kept.push_back(filledPicture(pool, v));
        owner.join();
    }
    // After the pool is destroyed, the kept pictures still hold their own values, in the order
    // they were taken.
    const std::vector<int> expected{1, 3, 5, 7, 9, 10, 11, 12};
    ASSERT_EQ(kept.size(), expected.size());
    for (std::size_t i = 0; i < kept.size(); ++i)
        EXPECT_EQ(kept[i].pixelColor(kWidth - 1, kHeight - 1).red(), expected[i]);
}
