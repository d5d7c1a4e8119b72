#pragma once

#include "ui/common/Geometry.h"

#include <ostream>

// Readable failure messages for the user interface's bottom-left geometry.
namespace wp::ui {

inline void PrintTo(const Point &p, std::ostream *os)
{
    *os << "(" << p.x << ", " << p.y << ")";
}

inline void PrintTo(const Size &s, std::ostream *os)
{
    *os << s.width << " x " << s.height;
}

inline void PrintTo(const Rect &r, std::ostream *os)
{
    *os << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}

} // namespace wp::ui
