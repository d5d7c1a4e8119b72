/*
 * Keeps a channel's capability flags and a list of alarm-input flags addressed from 1, each
 * accessor taking the object's own mutex.
 */
#include "service/records/KLNVRChannelCapability.h"

void KLNVRChannelCapability::setAlarmWithNum(qint64 num, bool value)
{
    std::lock_guard guard(mLock);
    if (num >= 1 && num <= mAlarm.size())
        mAlarm[num - 1] = value;
    else
        mAlarm.append(value);
}

int KLNVRChannelCapability::getAlarmWithNum(qint64 num) const
{
    std::lock_guard guard(mLock);
    // Example: with two entries, num 0 or 3 gives -1.
    if (num <= 0 || num > mAlarm.size())
        return -1;
    return mAlarm[num - 1] ? 1 : 0;
}

QList<bool> KLNVRChannelCapability::alarm() const
{
    std::lock_guard guard(mLock);
    return kl_record::ownCopy(mAlarm);
}
