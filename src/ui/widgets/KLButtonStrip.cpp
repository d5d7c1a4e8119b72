#include "ui/widgets/KLButtonStrip.h"

namespace wp::ui::buttonstrip {

std::array<Rect, 6> stripRects(qint64 frames, double pointWidth, double pixelWidth, double pixelHeight)
{
    // Offsets in units of the strip's point width, numerator over denominator.
    std::array<int, 6> numerators{};
    double denominator = 1;
    switch (frames) {
    case 1:
        break;
    case 3:
        numerators = {1, 0, -1, -1, 0, 1};
        denominator = 3;
        break;
    case 4:
        numerators = {3, 1, -1, -3, -3, -3};
        denominator = 8;
        break;
    case 6:
        numerators = {5, 3, 1, -1, -3, -5};
        denominator = 12;
        break;
    default:
        return {};
    }
    std::array<Rect, 6> rects;
    for (std::size_t i = 0; i < rects.size(); ++i)
        rects[i] = Rect{numerators[i] * pointWidth / denominator, 0, pixelWidth, pixelHeight};
    return rects;
}

qint64 rectIndexForState(qint64 state)
{
    return state >= Normal && state <= SelectedClicked ? state : Normal;
}

qint64 afterEnter(qint64 state, qint64 behaviour)
{
    if (state == Normal)
        return Hovered;
    if (state == Selected && behaviour == Toggles)
        return SelectedHovered;
    return state;
}

qint64 afterExit(qint64 state)
{
    switch (state) {
    case Hovered:
    case Clicked:
        return Normal;
    case Selected:
    case SelectedHovered:
    case SelectedClicked:
        return Selected;
    default:
        return state;
    }
}

qint64 afterPress(qint64 state, qint64 behaviour)
{
    switch (state) {
    case Normal:
    case Hovered:
        return Clicked;
    case SelectedHovered:
        return SelectedClicked;
    case Selected:
        return behaviour == Toggles ? SelectedClicked : Selected;
    default:
        return state;
    }
}

Release afterRelease(qint64 state, qint64 behaviour, bool inside)
{
    if (!inside)
        return {state, false};
    switch (state) {
    case Clicked:
        return {behaviour == Momentary ? qint64(Normal) : qint64(Selected), true};
    case SelectedClicked:
        return {Normal, true};
    default:
        return {state, true};
    }
}

} // namespace wp::ui::buttonstrip
