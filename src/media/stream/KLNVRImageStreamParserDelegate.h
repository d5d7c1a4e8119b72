#pragma once

#include "media/decoder/AudioInfo.h"
#include "media/decoder/ImageInfo.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>

class KLNVRImageStreamParser;

// What a stream parser, and the decoder front end working for it, report.
// An adopter is called on two threads: the header status and the errors come
// on the thread that feeds the parser, pictures and audio on the parser's
// decoding thread.
class KLNVRImageStreamParserDelegate {
public:
    virtual ~KLNVRImageStreamParserDelegate() = default;

    // The integer on the second line of the stream's text header.
    virtual void imageStreamParser(KLNVRImageStreamParser &parser, std::int64_t headerStatusCode) = 0;
    // A frame with an impossible length: the rest of the reply is not read.
    virtual void imageStreamParserDidEncounterError(KLNVRImageStreamParser &parser) = 0;
    // Text where a frame should start, after a header whose status is code.
    virtual void imageStreamParserDidEncounterError(KLNVRImageStreamParser &parser, std::int64_t code) = 0;
    virtual void imageStreamParser(KLNVRImageStreamParser &parser, const QImage &didReceiveEncodedFrameImage,
                                   const QString &channelName, const QString &timeStampString,
                                   const ImageInfo &imageInfo) = 0;
    virtual void imageStreamParser(KLNVRImageStreamParser &parser, const QByteArray &didReceiveEncodedFrameAudio,
                                   const AudioInfo &audioInfo) = 0;
};
