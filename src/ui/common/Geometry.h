#pragma once

// Geometry as the windows describe it: origin at the bottom left, y upward,
// rectangles as (x, y, width, height) in doubles. Models keep their numbers
// in these terms; only QtCoordinates turns them into Qt's top-left form, at
// the widget boundary. No Qt here, so models and their tests stay plain.
namespace wp::ui {

struct Point {
    double x = 0;
    double y = 0;

    bool operator==(const Point &) const = default;
};

struct Size {
    double width = 0;
    double height = 0;

    bool isEmpty() const { return width <= 0 || height <= 0; }
    bool operator==(const Size &) const = default;
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double minX() const { return x; }
    double minY() const { return y; }
    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    Size size() const { return {width, height}; }
    bool isEmpty() const { return width <= 0 || height <= 0; }

    // Half-open: the left and bottom edges belong to the rectangle, the right
    // and top edges do not, so rectangles that share an edge never both hold
    // a point.
    bool contains(Point p) const { return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY(); }

    bool operator==(const Rect &) const = default;
};

} // namespace wp::ui
