#pragma once

#include "service/records/GuardedProperty.h"

#include <QDateTime>
#include <QString>

#include <mutex>

// One record of a server's event log; its identity is the sequence number.
class KLLogEvent {
public:
    explicit KLLogEvent(const QString &seqNumber);
    KLLogEvent(const KLLogEvent &) = delete;
    KLLogEvent &operator=(const KLLogEvent &) = delete;

    QString seq_num() const { return mSeqNum; }
    // Every field equal: a server that sends a record again unchanged has
    // nothing new to say about it.
    bool sameRecordAs(const KLLogEvent &other) const;

private:
    mutable std::mutex mLock;
    const QString mSeqNum;

    KL_GUARDED_PROPERTY(qint64, eventId, setEventId) = 0;
    KL_GUARDED_PROPERTY(QString, type, setType);
    // Channels counted from 1, as the server sends it.
    KL_GUARDED_PROPERTY(qint64, cameraNum, setCameraNum) = 0;
    KL_GUARDED_PROPERTY(qint64, level, setLevel) = 0;
    KL_GUARDED_PROPERTY(QDateTime, date_time, setDate_time);
    KL_GUARDED_PROPERTY(QString, message, setMessage);
    KL_GUARDED_PROPERTY(qint64, isDiskEvent, setIsDiskEvent) = 0;
};
