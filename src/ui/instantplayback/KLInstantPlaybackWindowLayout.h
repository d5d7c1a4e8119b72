#pragma once

#include "ui/common/Geometry.h"

// Where the instant-playback window's controls lie in its content view of a
// given size (bottom-left coordinates): the picture over the upper two
// thirds with the time at its top left, the seek slider under it, and the
// range's ends under the slider's ends.
struct KLInstantPlaybackWindowLayout {
    wp::ui::Rect video_view;
    wp::ui::Rect timeSeekBar;
    wp::ui::Rect currDateTime;
    wp::ui::Rect startTimeText;
    wp::ui::Rect endTimeText;
    wp::ui::Rect notSupportWarming;

    static KLInstantPlaybackWindowLayout forSize(wp::ui::Size view)
    {
        const double w = view.width;
        const double h = view.height;
        return {{0, h / 3, w, 2 * h / 3}, {10, h / 3 - 25, w - 20, 30},   {0, h - 80, 120, 60},
                {0, h / 3 - 45, 80, 30},  {w - 80, h / 3 - 45, 80, 30}, {0, h - 100, 200, 30}};
    }
};
