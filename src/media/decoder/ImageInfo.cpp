/*
 * Builds the description that goes with each decoded picture from its frame header, and flattens
 * it into a variant map with one entry per field.
 */
#include "media/decoder/ImageInfo.h"

#include "media/frame/MediaFrameHeader.h"

#include <QDateTime>
#include <QTimeZone>

ImageInfo ImageInfo::fromHeader(const VideoFrameHeader &header, CodecID codec, double framesPerSecond)
{
    ImageInfo info;
    info.codec = codec;
    info.dwWidth = header.dwWidth;
    info.dwHeight = header.dwHeight;
    info.name = header.osdName();
    // llTime is read as milliseconds since the epoch, and integer division drops the fraction:
    // 61999 ms and 61000 ms both print as 00:01:01 on the epoch day.
    info.timeStamp = QDateTime::fromSecsSinceEpoch(header.llTime / 1000, QTimeZone::utc())
                         .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    info.llTime = header.llTime;
    info.FPS = QString::asprintf("%.3f", framesPerSecond);
    return info;
}

QVariantMap ImageInfo::toVariantMap() const
{
    // llTime goes in as qint64, so the variant always holds a 64-bit integer.
    return {
        {QStringLiteral("codec"), codec},
        {QStringLiteral("dwWidth"), dwWidth},
        {QStringLiteral("dwHeight"), dwHeight},
        {QStringLiteral("name"), name},
        {QStringLiteral("timeStamp"), timeStamp},
        {QStringLiteral("llTime"), qint64(llTime)},
        {QStringLiteral("FPS"), FPS},
    };
}
