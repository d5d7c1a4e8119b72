/*
 * Turns each kind of shuttle command into the one session call that carries it out, passing the
 * speed or position only for the kinds that use them.
 */
#include "ui/playback/ShuttleCommandSender.h"

#include "media/playback/KLPlaybackSessionControlManager.h"

#include <QString>

namespace wp::ui {

void sendShuttleCommandToSession(KLPlaybackSessionControlManager &session, const ShuttleCommand &command)
{
    using Kind = ShuttleCommand::Kind;
    switch (command.kind) {
    case Kind::SpeedFromPause: session.setPlaybackSpeedFromPause(command.speed); break;
    case Kind::FastForwardFromPause: session.fastForwardFromPause(); break;
    case Kind::RewindFromPause: session.rewindFromPause(); break;
    case Kind::SeekFromPause:
        // The command holds the position as a standard string; the session call takes it as a
        // QString.
        session.setPlaybackPositionFromPause(QString::fromStdString(command.position));
        break;
    case Kind::PlayFromPause: session.playFromPause(); break;
    case Kind::Pause: session.pause(); break;
    case Kind::Speed: session.setPlaybackSpeed(command.speed); break;
    case Kind::FastForward: session.fastForward(); break;
    case Kind::Rewind: session.rewind(); break;
    }
}

} // namespace wp::ui
