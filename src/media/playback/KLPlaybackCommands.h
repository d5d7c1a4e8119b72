/*
 * Command words sent as the cmd value of kplay.cgi requests. As inline constants, each one is a
 * single object shared by every translation unit.
 */
#pragma once

#include <QString>

// The command words of a server playback session ("kplay.cgi?cmd=...").
inline const QString KLNVRPlaybackCloseSessionCommand = QStringLiteral("close");
inline const QString KLNVRPlaybackNextFileCommand = QStringLiteral("next");
inline const QString KLNVRPlaybackPreviousFileCommand = QStringLiteral("prev");
inline const QString KLNVRPlaybackPlayCommand = QStringLiteral("play");
inline const QString KLNVRPlaybackPauseCommand = QStringLiteral("pause");
// get opens the media stream itself, and only a get operation is given a stream parser.
inline const QString KLNVRPlaybackGetCommand = QStringLiteral("get");
// seek and rseek carry a seek_time argument; speed carries a speed argument.
inline const QString KLNVRPlaybackSeekCommand = QStringLiteral("seek");
inline const QString KLNVRPlaybackFastForwardCommand = QStringLiteral("ff");
inline const QString KLNVRPlaybackRewindCommand = QStringLiteral("rew");
inline const QString KLNVRPlaybackSetSpeedCommand = QStringLiteral("speed");
inline const QString KLNVRPlaybackKeepLiveCommand = QStringLiteral("live");
inline const QString KLNVRPlaybackRelativeSeekCommand = QStringLiteral("rseek");
