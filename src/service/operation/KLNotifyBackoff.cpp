/*
 * Guards the poll delay with one mutex: received data resets it to zero, otherwise it starts at
 * the retry step and doubles, capped at the maximum.
 */
#include "service/operation/KLNotifyBackoff.h"

#include "service/operation/KLTimings.h"

#include <algorithm>

double KLNotifyBackoff::delay() const
{
    std::lock_guard guard(mLock);
    return mDelay;
}

void KLNotifyBackoff::pollEnded(bool receivedData)
{
    const wp::KLTimings timings = wp::KLTimings::current();
    std::lock_guard guard(mLock);
    if (receivedData)
        mDelay = 0.0;
    else
        mDelay = std::min(mDelay > 0.0 ? mDelay * 2.0 : timings.notifyRetryDelay, timings.notifyRetryDelayMax);
}
