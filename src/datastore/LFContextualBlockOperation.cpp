/*
 * Holds a block and a context value behind one mutex; start() takes the block out under the lock
 * so it runs at most once.
 */
#include "datastore/LFContextualBlockOperation.h"

LFContextualBlockOperation::LFContextualBlockOperation(std::function<void()> block)
    : block_(std::move(block))
{
}

void LFContextualBlockOperation::start()
{
    std::function<void()> block;
    {
        std::lock_guard lock(mutex_);
        // The swap empties block_, so a second start() finds nothing to run.
        block.swap(block_);
    }
    // Run unlocked: the block may read the context.
    if (block)
        block();
}

QVariant LFContextualBlockOperation::contextInfo() const
{
    std::lock_guard lock(mutex_);
    return contextInfo_;
}

void LFContextualBlockOperation::setContextInfo(const QVariant &contextInfo)
{
    std::lock_guard lock(mutex_);
    contextInfo_ = contextInfo;
}
