#pragma once

#include <QString>

// The names of the notifications (KLNotificationCenter, no object) with which
// the instant-playback and snapshot windows keep the main window from taking
// mouse events while they are open.
namespace wp::ui {

inline const QString kSetWindowIgnoresMouseEventsTrue = QStringLiteral("setWindowIgnoresMouseEventsTrue");
inline const QString kSetWindowIgnoresMouseEventsFalse = QStringLiteral("setWindowIgnoresMouseEventsFalse");

} // namespace wp::ui
