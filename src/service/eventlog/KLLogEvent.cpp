#include "service/eventlog/KLLogEvent.h"

KLLogEvent::KLLogEvent(const QString &seqNumber)
    : mSeqNum(seqNumber)
{
}
