#include "ui/tile/KLPictureRect.h"
#include "ui/tile/KLPictureView.h"

#include <gtest/gtest.h>

using namespace wp::ui;

TEST(PictureRect, CentresThePictureWithHalvesRoundedAwayFromZero)
{
    struct Case {
        Size bounds, source;
        PictureScaling scaling;
        Rect expected;
    } cases[] = {
        // 640 x 480 in 400 x 400: r = 0.625, drawn 400 x 300 at (0, 50).
        {{400, 400}, {640, 480}, PictureScaling::ProportionallyUpOrDown, {0, 50, 400, 300}},
        // Scaled up: 176 x 144 in 600 x 400 -> r = 2.7778, drawn 488.89 x 400.
        {{600, 400}, {176, 144}, PictureScaling::ProportionallyUpOrDown, {56, 0, 489, 400}},
        // Half values: 2 x 1 in 101 x 101 -> drawn 101 x 50.5 at y 25.25.
        {{101, 101}, {2, 1}, PictureScaling::ProportionallyUpOrDown, {0, 25, 101, 51}},
        // Stretched, and drawn at its own size (centred, possibly beyond the view).
        {{400, 400}, {640, 480}, PictureScaling::AxesIndependently, {0, 0, 400, 400}},
        {{100, 100}, {305, 50}, PictureScaling::None, {-103, 25, 305, 50}},
        // No picture: nothing drawn.
        {{400, 400}, {0, 0}, PictureScaling::ProportionallyUpOrDown, {0, 0, 0, 0}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(pictureRectangle(c.bounds, c.source, c.scaling), c.expected)
            << c.bounds.width << "x" << c.bounds.height << " / " << c.source.width << "x" << c.source.height;
}

TEST(PictureRect, NearestGoesThroughA32BitFloat)
{
    EXPECT_EQ(nearestWhole(2.5), 3);
    EXPECT_EQ(nearestWhole(-2.5), -3);
    EXPECT_EQ(nearestWhole(-102.5), -103);
    // 0.49999999999 is 0.5 as a 32-bit float, so it rounds up.
    EXPECT_EQ(nearestWhole(0.49999999999), 1);
}

TEST(PictureView, DrawsIntoThePictureRectangleOfTheCamerasSize)
{
    KLPictureView view;
    view.resize(400, 400);
    QImage red(640, 480, QImage::Format_RGB32);
    red.fill(Qt::red);
    view.setImage(red);
    EXPECT_EQ(view.pictureRect(), (Rect{0, 50, 400, 300}));

    // Delivered scaled: measured against the camera's size all the same.
    view.setImage(red.scaled(200, 150), QSize(640, 480));
    EXPECT_EQ(view.pictureRect(), (Rect{0, 50, 400, 300}));
    QImage shot(400, 400, QImage::Format_ARGB32_Premultiplied);
    shot.fill(Qt::transparent);
    view.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(qAlpha(shot.pixel(200, 40)), 0) << "letterbox band above";
    EXPECT_EQ(shot.pixel(200, 200), qRgb(255, 0, 0));
    EXPECT_EQ(qAlpha(shot.pixel(200, 355)), 0) << "letterbox band below";

    view.setImage(QImage());
    EXPECT_TRUE(view.pictureRect().isEmpty());
}
