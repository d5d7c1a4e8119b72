#pragma once

#include "decoder/AudioInfo.h"
#include "decoder/ImageInfo.h"

#include <QByteArray>
#include <QImage>

// What a decoder front end reports, on its decoding thread. Both handlers are
// optional: the defaults ignore the result.
class DecoderWrapperDelegate {
public:
    virtual ~DecoderWrapperDelegate() = default;
    // An RGB24 picture (QImage::Format_RGB888) that owns its pixels.
    virtual void decodedFrameImage(const QImage &, const ImageInfo &) {}
    virtual void decodedFrameAudio(const QByteArray &, const AudioInfo &) {}
};
