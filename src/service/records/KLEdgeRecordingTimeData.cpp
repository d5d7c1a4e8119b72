/*
 * Builds one recorded span from a UTC start in epoch seconds and a length.
 */
#include "service/records/KLEdgeRecordingTimeData.h"

#include <QTimeZone>

KLEdgeRecordingTimeData::KLEdgeRecordingTimeData(qint64 start, qint64 duration)
    : startTime_(QDateTime::fromSecsSinceEpoch(start, QTimeZone::utc()))
    , timeDuration_(duration)
{
}
