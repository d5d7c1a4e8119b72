/*
 * Holds the pure geometry and state machine of the image-strip button. stripRects gives one offset
 * rectangle per visual state. The after functions map a state and a pointer event to the next
 * state, and afterRelease also says whether a click happened.
 */
#include "ui/widgets/KLButtonStrip.h"

namespace wp::ui::buttonstrip {

std::array<Rect, 6> stripRects(std::int64_t frames, double pointWidth, double pixelWidth, double pixelHeight)
{
    // Offsets in units of the strip's point width, numerator over denominator.
    std::array<int, 6> numerators{};
    double denominator = 1;
    // For three frames on a 90-point strip, Normal gets x = 1*90/3 = 30, Hovered 0 and Clicked
    // -30; the selected states reuse those offsets in reverse order.
    switch (frames) {
    // One frame: every numerator stays 0, so every state draws the same picture at x = 0.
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

std::int64_t rectIndexForState(std::int64_t state)
{
    return state >= Normal && state <= SelectedClicked ? state : Normal;
}

std::int64_t afterEnter(std::int64_t state, std::int64_t behaviour)
{
    if (state == Normal)
        return Hovered;
    if (state == Selected && behaviour == Toggles)
        return SelectedHovered;
    return state;
}

std::int64_t afterExit(std::int64_t state)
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

std::int64_t afterPress(std::int64_t state, std::int64_t behaviour)
{
    switch (state) {
    case Normal:
    case Hovered:
        return Clicked;
    case SelectedHovered:
        return SelectedClicked;
    case Selected:
        // A selected button shows its pressed frame only when it toggles; a StaysSelected one
        // keeps Selected.
        return behaviour == Toggles ? SelectedClicked : Selected;
    default:
        return state;
    }
}

Release afterRelease(std::int64_t state, std::int64_t behaviour, bool inside)
{
    if (!inside)
        return {state, false};
    switch (state) {
    case Clicked:
        return {behaviour == Momentary ? std::int64_t(Normal) : std::int64_t(Selected), true};
    case SelectedClicked:
        // A click inside that ends a selected press always clears the selection.
        return {Normal, true};
    default:
        return {state, true};
    }
}

} // namespace wp::ui::buttonstrip
