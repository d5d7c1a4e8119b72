#pragma once

#include "service/operation/KLReplyOutcome.h"
#include "service/operation/KLWatchpostBaseOperation.h"

#include <QByteArray>

// Reads per channel whether a camera driver is missing, whether manual
// recording is on and the camera's connection status ("kstatusex.cgi"; the
// service sets the query "group=Channel"). Reports a change of the manual
// recording as the channel's status change.
class KLGetStatusEXOperation : public KLWatchpostBaseOperation {
public:
    using KLWatchpostBaseOperation::KLWatchpostBaseOperation;

    void start() override;
    void requestFinished(wp::HttpRequest &request) override;

    KLReplyOutcome handleReply(const QByteArray &body);
};
