/*
 * Each drag step tells the delegate a new side, if there is one, then the speed.
 */
#include "ui/timeline/ShuttleSteering.h"

#include "ui/timeline/KLTimeSliderShuttleDelegate.h"

#include <cmath>

namespace wp::ui {

void ShuttleSteering::steer(KLTimeSliderShuttleDelegate *delegate, int side, float speed)
{
    if (!delegate)
        return;
    if (side != 0 && side != told_) {
        told_ = side;
        delegate->playDirectionChaged(side);
    }
    // The magnitude is truncated toward zero, so -3.7 reports 3.
    delegate->speedChanged(qint64(std::fabs(speed)));
}

} // namespace wp::ui
