#pragma once

#include "ui/common/Geometry.h"

// Where the snapshot window's controls lie in its content view of a given
// size (bottom-left coordinates): the picture over the upper two thirds, the
// two buttons below it.
struct KLSnaphotWindowLayout {
    wp::ui::Rect m_ssView;
    wp::ui::Rect m_saveasBtn;
    wp::ui::Rect m_cancelBtn;

    static KLSnaphotWindowLayout forSize(wp::ui::Size view)
    {
        const double w = view.width;
        const double h = view.height;
        return {{40, h / 3 - 40, w - 80, 2 * h / 3}, {60, h / 3 - 90, 100, 25}, {w - 160, h / 3 - 90, 100, 25}};
    }
};
