#pragma once

#include "ui/playback/PlaybackShuttle.h"

class KLPlaybackSessionControlManager;

namespace wp::ui {

// Sends a shuttle's command to a playback session. Main thread only.
void sendShuttleCommandToSession(KLPlaybackSessionControlManager &session, const ShuttleCommand &command);

} // namespace wp::ui
