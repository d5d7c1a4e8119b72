/*
 * Turns the audio details into a QVariantMap, widening size and llTime to qint64 and adding llTime
 * only when it holds a value.
 */
#include "media/decoder/AudioInfo.h"

QVariantMap AudioInfo::toVariantMap() const
{
    QVariantMap map{
        {QStringLiteral("size"), qint64(size)},
        {QStringLiteral("codec"), codec},
        {QStringLiteral("dwSampleRate"), dwSampleRate},
        {QStringLiteral("wChannel"), wChannel},
        {QStringLiteral("wBitPerSample"), wBitPerSample},
    };
    if (llTime)
        map.insert(QStringLiteral("llTime"), qint64(*llTime));
    return map;
}
