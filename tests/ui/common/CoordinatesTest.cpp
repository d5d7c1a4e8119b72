#include "ui/common/QtCoordinates.h"

#include <QWidget>

#include <gtest/gtest.h>

using namespace wp::ui;

TEST(Coordinates, RectanglesHaveHalfOpenEdges)
{
    const Rect r{10, 20, 30, 40};
    EXPECT_TRUE(r.contains({10, 20}));      // left and bottom edges belong
    EXPECT_TRUE(r.contains({39.999, 59.999}));
    EXPECT_FALSE(r.contains({40, 30}));     // right edge does not
    EXPECT_FALSE(r.contains({20, 60}));     // nor the top edge
    EXPECT_FALSE(r.contains({9.999, 30}));
    EXPECT_FALSE(Rect{}.contains({0, 0}));  // an empty rectangle holds nothing
}

TEST(Coordinates, BottomLeftAndTopLeftMeetAtTheWidgetBoundary)
{
    // A 30 x 10 band at the top of a 100-high container sits at Qt's y 0.
    EXPECT_EQ(toTopLeft(Rect{5, 90, 30, 10}, 100), QRectF(5, 0, 30, 10));
    EXPECT_EQ(toTopLeft(Rect{0, 0, 50, 20}, 100), QRectF(0, 80, 50, 20));
    EXPECT_EQ(toBottomLeft(QRectF(0, 80, 50, 20), 100), (Rect{0, 0, 50, 20}));
    EXPECT_EQ(toTopLeft(Point{7, 0}, 100), QPointF(7, 100));
    EXPECT_EQ(toBottomLeft(QPointF(7, 25), 100), (Point{7, 75}));

    QWidget parent;
    parent.resize(200, 100);
    QWidget child(&parent);
    setFrame(&child, Rect{2, 2, 196, 73});   // a tile's picture area: (2, 2, W-4, H-27)
    EXPECT_EQ(child.geometry(), QRect(2, 25, 196, 73));
    EXPECT_EQ(frameOf(&child), (Rect{2, 2, 196, 73}));
}
