#pragma once

#include "service/core/KLError.h"
#include "media/decoder/AudioInfo.h"
#include "media/decoder/ImageInfo.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>

class KLPlaybackRequestOperation;

// What the stream parser of a "get" command reports, passed on with the
// command operation. Called on the parser's threads: the header status and
// the errors on the HTTP client's network thread, pictures and audio on the
// decoding thread.
class KLPlaybackRequestOperationDelegate {
public:
    virtual ~KLPlaybackRequestOperationDelegate() = default;

    virtual void PlaybackRequestOperation(KLPlaybackRequestOperation &operation, std::int64_t headerStatusCode) = 0;
    // error: KLNVRErrorDomain, 257.
    virtual void PlaybackRequestOperationDidEncounterError(KLPlaybackRequestOperation &operation,
                                                           const KLError &error) = 0;
    virtual void PlaybackRequestOperationDidEncounterError(KLPlaybackRequestOperation &operation,
                                                           const KLError &error, std::int64_t code) = 0;
    virtual void PlaybackRequestOperation(KLPlaybackRequestOperation &operation,
                                          const QImage &didReceiveEncodedFrameImage, const QString &channelName,
                                          const QString &timeStampString, const ImageInfo &imageInfo) = 0;
    virtual void PlaybackRequestOperation(KLPlaybackRequestOperation &operation,
                                          const QByteArray &didReceiveEncodedFrameAudio,
                                          const AudioInfo &audioInfo) = 0;
};
