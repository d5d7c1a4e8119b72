#pragma once

#include "service/core/KLError.h"
#include "service/dataservice/KLDataServiceDelegate.h"

#include <optional>

// Hears the login result and whether the server's event log could not be
// read; the data service calls it on the main thread.
class ProbeListener : public KLDataServiceDelegate {
public:
    void notifyLoginSuccess(const std::shared_ptr<KLNVRServer> &) override { mSucceeded = true; }
    void notifyLoginFail(const KLError &error) override { mError = error; }
    void notifyEventLogUnreadable(const std::shared_ptr<KLNVRServer> &, const KLError &reason) override
    {
        mEventLogError = reason;
    }

    bool succeeded() const { return mSucceeded; }
    const std::optional<KLError> &error() const { return mError; }
    const std::optional<KLError> &eventLogError() const { return mEventLogError; }

private:
    bool mSucceeded = false;
    std::optional<KLError> mError;
    std::optional<KLError> mEventLogError;
};
