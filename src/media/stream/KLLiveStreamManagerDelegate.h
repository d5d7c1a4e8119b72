#pragma once

#include "decoder/AudioInfo.h"
#include "decoder/ImageInfo.h"
#include "stream/StreamConnectStatus.h"

#include <QByteArray>
#include <QImage>

// The live video tile's side of a KLLiveStreamManager. Every handler is
// optional and is called on the main thread only.
class KLLiveStreamManagerDelegate {
public:
    virtual ~KLLiveStreamManagerDelegate() = default;
    virtual void decodedFrameImage(const QImage &, const ImageInfo &) {}
    virtual void decodedFrameAudio(const QByteArray &, const AudioInfo &) {}
    virtual void requestConnectStatusChanged(StreamConnectStatus) {}
};
