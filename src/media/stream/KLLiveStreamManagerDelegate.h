#pragma once

#include "media/decoder/AudioInfo.h"
#include "media/decoder/ImageInfo.h"
#include "media/stream/StreamConnectStatus.h"

#include <QByteArray>
#include <QImage>

// The live video tile's side of a KLLiveStreamManager. Every handler is
// optional and is called on the main thread only.
class KLLiveStreamManagerDelegate {
public:
    virtual ~KLLiveStreamManagerDelegate() = default;
    // A QImage::Format_RGB32 picture at the size asked for with
    // KLLiveStreamManager::setOutputSize (else its own); its ImageInfo keeps
    // the frame's own size.
    virtual void decodedFrameImage(const QImage &, const ImageInfo &) {}
    virtual void decodedFrameAudio(const QByteArray &, const AudioInfo &) {}
    virtual void requestConnectStatusChanged(StreamConnectStatus) {}
};
