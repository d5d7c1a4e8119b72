#pragma once

#include "media/decoder/AudioInfo.h"
#include "media/decoder/DecodedVideoFrame.h"
#include "media/decoder/ImageInfo.h"
#include "media/stream/KLGetPlaybackStreamRequestDelegate.h"
#include "media/stream/StreamConnectStatus.h"

#include <QByteArray>
#include <QImage>

// The media side of a playback session: pictures, audio and the stream's
// status. Every handler is optional and is called on the main thread only.
class KLPlaybackStreamManagerDelegate {
public:
    virtual ~KLPlaybackStreamManagerDelegate() = default;
    // A QImage::Format_RGB32 picture at the size asked for with
    // KLPlaybackSessionControlManager::setOutputSize (else its own); its
    // ImageInfo keeps the frame's own size.
    virtual void decodedFrameImage(const QImage &, const ImageInfo &) {}
    virtual void decodedFrameAudio(const QByteArray &, const AudioInfo &) {}
    virtual void requestConnectStatusChanged(StreamConnectStatus) {}
    // Why the stream stopped by itself (the range played out, or a failure),
    // right before the status 0 of that stop. Not called for a stop the
    // session asked for (pause, close).
    virtual void playbackStreamDidEnd(KLPlaybackStreamEnd) {}
    // Instead of decodedFrameImage once the session hands over decoded frames
    // (setHandsOverDecodedFrames): the codec's own picture, unconverted. In
    // an export session the stream counts it as waiting until the last copy
    // is let go, so a consumer that keeps copies holds the stream back.
    virtual void decodedVideoFrame(const DecodedVideoFrame &, const ImageInfo &) {}
};
