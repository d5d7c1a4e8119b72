/*
 * Ends an operation once: markFinished sets the flags and takes the queue's listener under
 * mListenerLock, then calls it outside the lock, and any later call returns early.
 */
#include "service/operation/Operation.h"

namespace wp {

void Operation::markFinished()
{
    std::function<void()> listener;
    {
        std::lock_guard guard(mListenerLock);
        if (mFinished.load())
            return;
        mExecuting.store(false);
        mFinished.store(true);
        listener = std::move(mFinishedListener);
        mFinishedListener = nullptr;
    }
    if (listener)
        listener();
}

void Operation::setFinishedListener(std::function<void()> listener)
{
    std::lock_guard guard(mListenerLock);
    mFinishedListener = std::move(listener);
}

} // namespace wp
