#pragma once

#include "media/decoder/AudioInfo.h"
#include "media/decoder/DecodedVideoFrame.h"
#include "media/decoder/ImageInfo.h"

#include <QByteArray>
#include <QImage>

// What a decoder front end reports, on its decoding thread. Both handlers are
// optional: the defaults ignore the result.
class DecoderWrapperDelegate {
public:
    virtual ~DecoderWrapperDelegate() = default;
    // A picture in QImage::Format_RGB32 (drawn by QPainter without a
    // conversion) that owns its pixels, at the requested size or else the
    // frame's own.
    virtual void decodedFrameImage(const QImage &, const ImageInfo &) {}
    virtual void decodedFrameAudio(const QByteArray &, const AudioInfo &) {}
    // Instead of decodedFrameImage when the front end hands over decoded
    // frames: the codec's own picture, unconverted.
    virtual void decodedVideoFrame(const DecodedVideoFrame &, const ImageInfo &) {}
};
