#pragma once

#include "ui/common/Geometry.h"

#include <array>
#include <cstdint>

// The pure part of KLCustomizedButton: where its image strip is drawn for each
// visual state and how pointer events move it between states. No Qt widgets,
// so the whole table can be tested as numbers.
namespace wp::ui::buttonstrip {

// Visual states (KLCustomizedButton::buttonState).
enum State : std::int64_t {
    Normal = 0,
    Hovered = 1,
    Clicked = 2,
    Selected = 3,
    SelectedHovered = 4,
    SelectedClicked = 5,
};
// Selection behaviours (KLCustomizedButton::reactToSelection).
enum Behaviour : std::int64_t { Momentary = 0, StaysSelected = 1, Toggles = 2 };

// The six rectangles, in state order, for a strip of `frames` frames whose
// image is `pointWidth` points wide and `pixelWidth` x `pixelHeight` pixels.
// Each places the strip in a picture as wide as the whole strip so that the
// state's frame lands in its centre; a frame count other than 1, 3, 4 or 6
// gives empty rectangles.
std::array<Rect, 6> stripRects(std::int64_t frames, double pointWidth, double pixelWidth, double pixelHeight);

// The rectangle a state draws with; any value outside 0...5 draws as normal.
std::int64_t rectIndexForState(std::int64_t state);

std::int64_t afterEnter(std::int64_t state, std::int64_t behaviour);
std::int64_t afterExit(std::int64_t state);
std::int64_t afterPress(std::int64_t state, std::int64_t behaviour);

struct Release {
    std::int64_t state;
    bool clicked;
};
// `inside`: the last pointer position of the press (or its last drag) was
// inside the button.
Release afterRelease(std::int64_t state, std::int64_t behaviour, bool inside);

} // namespace wp::ui::buttonstrip
