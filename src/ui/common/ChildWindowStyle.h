#pragma once

class QWidget;

namespace wp::ui {

// The look of the child windows (instant playback, snapshot, camera home
// page): the window colour, flat text buttons and a flat slider of the
// program's palette. Also makes the window a tool window that floats above
// the program's other windows.
void applyChildWindowStyle(QWidget *window);

} // namespace wp::ui
