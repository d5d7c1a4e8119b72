#pragma once

#include "media/codec/CodecID.h"

#include <QString>
#include <QVariantMap>

#include <cstdint>

struct VideoFrameHeader;

// What accompanies each decoded picture.
struct ImageInfo {
    CodecID codec = wp::media::kCodecNone;
    std::uint32_t dwWidth = 0;
    std::uint32_t dwHeight = 0;
    QString name;      // szOSD
    QString timeStamp; // "yyyy-MM-dd HH:mm:ss", the frame time in UTC
    std::int64_t llTime = 0;
    QString FPS;       // "%.3f"

    static ImageInfo fromHeader(const VideoFrameHeader &header, CodecID codec, double framesPerSecond);
    // Keys "codec", "dwWidth", "dwHeight", "name", "timeStamp", "llTime", "FPS".
    QVariantMap toVariantMap() const;
};
