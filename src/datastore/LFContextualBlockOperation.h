#pragma once

#include "datastore/LFContextualOperationProtocol.h"

#include <QVariant>

#include <functional>
#include <mutex>

// A block operation that carries a context object. It may be made on one
// thread and run on another (an operation queue's), so its state is guarded.
class LFContextualBlockOperation : public LFContextualOperationProtocol
{
public:
    explicit LFContextualBlockOperation(std::function<void()> block);

    // Runs the block once; later calls do nothing.
    void start();

    QVariant contextInfo() const override;
    void setContextInfo(const QVariant &contextInfo) override;

private:
    mutable std::mutex mutex_;
    std::function<void()> block_;
    QVariant contextInfo_;
};
