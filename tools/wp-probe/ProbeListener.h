#pragma once

#include "service/core/KLError.h"
#include "service/dataservice/KLDataServiceDelegate.h"

#include <optional>

// Hears the login result; the data service calls it on the main thread.
class ProbeListener : public KLDataServiceDelegate {
public:
    void notifyLoginSuccess(const std::shared_ptr<KLNVRServer> &) override { mSucceeded = true; }
    void notifyLoginFail(const KLError &error) override { mError = error; }

    bool succeeded() const { return mSucceeded; }
    const std::optional<KLError> &error() const { return mError; }

private:
    bool mSucceeded = false;
    std::optional<KLError> mError;
};
