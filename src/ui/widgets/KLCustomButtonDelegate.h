#pragma once

#include "ui/common/Geometry.h"

class KLCustomizedButton;

// What an image-strip button tells its owner (the main window, a video tile).
// Threads: main thread only. The button does not own its delegate.
class KLCustomButtonDelegate {
public:
    virtual ~KLCustomButtonDelegate() = default;

    // A click released inside the button.
    virtual void customBtnClickedInside(KLCustomizedButton *sender) { (void)sender; }
    // `rect` in the bottom-left coordinates of the sender's parent, answered
    // in those of the sender's window. The default converts through the
    // widget tree; owners whose children sit in a moved container refine it.
    virtual wp::ui::Rect convertRectToMainWindow(const wp::ui::Rect &rect, KLCustomizedButton *sender);

protected:
    KLCustomButtonDelegate() = default;
    KLCustomButtonDelegate(const KLCustomButtonDelegate &) = default;
    KLCustomButtonDelegate &operator=(const KLCustomButtonDelegate &) = default;
};
