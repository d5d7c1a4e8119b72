#pragma once

#include <QVariant>

// An operation that carries a context object for whoever runs or observes it.
class LFContextualOperationProtocol
{
public:
    virtual ~LFContextualOperationProtocol() = default;
    virtual QVariant contextInfo() const = 0;
    virtual void setContextInfo(const QVariant &contextInfo) = 0;
};
