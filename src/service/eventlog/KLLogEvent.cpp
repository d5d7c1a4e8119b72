/*
 * Constructs a record from its sequence number and compares two records by reading every field,
 * the sequence number included, through its accessor.
 */
#include "service/eventlog/KLLogEvent.h"

KLLogEvent::KLLogEvent(const QString &seqNumber)
    : mSeqNum(seqNumber)
{
}

bool KLLogEvent::sameRecordAs(const KLLogEvent &other) const
{
    return seq_num() == other.seq_num() && eventId() == other.eventId() && type() == other.type() &&
           cameraNum() == other.cameraNum() && level() == other.level() && date_time() == other.date_time() &&
           message() == other.message() && isDiskEvent() == other.isDiskEvent();
}
