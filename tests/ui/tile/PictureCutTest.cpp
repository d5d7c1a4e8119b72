#include "ui/tile/KLPictureCut.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace wp::ui;

TEST(PictureCut, CopiesTheBottomLeftRectanglePixelForPixel)
{
    // 4 x 4 of distinct colours; row 0 is the top row.
    QImage picture(4, 4, QImage::Format_RGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            picture.setPixel(x, y, qRgb(x * 60, y * 60, 200));

    // (1, 1, 2, 2) from the bottom left covers rows 1 and 2 from the top.
    const QImage cut = cutPicture(picture, {1, 1, 2, 2}, {4, 4});
    ASSERT_EQ(cut.size(), QSize(2, 2));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(cut.pixel(x, y), picture.pixel(x + 1, y + 1)) << x << ", " << y;

    // The bottom-left pixel alone.
    EXPECT_EQ(cutPicture(picture, {0, 0, 1, 1}, {4, 4}).pixel(0, 0), picture.pixel(0, 3));

    // Beyond the picture: the rest is green.
    const QImage beyond = cutPicture(picture, {3, 3, 2, 2}, {4, 4});
    ASSERT_EQ(beyond.size(), QSize(2, 2));
    EXPECT_EQ(beyond.pixel(0, 1), picture.pixel(3, 0));
    EXPECT_EQ(beyond.pixel(1, 1), qRgb(0, 255, 0));
    EXPECT_EQ(beyond.pixel(0, 0), qRgb(0, 255, 0));

    // A picture delivered at half the size is cut at the same place.
    QImage half(2, 2, QImage::Format_RGB32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            half.setPixel(x, y, picture.pixel(x * 2, y * 2));
    const QImage halfCut = cutPicture(half, {2, 0, 2, 2}, {4, 4});
    ASSERT_EQ(halfCut.size(), QSize(1, 1));
    EXPECT_EQ(halfCut.pixel(0, 0), half.pixel(1, 1));
}
