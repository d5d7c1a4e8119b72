#include "ui/timeline/ShuttleSteering.h"

#include "ui/timeline/KLTimeSliderShuttleDelegate.h"

#include <cmath>

namespace wp::ui {

bool steerShuttle(KLTimeSliderShuttleDelegate *delegate, int side, float speed, int &direction,
                  float &currentSpeed)
{
    const bool turned = side != 0 && direction == -side;
    if (turned) {
        direction = side;
        if (delegate)
            delegate->playDirectionChaged(side);
    }
    currentSpeed = speed;
    if (delegate)
        delegate->speedChanged(qint64(std::fabs(speed)));
    return turned;
}

} // namespace wp::ui
