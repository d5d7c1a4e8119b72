#pragma once

#include "service/records/GuardedProperty.h"

#include <QDateTime>

#include <mutex>

// One span the camera recorded on its own storage.
class KLEdgeRecordingTimeData {
public:
    // start: seconds since 1970-01-01 UTC; duration in seconds.
    KLEdgeRecordingTimeData(qint64 start, qint64 duration);
    KLEdgeRecordingTimeData(const KLEdgeRecordingTimeData &) = delete;
    KLEdgeRecordingTimeData &operator=(const KLEdgeRecordingTimeData &) = delete;

private:
    mutable std::mutex mLock;

    KL_GUARDED_PROPERTY(QDateTime, startTime, setStartTime);
    KL_GUARDED_PROPERTY(qint64, timeDuration, setTimeDuration) = 0;
};
