#pragma once

#include "service/operation/KLWatchpostBaseOperation.h"

// Opens a server web page (relative to "cgi-bin/") for the user with the
// session id of the session-id login appended; makes no request of its own
// beyond that login. Without a session id nothing is opened.
class KLOpenURLWithSidOperation : public KLWatchpostBaseOperation {
public:
    KLOpenURLWithSidOperation(std::shared_ptr<KLNVRServer> server, const QString &cgiCommand);

    void start() override;
};
