/*
 * Both functions are pure. One picks icon names from a channel's flags in a fixed left-to-right
 * order; the other places icons of given sizes in one row ending at a right edge.
 */
#include "ui/tile/KLCameraStatusIcons.h"

namespace wp::ui {

QStringList statusIconNames(const ChannelStatusValues &values, bool isMonitorWindow, bool digitalZoom)
{
    QStringList names;
    if (!values.isSettingAble || !isMonitorWindow)
        return names;
    const int events = values.eventTriggerStatus;
    if (events & 1)
        names << QStringLiteral("statusMotion.png");
    if (events & 2)
        names << QStringLiteral("statusAlarm1.png");
    if (events & 4)
        names << QStringLiteral("statusAlarm2.png");
    if (events & 8)
        names << QStringLiteral("statusAlarm3.png");
    if (values.audio)
        names << QStringLiteral("InAudio.png");
    if (values.ptz)
        names << (values.continuousMove ? QStringLiteral("ConstPTZ.png") : QStringLiteral("INPTZ.png"));
    const int recording = values.recordingStatus;
    // The three recording icons always appear, either lit or in their "_D" form, after any event
    // icons; for example, events 5 adds motion and alarm 2 first.
    names << ((recording & 4) ? QStringLiteral("statusS.png") : QStringLiteral("statusS_D.png"));
    names << ((recording & 8) ? QStringLiteral("statusM.png") : QStringLiteral("statusM_D.png"));
    names << ((recording & 1) ? QStringLiteral("statusA.png") : QStringLiteral("statusA_D.png"));
    if (digitalZoom)
        names << QStringLiteral("Magnifier.png");
    return names;
}

std::vector<Rect> layoutStatusIcons(const std::vector<QSize> &iconSizes, double boundsMaxX)
{
    double total = 0;
    for (const QSize &size : iconSizes)
        total += size.width() + 2;
    // Widths 16 and 20 with boundsMaxX 100: the total is 40, the icons sit at x 60 and 78, and the
    // last ends at 98.
    double x = boundsMaxX - total;
    std::vector<Rect> frames;
    frames.reserve(iconSizes.size());
    for (const QSize &size : iconSizes) {
        frames.push_back({x, 0, double(size.width()), double(size.height())});
        x += size.width() + 2;
    }
    return frames;
}

} // namespace wp::ui
