#pragma once

#include "media/decoder/AudioInfo.h"

#include <QByteArray>
#include <QImage>

// What a live tile's stream controller asks of, and reports to, its tile.
// Threads: main thread only; the tile owns the controller and outlives it.
class KLLiveTileHost {
public:
    virtual ~KLLiveTileHost() = default;
    // The channel can give audio (as the tile last read its capabilities).
    virtual bool liveAudioSupported() const = 0;
    // The stream's audio; whether the user hears it is the tile's to decide.
    virtual void liveAudioArrived(const QByteArray &audio, const AudioInfo &audioInfo) = 0;
    // The picture a snapshot asked for, at the camera's own size.
    virtual void liveSnapshotTaken(const QImage &picture) = 0;
};
