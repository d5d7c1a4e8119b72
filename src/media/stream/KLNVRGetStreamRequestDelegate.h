#pragma once

#include "media/decoder/AudioInfo.h"
#include "media/decoder/ImageInfo.h"
#include "media/stream/StreamConnectStatus.h"

#include <QByteArray>
#include <QImage>

// What a live stream request reports. Every handler is optional and runs on
// the thread that produced the result: pictures and audio on the decoding
// thread, statuses on the thread that caused them (see KLNVRGetStreamRequest).
class KLNVRGetStreamRequestDelegate {
public:
    virtual ~KLNVRGetStreamRequestDelegate() = default;
    virtual void decodedFrameImage(const QImage &, const ImageInfo &) {}
    virtual void decodedFrameAudio(const QByteArray &, const AudioInfo &) {}
    virtual void requestConnectStatusChanged(StreamConnectStatus) {}
};
