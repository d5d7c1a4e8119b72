#include "media/stream/NewestPictureHandOver.h"

#include <gtest/gtest.h>

namespace {

ImageInfo at(std::int64_t llTime)
{
    ImageInfo info;
    info.llTime = llTime;
    return info;
}

TEST(NewestPictureHandOver, KeepsTheNewestWaitingPictureAndCountsTheReplacedOnes)
{
    std::atomic<std::uint64_t> dropped{0};
    NewestPictureHandOver handOver(dropped);
    QImage picture;
    ImageInfo info;
    EXPECT_FALSE(handOver.take(picture, info)) << "nothing offered yet";

    // The first picture asks for a delivery; those offered before it ran
    // replace it and ask for none.
    EXPECT_TRUE(handOver.offer(QImage(4, 4, QImage::Format_RGB32), at(1)));
    EXPECT_FALSE(handOver.offer(QImage(4, 4, QImage::Format_RGB32), at(2)));
    EXPECT_FALSE(handOver.offer(QImage(8, 8, QImage::Format_RGB32), at(3)));
    EXPECT_EQ(dropped.load(), 2u);
    ASSERT_TRUE(handOver.take(picture, info));
    EXPECT_EQ(info.llTime, 3);
    EXPECT_EQ(picture.size(), QSize(8, 8));
    EXPECT_FALSE(handOver.take(picture, info)) << "delivered once";

    // Once delivered, the next picture asks for a delivery of its own.
    EXPECT_TRUE(handOver.offer(QImage(4, 4, QImage::Format_RGB32), at(4)));
    ASSERT_TRUE(handOver.take(picture, info));
    EXPECT_EQ(info.llTime, 4);
    EXPECT_EQ(dropped.load(), 2u);
}

} // namespace
